#pragma once
// One window per user for a program of the suite: a later start hands its files to the
// running one over a Unix socket in the user's private runtime folder, and ends. Shared by
// Belvane and kestova; each program has its own lock and socket, named after it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The user's private folder for the lock and the socket: XDG_RUNTIME_DIR, else
// /tmp/PROGRAM-UID. Empty when the folder is missing, not ours or open to others.
std::string InstanceFolder(const std::string& program);

class CInstanceChannel {
public:
    // How long a later start waits for the running one to take its files.
    static constexpr std::chrono::milliseconds ANSWER_TIME{5000};
    // How long the running one gives a later start to deliver its whole request.
    static constexpr std::chrono::milliseconds REQUEST_TIME{2000};
    // The largest request taken (the files' paths, each ended by a zero byte).
    static constexpr size_t MAX_REQUEST = 1 << 20;

    // program names the lock, the socket and the messages (belvane.lock, belvane.socket).
    explicit CInstanceChannel(const std::string& program);
    CInstanceChannel(std::string program, std::string folder);
    ~CInstanceChannel();
    CInstanceChannel(const CInstanceChannel&) = delete;
    CInstanceChannel& operator=(const CInstanceChannel&) = delete;

    // True when a running instance took the files (absolute paths); false when this process
    // is the first, or the running one did not take them within the answer time, and should
    // open them itself. A request given up on is never acted on by the running one.
    bool HandOver(const std::vector<std::string>& files);
    // After HandOver returned false as the first instance: listens for later starts, from the
    // main loop and without ever blocking it. Each request calls onFiles from the main loop
    // (the list may be empty: just come to the front). False, said once on stderr, when later
    // starts cannot reach this one.
    bool Listen(std::function<void(const std::vector<std::string>&)> onFiles);

    // For tests: a shorter wait in HandOver.
    void SetAnswerTime(std::chrono::milliseconds time) { m_answerTime = time; }

private:
    struct Request;
    void Accept();
    // Reads what the request's socket holds and moves it on; true once it is finished with.
    bool Serve(Request& request);
    void Finish(Request& request, bool bFromWatch, bool bFromTimer);

    std::string m_strProgram;
    std::string m_strFolder;
    std::chrono::milliseconds m_answerTime = ANSWER_TIME;
    int m_nLockFd = -1;
    int m_nListenFd = -1;
    unsigned m_nWatch = 0;
    std::function<void(const std::vector<std::string>&)> m_onFiles;
    std::vector<std::unique_ptr<Request>> m_requests;
};
