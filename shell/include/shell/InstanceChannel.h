#pragma once
// One Belvane per user: a second start hands its files to the running program over a Unix socket
// in the user's runtime folder, and the running program opens them and comes to the front.

#include <functional>
#include <string>
#include <vector>

// The user's private folder for the lock and the socket: XDG_RUNTIME_DIR, else /tmp/belvane-UID.
// Empty when the folder is missing, not ours or open to others.
std::string InstanceFolder();

class CInstanceChannel {
public:
    explicit CInstanceChannel(std::string folder = InstanceFolder());
    ~CInstanceChannel();
    CInstanceChannel(const CInstanceChannel&) = delete;
    CInstanceChannel& operator=(const CInstanceChannel&) = delete;

    // True when a running instance took the files (absolute paths); false when this process is
    // the first, or the running one did not answer, and should open them itself.
    bool HandOver(const std::vector<std::string>& files);
    // After HandOver returned false as the first instance: listens for later starts. Each request
    // calls onFiles from the main loop (the list may be empty: just come to the front).
    bool Listen(std::function<void(const std::vector<std::string>&)> onFiles);

private:
    void Accept();

    std::string m_strFolder;
    int m_nLockFd = -1;
    int m_nListenFd = -1;
    unsigned m_nWatch = 0;
    std::function<void(const std::vector<std::string>&)> m_onFiles;
};
