/*
 * Keeps one running instance per user and program. HandOver tries an exclusive non-blocking flock
 * on PROGRAM.lock. The process that gets it returns false as the first instance and keeps the lock
 * open. Any other process connects to PROGRAM.socket, sends the encoded paths, waits for ACK and
 * answers TAKE. The first instance then calls Listen, which binds the socket and adds a GLib
 * watch; Accept makes one Request per connection, each with its own fd watch and a REQUEST_TIME
 * timer. Serve moves a Request through its stages with non-blocking reads only, and Finish
 * delivers the decoded paths only when the request is TAKEN.
 */
#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <glib-unix.h>

// The exchange: the later start sends the request (its length as 32 bits little-endian,
// then the paths, each ended by a zero byte); the running one answers ACK; the later start
// answers TAKE and is done. The running one acts only on TAKE, so a later start that gave up
// waiting (and opened its own window) never has its files opened a second time.
namespace {

// The running side's answer once the whole request is in; the later start treats any other byte,
// or none, as no answer.
constexpr char ACK = 'k';
// The later start's confirmation; Serve drops a request whose confirming read is not exactly this
// one byte.
constexpr char TAKE = 'y';
// Size of the length prefix: a request for {"/a"} has the 3-byte payload "/a\0" and starts 03 00
// 00 00.
constexpr size_t HEADER_SIZE = 4;
// Later starts served at once; more are turned away until these are done.
constexpr size_t MAX_REQUESTS = 8;

using Clock = std::chrono::steady_clock;

// Accepts only a real directory (lstat, so a symbolic link to one fails) owned by this user with
// no group or other permission bits: 0700 passes, 0755 fails on its 055 bits.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// Fails rather than truncating when the path and its terminating zero do not fit in sun_path.
bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // Copies the terminating zero too; the size check above leaves room for it.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Milliseconds left for poll, rounded up so a deadline 0.3 ms away still waits 1 ms instead of
// spinning with 0. The clamp to 0..60000 turns a passed deadline into 0 and keeps the int cast in
// range.
int Remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

// Waits for events on fd until the deadline; false when it passed.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int n = ::poll(&entry, 1, Remaining(deadline));
        if (n > 0) {
            return true;
        }
        // A timeout (n == 0) or any error other than EINTR ends the wait; EINTR polls again with
        // the time still left.
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Sends on a non-blocking socket and waits for POLLOUT whenever the buffer is full. MSG_NOSIGNAL
// makes a closed peer an error return instead of SIGPIPE. A zero return or any other error gives
// false.
bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// A listening socket's backlog can be full: a non-blocking connect then says so at once, and is
// tried again.
bool ConnectBy(int fd, const sockaddr_un& address, Clock::time_point deadline)
{
    // Tries again every 10 ms until connect succeeds or the deadline passes; only the listed
    // transient errors are retried.
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            return true;
        }
        // A first instance still starting has the lock but no socket yet.
        if (errno != EAGAIN && errno != EINTR && errno != ENOENT && errno != ECONNREFUSED) {
            return false;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Payload first, then its size in front: files {"/a","/b"} give "/a\0/b\0" (6 bytes) behind 06 00
// 00 00. An empty list gives just four zero bytes, which Serve accepts like any other whole
// request.
std::string EncodeRequest(const std::vector<std::string>& files)
{
    std::string payload;
    for (const std::string& file : files) {
        payload += file;
        payload += '\0';
    }
    std::string request(HEADER_SIZE, '\0');
    for (size_t i = 0; i < HEADER_SIZE; ++i) {
        // Byte i holds bits 8i to 8i+7 of the payload size, least significant first: 300 bytes
        // encode as 2C 01 00 00.
        request[i] = static_cast<char>(payload.size() >> (8 * i));
    }
    return request + payload;
}

// Callers call this only once at least HEADER_SIZE bytes are in. The unsigned char cast keeps
// bytes above 0x7F from sign-extending into the upper bits.
uint32_t DeclaredLength(const std::string& bytes)
{
    uint32_t length = 0;
    for (size_t i = 0; i < HEADER_SIZE; ++i) {
        length |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return length;
}

// Splits at each zero byte and drops any text after the last one: "/a\0/b" gives only {"/a"}, an
// empty payload gives an empty list, and "\0" gives one empty path.
std::vector<std::string> DecodeFiles(const std::string& payload)
{
    std::vector<std::string> files;
    for (size_t start = 0, end; (end = payload.find('\0', start)) != std::string::npos; start = end + 1) {
        files.push_back(payload.substr(start, end - start));
    }
    return files;
}

// What lies where the socket should be, when it cannot go without losing something.
const char* KeptThing(const struct stat& info)
{
    // Gives the wording for Listen's stderr message after it could not remove the entry. Folders
    // and regular files get their own phrase; every other kind is called a device.
    if (S_ISDIR(info.st_mode)) {
        return "a folder that is not empty";
    }
    if (S_ISREG(info.st_mode)) {
        return "a file that is not empty";
    }
    return "a device";
}

}  // namespace

// One later start being served: its socket, what it sent so far, and its watch and timer.
struct CInstanceChannel::Request {
    // READING gathers the prefix and paths, and CONFIRMING waits for TAKE after ACK was sent.
    // TAKEN and DROPPED are final, and Serve returns true for both.
    enum Stage { READING, CONFIRMING, TAKEN, DROPPED };

    // Lets the GLib callbacks, which receive only the Request pointer, reach Serve and Finish.
    CInstanceChannel* pChannel = nullptr;
    int nFd = -1;
    Stage nStage = READING;
    // Every byte read while READING, prefix included; Finish skips the prefix before decoding.
    std::string strBytes;
    // GLib source ids. Finish removes each of them except the one whose callback is already
    // returning G_SOURCE_REMOVE.
    unsigned nWatch = 0;
    unsigned nTimer = 0;
};

// An absolute XDG_RUNTIME_DIR is either used or refused, with no fallback. Only a missing or
// relative one leads to /tmp/PROGRAM-UID, such as /tmp/belvane-1000 for uid 1000.
std::string InstanceFolder(const std::string& program)
{
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        return IsPrivateFolder(runtime) ? std::string(runtime) : std::string();
    }
    // mkdir's result is not checked: an existing folder is fine, and IsPrivateFolder decides
    // afterwards, so a folder of that name owned by another user is refused.
    const std::string folder = "/tmp/" + program + "-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(folder) ? folder : std::string();
}

// The two-argument form takes the folder as given, with no environment lookup.
CInstanceChannel::CInstanceChannel(const std::string& program) : CInstanceChannel(program, InstanceFolder(program)) {}

CInstanceChannel::CInstanceChannel(std::string program, std::string folder)
    : m_strProgram(std::move(program)), m_strFolder(std::move(folder))
{
}

// Finish erases the request it is given, so the loop shrinks m_requests by one on each pass. Both
// sources count as live here, so every watch and timer is removed before its Request is freed.
CInstanceChannel::~CInstanceChannel()
{
    while (!m_requests.empty()) {
        Finish(*m_requests.back(), false, false);
    }
    if (m_nWatch) {
        g_source_remove(m_nWatch);
    }
    // Only an instance that bound the socket removes its file, so a channel that handed over never
    // deletes the running one's socket.
    if (m_nListenFd >= 0) {
        ::close(m_nListenFd);
        ::unlink((m_strFolder + "/" + m_strProgram + ".socket").c_str());
    }
    // Closing the lock descriptor gives up the flock, so the next start can become the first.
    if (m_nLockFd >= 0) {
        ::close(m_nLockFd);
    }
}

bool CInstanceChannel::HandOver(const std::vector<std::string>& files)
{
    sockaddr_un address;
    const std::string socketPath = m_strFolder + "/" + m_strProgram + ".socket";
    // With no private folder, or a socket path too long for sun_path, the process simply runs as
    // the first; Listen then says why.
    if (m_strFolder.empty() || !SocketAddress(socketPath, address)) {
        return false;
    }
    const std::string lockPath = m_strFolder + "/" + m_strProgram + ".lock";
    // O_NOFOLLOW refuses a symbolic link at the lock's place.
    m_nLockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_nLockFd < 0) {
        return false;
    }
    // On success m_nLockFd stays open and locked; Listen checks that descriptor to know this
    // process is the first.
    if (::flock(m_nLockFd, LOCK_EX | LOCK_NB) == 0) {
        return false;  // the first instance
    }
    ::close(m_nLockFd);
    // Another process holds the lock; the descriptor is not needed for the hand-over.
    m_nLockFd = -1;

    const std::string request = EncodeRequest(files);
    // Serve drops any declared length above MAX_REQUEST, so such a list is not sent and the caller
    // opens the files itself.
    if (request.size() - HEADER_SIZE > MAX_REQUEST) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    // One deadline covers connecting, sending and waiting for the answer together.
    const Clock::time_point deadline = Clock::now() + m_answerTime;
    char answer = 0;
    // Each step runs only if the one before succeeded. The answer must be readable before the
    // deadline and be exactly the one byte ACK.
    bool bTaken = ConnectBy(fd, address, deadline) && SendAll(fd, request, deadline) &&
                  WaitFor(fd, POLLIN, deadline) && ::recv(fd, &answer, 1, MSG_DONTWAIT) == 1 && answer == ACK;
    // Past this byte the running program owns the files; without it, it drops them.
    bTaken = bTaken && ::send(fd, &TAKE, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
    ::close(fd);
    // Printed for any failure past the lock: connecting, sending, the answer or the TAKE byte.
    if (!bTaken) {
        std::fprintf(stderr, "%s: the running %s did not answer; this one opens a window of its own\n",
                     m_strProgram.c_str(), m_strProgram.c_str());
    }
    return bTaken;
}

bool CInstanceChannel::Listen(std::function<void(const std::vector<std::string>&)> onFiles)
{
    const std::string socketPath = m_strFolder + "/" + m_strProgram + ".socket";
    // Every failure goes through off, so the reason is said once on stderr and Listen returns
    // false.
    const auto off = [&](const std::string& why) {
        std::fprintf(stderr, "%s: later starts cannot hand their files to this window: %s\n", m_strProgram.c_str(),
                     why.c_str());
        return false;
    };
    sockaddr_un address;
    if (m_strFolder.empty()) {
        return off("there is no private runtime folder (XDG_RUNTIME_DIR)");
    }
    if (m_nLockFd < 0 || !SocketAddress(socketPath, address)) {
        return off(socketPath + " cannot be used");
    }
    // Holding the lock, whatever lies at the socket's place is left over from an earlier run
    // (or put there by mistake): it is replaced when that loses nothing.
    struct stat info {};
    // Sockets, links, FIFOs and empty regular files are unlinked, and folders go only if rmdir
    // succeeds. Anything else stays, and Listen fails naming it through KeptThing.
    if (::lstat(socketPath.c_str(), &info) == 0) {
        bool bGone = false;
        if (S_ISDIR(info.st_mode)) {
            bGone = ::rmdir(socketPath.c_str()) == 0;
        } else if (S_ISSOCK(info.st_mode) || S_ISLNK(info.st_mode) || S_ISFIFO(info.st_mode) ||
                   (S_ISREG(info.st_mode) && info.st_size == 0)) {
            bGone = ::unlink(socketPath.c_str()) == 0;
        }
        if (!bGone) {
            return off(socketPath + " is " + KeptThing(info) + "; remove it and start again");
        }
    }
    // Non-blocking, so Accept can drain the backlog in a loop and stop at EAGAIN without blocking
    // the main loop.
    m_nListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_nListenFd < 0 || ::bind(m_nListenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_nListenFd, 8) != 0) {
        // errno is read right after the failing call, before close can change it.
        const std::string reason = std::strerror(errno);
        if (m_nListenFd >= 0) {
            ::close(m_nListenFd);
            m_nListenFd = -1;
        }
        return off(socketPath + ": " + reason);
    }
    // Stored before the watch exists, so the first Accept can already deliver.
    m_onFiles = std::move(onFiles);
    // The watch carries this as its data, so the channel must stay at this address while
    // listening; the destructor removes the watch.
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
    for (;;) {
        // Accepts until the backlog is empty (EAGAIN) or another error occurs; EINTR retries.
        const int fd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        ucred peer{};
        socklen_t nSize = sizeof(peer);
        // Connections past MAX_REQUESTS pending requests, or from a peer whose SO_PEERCRED uid
        // differs from this process's, are closed. That later start's HandOver then fails and it
        // opens its own window.
        if (m_requests.size() >= MAX_REQUESTS || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &nSize) != 0 ||
            peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        // m_requests owns the Request; the raw pointer given to GLib stays valid until Finish
        // erases it.
        auto request = std::make_unique<Request>();
        request->pChannel = this;
        request->nFd = fd;
        Request* const pRequest = request.get();
        m_requests.push_back(std::move(request));
        pRequest->nWatch = g_unix_fd_add(
            fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
            [](gint, GIOCondition, gpointer pData) -> gboolean {
                auto* const pRequest = static_cast<Request*>(pData);
                // Serve returns false while more bytes may come, which keeps the watch. True means
                // the stage is final, and Finish is told that the watch removes itself.
                if (!pRequest->pChannel->Serve(*pRequest)) {
                    return G_SOURCE_CONTINUE;
                }
                pRequest->pChannel->Finish(*pRequest, true, false);
                return G_SOURCE_REMOVE;
            },
            pRequest);
        // One bound for the whole request, however slowly its bytes come.
        pRequest->nTimer = g_timeout_add(
            static_cast<guint>(REQUEST_TIME.count()),
            [](gpointer pData) -> gboolean {
                auto* const pRequest = static_cast<Request*>(pData);
                // A last Serve reads whatever is buffered. A request still READING or CONFIRMING
                // is then finished without reaching onFiles.
                pRequest->pChannel->Serve(*pRequest);
                pRequest->pChannel->Finish(*pRequest, false, true);
                return G_SOURCE_REMOVE;
            },
            pRequest);
    }
}

// Loops until the socket has nothing more to read (false) or the stage is final (true). A 10-byte
// request arriving as 3 then 7 bytes stays READING after the first read, sends ACK after the
// second, then waits for TAKE.
bool CInstanceChannel::Serve(Request& request)
{
    char buffer[4096];
    for (;;) {
        if (request.nStage == Request::TAKEN || request.nStage == Request::DROPPED) {
            return true;
        }
        const ssize_t n = ::recv(request.nFd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        }
        // n == 0 is the end of the stream and n < 0 any other error; either one drops a request
        // that is not yet TAKEN.
        if (n <= 0) {
            request.nStage = Request::DROPPED;  // gone before taking part in full
            continue;
        }
        if (request.nStage == Request::CONFIRMING) {
            // The confirming read must be exactly one byte equal to TAKE; a longer read or any
            // other byte drops the request.
            request.nStage = n == 1 && buffer[0] == TAKE ? Request::TAKEN : Request::DROPPED;
            continue;
        }
        request.strBytes.append(buffer, static_cast<size_t>(n));
        // Waits for the whole four-byte prefix before reading the length.
        if (request.strBytes.size() < HEADER_SIZE) {
            continue;
        }
        const uint32_t nLength = DeclaredLength(request.strBytes);
        // With a declared length of 6, anything past 10 bytes drops the request.
        if (nLength > MAX_REQUEST || request.strBytes.size() > HEADER_SIZE + nLength) {
            request.nStage = Request::DROPPED;
        } else if (request.strBytes.size() == HEADER_SIZE + nLength) {
            // ACK goes out only when exactly HEADER_SIZE + length bytes are in; a failed send
            // drops the request.
            request.nStage = ::send(request.nFd, &ACK, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 ? Request::CONFIRMING
                                                                                         : Request::DROPPED;
        }
    }
}

// bFromWatch and bFromTimer name the source that is already removing itself, so only the other is
// removed here. The files are copied out before erase_if frees the Request behind the reference,
// and onFiles runs last.
void CInstanceChannel::Finish(Request& request, bool bFromWatch, bool bFromTimer)
{
    if (!bFromWatch) {
        g_source_remove(request.nWatch);
    }
    if (!bFromTimer) {
        g_source_remove(request.nTimer);
    }
    ::close(request.nFd);
    std::vector<std::string> files;
    const bool bTaken = request.nStage == Request::TAKEN;
    if (bTaken) {
        // substr skips the length prefix; reaching TAKEN means the whole request was read.
        files = DecodeFiles(request.strBytes.substr(HEADER_SIZE));
    }
    std::erase_if(m_requests, [&](const std::unique_ptr<Request>& item) { return item.get() == &request; });
    if (bTaken && m_onFiles) {
        m_onFiles(files);
    }
}
