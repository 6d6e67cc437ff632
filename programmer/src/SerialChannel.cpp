#include "programmer/SerialChannel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "programmer/LineSpeed.h"

namespace kestova {
namespace {

// Write time-out: 100 ms per byte plus 100 ms.
constexpr int WRITE_MS_PER_BYTE = 100;
constexpr int WRITE_MS_CONSTANT = 100;

void SetModemLine(int fd, int line, bool on)
{
    // A pty has no modem lines and refuses the request; that is harmless.
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

}  // namespace

CSerialChannel::~CSerialChannel()
{
    ClosePort();
}

bool CSerialChannel::IsOpen() const
{
    std::lock_guard lock(m_lineMutex);
    return m_nFd >= 0;
}

std::string CSerialChannel::OpenErrorText() const
{
    if (!m_strOpenError.empty())
        return m_strOpenError;
    return m_nOpenError ? std::strerror(m_nOpenError) : std::string();
}

bool CSerialChannel::Fail(int error, int fd, std::string text)
{
    if (fd >= 0) {
        ioctl(fd, TIOCNXCL);
        close(fd);
    }
    m_nOpenError = error;
    m_strOpenError = std::move(text);
    return false;
}

bool CSerialChannel::OpenPort(const std::string& name, ReceiveCallback callback, bool rtsOn,
                              bool dtrOn, uint32_t baudRate)
{
    if (m_reader.joinable() && m_reader.get_id() == std::this_thread::get_id())
        return Fail(EDEADLK, -1);
    ClosePort();
    m_callback = std::move(callback);
    m_strPortName = name;

    speed_t speed;
    if (!SpeedToTermios(baudRate, speed))
        return Fail(EINVAL, -1);

    // A folder or a plain file is named for what it is, not as a device that is missing.
    struct stat info{};
    if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return Fail(EISDIR, -1, "it is a folder, not a serial port");
    int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, -1);
    if (!isatty(fd)) {
        bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        return Fail(ENOTTY, fd, regular ? "it is a regular file, not a serial port" : "it is not a serial port");
    }
    // TIOCEXCL keeps other users out; the lock also keeps out other instances run as root.
    if (ioctl(fd, TIOCEXCL) != 0)
        return Fail(errno, fd);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return Fail(errno == EWOULDBLOCK ? EBUSY : errno, fd);

    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return Fail(errno, fd);
    cfmakeraw(&settings);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return Fail(errno, fd);

    SetModemLine(fd, TIOCM_DTR, dtrOn);
    SetModemLine(fd, TIOCM_RTS, rtsOn);
    tcflush(fd, TCIOFLUSH);

    int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0)
        return Fail(errno, fd);
    try {
        m_reader = std::thread(&CSerialChannel::ReaderLoop, this, fd, stopFd);
    } catch (const std::system_error& error) {
        close(stopFd);
        return Fail(error.code().value(), fd);
    }
    m_nStopFd = stopFd;
    {
        std::lock_guard lock(m_lineMutex);
        m_nFd = fd;
    }
    m_nOpenError = 0;
    m_strOpenError.clear();
    return true;
}

bool CSerialChannel::ClosePort()
{
    if (m_reader.joinable()) {
        if (m_reader.get_id() == std::this_thread::get_id())
            return false;
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_nStopFd, &one, sizeof one);
        m_reader.join();
    }
    if (m_nStopFd >= 0) {
        close(m_nStopFd);
        m_nStopFd = -1;
    }
    m_bLost = false;
    std::lock_guard lock(m_lineMutex);
    if (m_nFd < 0)
        return false;
    CloseDescriptor();
    return true;
}

void CSerialChannel::CloseDescriptor()
{
    // DTR and RTS go down with the port, and HUPCL makes the last close lower them too.
    SetModemLine(m_nFd, TIOCM_DTR | TIOCM_RTS, false);
    termios settings{};
    if (tcgetattr(m_nFd, &settings) == 0) {
        settings.c_cflag |= HUPCL;
        tcsetattr(m_nFd, TCSANOW, &settings);
    }
    // Exclusive mode outlives the descriptor on a pty; clear it so the port can be
    // opened again.
    ioctl(m_nFd, TIOCNXCL);
    close(m_nFd);
    m_nFd = -1;
}

bool CSerialChannel::WriteBytes(const uint8_t* bytes, size_t count)
{
    std::lock_guard lock(m_lineMutex);
    if (m_nFd < 0)
        return false;
    // Both queues are purged. The output queue is flushed only when it still holds bytes
    // for the wire: on a pty an output flush would also throw away what the far end has
    // not read yet, which a serial line has long sent.
    int queued = 0;
    bool outputWaiting = ioctl(m_nFd, TIOCOUTQ, &queued) == 0 && queued > 0;
    tcflush(m_nFd, outputWaiting ? TCIOFLUSH : TCIFLUSH);

    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(WRITE_MS_PER_BYTE * count + WRITE_MS_CONSTANT);
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(m_nFd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd out{m_nFd, POLLOUT, 0};
        if (poll(&out, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
    }
    return tcdrain(m_nFd) == 0;
}

bool CSerialChannel::SetBaudRate(uint32_t rate)
{
    speed_t speed;
    if (!SpeedToTermios(rate, speed))
        return false;
    std::lock_guard lock(m_lineMutex);
    if (m_nFd < 0)
        return false;
    termios settings{};
    if (tcgetattr(m_nFd, &settings) != 0)
        return false;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    return tcsetattr(m_nFd, TCSANOW, &settings) == 0;
}

void CSerialChannel::ReaderLoop(int fd, int stopFd)
{
    std::vector<uint8_t> buffer(READ_SIZE);
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        short events = fds[0].revents;
        int error = 0;
        if (events & POLLIN) {
            ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                if (m_callback)
                    m_callback(m_strPortName, buffer.data(), static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n == 0 && !(events & (POLLHUP | POLLERR)))
                continue;
            error = n < 0 ? errno : 0;
        }
        // The line went away (an adapter unplugged, the far end of a pty closed): say so
        // and wait for ClosePort.
        if (events & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            ReportLost(error);
            return;
        }
    }
}

void CSerialChannel::ReportLost(int error)
{
    m_bLost = true;
    if (!m_lostCallback)
        return;
    // A device node that is gone says more than the error of the last read.
    std::string reason;
    if (access(m_strPortName.c_str(), F_OK) != 0)
        reason = m_strPortName + ": " + std::strerror(errno);
    else if (error != 0)
        reason = m_strPortName + ": " + std::strerror(error);
    else
        reason = m_strPortName + ": the line hung up";
    m_lostCallback(m_strPortName, reason);
}

}  // namespace kestova
