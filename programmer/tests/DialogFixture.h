#pragma once
// The programmer dialog in a real window over the device simulator on a pty, run in a
// folder of its own, which is also the current one, with the user's settings in its
// config/kestova/kestova.ini.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProgrammerDialog.h"
#include "ProgrammerIds.h"
#include "ProtocolFixture.h"

// Answers the dialog's questions from a script and records its messages.
struct ScriptedPrompts : CProgrammerPrompts {
    std::vector<wxString> messages;
    wxString chosenFile;
    std::vector<wxString> askedFolders;
    int aboutShown = 0;
    wxString portPath;  // the answer to "Other port..."
    int portPathsAsked = 0;

    void ShowMessage(wxWindow*, const wxString& text) override { messages.push_back(text); }
    wxString ChooseProgramFile(wxWindow*, const wxString& folder) override
    {
        askedFolders.push_back(folder);
        return chosenFile;
    }
    void ShowAbout(wxWindow*) override { ++aboutShown; }
    wxString AskPortPath(wxWindow*) override
    {
        ++portPathsAsked;
        return portPath;
    }
};

// One test's folder (the current one while it runs), simulator and window.
class ProgrammerDialogTest : public testing::Test {
protected:
    static constexpr auto LIMIT = std::chrono::seconds(10);

    void SetUp() override;
    void TearDown() override;

    void StartSimulator(std::vector<devsim::DeviceConfig> devices);
    // Makes COM number open the simulator's pty.
    void LinkCom(int number) const;
    // Makes FOLDER/dev/name a serial device found at start-up that opens the pty.
    std::string LinkDevice(const std::string& name) const;
    // The setup that finds COM ports and devices in the test's folder.
    ProgrammerSetup Setup() const;
    void OpenDialog(ProgrammerSetup setup);
    void OpenDialog() { OpenDialog(Setup()); }
    void CloseDialog();

    template <class T>
    T* Control(int id) const
    {
        return dynamic_cast<T*>(m_pDialog->FindWindow(id));
    }
    wxChoice* Ports() const { return Control<wxChoice>(IDC_PORT); }
    wxListBox* Devices() const { return Control<wxListBox>(IDC_DEVICES); }
    wxComboBox* Speed() const { return Control<wxComboBox>(IDC_SPEED); }
    wxString Text(int id) const { return Control<wxTextCtrl>(id)->GetValue(); }
    void SetText(int id, const wxString& text) const { Control<wxTextCtrl>(id)->SetValue(text); }

    // Sends the control's command event, as a press or a choice does.
    void Click(int id) const;
    void ChoosePort(int entry) const;
    void ChooseDevice(int entry) const;

    // Runs the window's events until done() or the limit; false on the limit.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = LIMIT) const;
    void Pump(std::chrono::milliseconds time) const;

    // The log's lines without their time stamps; a line without one fails the test.
    std::vector<std::string> LogTexts() const;
    bool LogHas(const std::string& text) const;
    bool WaitForLog(const std::string& text) const;
    // How many times the simulator heard the search frame.
    size_t FindsHeard() const;
    // True when the simulator has heard exactly count searches, once it has heard count.
    bool WaitForFinds(size_t count) const;
    bool Heard(const std::vector<uint8_t>& bytes) const;
    // The current folder's kestova.ini, and the user's.
    std::vector<uint8_t> SettingsFile() const;
    std::vector<uint8_t> UserSettingsFile() const;
    std::string UserSettingsPath() const { return File("config/kestova/kestova.ini"); }
    std::string File(const std::string& name) const { return m_folder.Path(name); }

    CTempFolder m_folder;
    std::string m_strOldFolder;
    std::unique_ptr<devsim::CDeviceSimulator> m_simulator;
    ScriptedPrompts* m_pPrompts = nullptr;
    CProgrammerDialog* m_pDialog = nullptr;
};

// A frame to address destination as the programmer sends it.
std::vector<uint8_t> ProgrammerFrame(std::vector<uint8_t> payload, uint8_t destination);
