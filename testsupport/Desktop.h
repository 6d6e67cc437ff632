#pragma once
// A user's desktop on the test's display: a window manager, another keyboard layout, and keys
// typed through the X server as the keyboard sends them.

#include <memory>
#include <string>
#include <vector>

class CBackgroundChild;

// The full path of a program found on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// openbox managing the display for the life of the object: new windows get the keyboard focus as
// on a desktop. IsRunning() is false when it could not be started.
class CWindowManager {
public:
    CWindowManager();
    ~CWindowManager();
    CWindowManager(const CWindowManager&) = delete;
    CWindowManager& operator=(const CWindowManager&) = delete;

    bool IsRunning() const { return m_bRunning; }

private:
    std::unique_ptr<CBackgroundChild> m_pProcess;
    bool m_bRunning = false;
};

// The display's keyboard layout set with setxkbmap ("de", "fr", "pl") for the life of the object,
// then back to "us".
class CKeyboardLayout {
public:
    explicit CKeyboardLayout(const std::string& layout);
    ~CKeyboardLayout();
    CKeyboardLayout(const CKeyboardLayout&) = delete;
    CKeyboardLayout& operator=(const CKeyboardLayout&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    bool m_bSet = false;
};

// Runs xdotool with args (for example {"type", "{"} or {"key", "Escape"}); true when it succeeded.
bool Xdotool(const std::vector<std::string>& args);
