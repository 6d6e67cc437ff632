/*
 * Keeps one running program per user and lets later starts hand their file paths to it through a
 * Unix socket in a folder only this user can reach. HandOver must run first: it takes an exclusive
 * lock on belvane.lock, and if the lock is free this process is the first and keeps the lock.
 * Otherwise it sends the paths to the holder and waits for one acknowledgement byte. Listen needs
 * that held lock; it binds belvane.socket and lets the GLib main loop call Accept for each
 * connection. Accept reads the whole request, acknowledges it, then passes the paths to the
 * callback. The destructor removes the watch, deletes the socket and releases the lock.
 */
#include "shell/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <glib-unix.h>

namespace {

// A request of more than 1 MiB is read no further and is dropped without an acknowledgement.
constexpr size_t kMaxRequest = 1 << 20;
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kRequestTimeoutMs = 2000;
constexpr char kAck = 'k';

bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a symlink. Example: a folder owned by this user with mode 0700 passes,
    // but mode 0755 fails because 0755 & 077 is 055.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

bool SocketAddress(const std::string& folder, sockaddr_un& address)
{
    const std::string path = folder + "/belvane.socket";
    // sun_path must also hold the terminating NUL, so a path exactly as long as the array is
    // rejected.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool WaitFor(int fd, short events, int nTimeoutMs)
{
    pollfd entry{fd, events, 0};
    int n;
    do {
        n = ::poll(&entry, 1, nTimeoutMs);
    } while (n < 0 && errno == EINTR);
    // Timeouts and poll errors both give false. After an EINTR the poll restarts with the full
    // timeout.
    return n > 0;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has already closed into an error return instead of
        // SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string InstanceFolder()
{
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    // An absolute runtime folder is used only if it is private. If it is not, the result is empty
    // and there is no fallback to /tmp.
    if (runtime && *runtime == '/') {
        return IsPrivateFolder(runtime) ? std::string(runtime) : std::string();
    }
    const std::string folder = "/tmp/belvane-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // A failed mkdir is ignored because the private check decides either way. An empty result
    // makes HandOver return false.
    return IsPrivateFolder(folder) ? folder : std::string();
}

CInstanceChannel::CInstanceChannel(std::string folder) : m_strFolder(std::move(folder)) {}

CInstanceChannel::~CInstanceChannel()
{
    if (m_nWatch) {
        g_source_remove(m_nWatch);
    }
    if (m_nListenFd >= 0) {
        ::close(m_nListenFd);
        sockaddr_un address;
        if (SocketAddress(m_strFolder, address)) {
            ::unlink(address.sun_path);
        }
    }
    if (m_nLockFd >= 0) {
        ::close(m_nLockFd);
    }
}

bool CInstanceChannel::HandOver(const std::vector<std::string>& files)
{
    sockaddr_un address;
    if (m_strFolder.empty() || !SocketAddress(m_strFolder, address)) {
        return false;
    }
    const std::string lockPath = m_strFolder + "/belvane.lock";
    m_nLockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_nLockFd < 0) {
        return false;
    }
    // The lock lasts as long as m_nLockFd stays open, which is until the destructor runs.
    if (::flock(m_nLockFd, LOCK_EX | LOCK_NB) == 0) {
        return false;  // the first instance
    }
    ::close(m_nLockFd);
    m_nLockFd = -1;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Each path ends with a NUL. An empty list sends zero bytes, which the listener still accepts
    // and acknowledges.
    std::string request;
    for (const std::string& file : files) {
        request += file;
        request += '\0';
    }
    char answer = 0;
    // The write shutdown is the end-of-request mark that Accept waits for. Any failing step,
    // including a missing acknowledgement within five seconds, gives false.
    const bool bTaken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                        WriteAll(fd, request) && ::shutdown(fd, SHUT_WR) == 0 && WaitFor(fd, POLLIN, kAnswerTimeoutMs) &&
                        ::recv(fd, &answer, 1, 0) == 1 && answer == kAck;
    ::close(fd);
    return bTaken;
}

bool CInstanceChannel::Listen(std::function<void(const std::vector<std::string>&)> onFiles)
{
    sockaddr_un address;
    if (m_nLockFd < 0 || !SocketAddress(m_strFolder, address)) {
        return false;
    }
    // Holding the lock, a socket left behind by a program that crashed is ours to replace.
    ::unlink(address.sun_path);
    m_nListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_nListenFd < 0 || ::bind(m_nListenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_nListenFd, 8) != 0) {
        return false;
    }
    m_onFiles = std::move(onFiles);
    // The source returns G_SOURCE_CONTINUE, so it stays registered until the destructor removes it
    // with g_source_remove.
    m_nWatch = g_unix_fd_add(
        m_nListenFd, G_IO_IN,
        [](gint, GIOCondition, gpointer pData) -> gboolean {
            static_cast<CInstanceChannel*>(pData)->Accept();
            return G_SOURCE_CONTINUE;
        },
        this);
    return true;
}

void CInstanceChannel::Accept()
{
    const int fd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ucred peer{};
    socklen_t nSize = sizeof(peer);
    std::string request;
    bool bComplete = false;
    // A connection from another user is closed unread.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &nSize) == 0 && peer.uid == ::getuid()) {
        char buffer[4096];
        while (request.size() <= kMaxRequest && WaitFor(fd, POLLIN, kRequestTimeoutMs)) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // Only end of stream completes a request. A two-second silence or a read error
                // leaves it incomplete, and no acknowledgement is sent.
                bComplete = n == 0;
                break;
            }
            request.append(buffer, static_cast<size_t>(n));
        }
    }
    if (bComplete && request.size() <= kMaxRequest) {
        std::vector<std::string> files;
        // Bytes after the last NUL are ignored. For example, "a\0b\0c" yields {"a", "b"}.
        for (size_t start = 0, end; (end = request.find('\0', start)) != std::string::npos; start = end + 1) {
            files.push_back(request.substr(start, end - start));
        }
        // The acknowledgement is sent and the socket closed before the callback runs, so the
        // sender does not wait on the files being opened.
        WriteAll(fd, std::string(1, kAck));
        ::close(fd);
        m_onFiles(files);
        return;
    }
    ::close(fd);
}
