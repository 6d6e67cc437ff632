/*
 * Drives a CSimulatedLine from a pty on one worker thread. Start opens the pty, makes both ends
 * raw, optionally makes the symlink, creates the wake eventfd and only then launches Run. Run
 * polls the master and the eventfd, echoes each byte heard from the programmer after feeding it to
 * the line, writes injected bytes and due answers, and saves the images of closed transfers. Stop
 * sets the flag, wakes Run, joins it, then removes the link and closes the descriptors. The
 * accessors copy under m_mutex because Run changes m_line at the same time.
 */
#include "devsim/DeviceSimulator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "programmer/LineSpeed.h"

namespace devsim {
namespace {

// The longest time one WriteToProgrammer call waits for room in the pty.
constexpr auto WRITE_PATIENCE = std::chrono::milliseconds(200);

void WriteImage(const std::string& path, const std::vector<uint8_t>& image)
{
    // Truncation means each closed transfer replaces the file, so --output keeps only the latest
    // image.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

bool MakeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// max() maps to -1, meaning no timeout, and a past deadline maps to 0. Otherwise the wait is
// rounded up so that poll never wakes early, e.g. 1.2 ms left gives 2, and it is capped at 60 s to
// fit an int.
int ToPollTimeout(Clock::time_point deadline, Clock::time_point now)
{
    if (deadline == Clock::time_point::max())
        return -1;
    if (deadline <= now)
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<long long>(ms, 60000));
}

}  // namespace

CDeviceSimulator::CDeviceSimulator(SimulatorOptions options)
    : m_options(std::move(options)), m_line(m_options.devices)
{
}

CDeviceSimulator::~CDeviceSimulator()
{
    Stop();
}

const std::string& CDeviceSimulator::PortPath() const
{
    return m_options.strLinkPath.empty() ? m_strSlavePath : m_options.strLinkPath;
}

bool CDeviceSimulator::Start(std::string& error)
{
    char name[256] = {};
    if (openpty(&m_nMaster, &m_nSlave, name, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pty: ") + std::strerror(errno);
        return false;
    }
    m_strSlavePath = name;
    fcntl(m_nMaster, F_SETFD, FD_CLOEXEC);
    fcntl(m_nSlave, F_SETFD, FD_CLOEXEC);
    // Only the master is non-blocking, so that Run and WriteToProgrammer never hang on it.
    fcntl(m_nMaster, F_SETFL, fcntl(m_nMaster, F_GETFL) | O_NONBLOCK);
    // Raw on both sides, so that no byte is echoed, translated or swallowed by the pty.
    if (!MakeRaw(m_nMaster) || !MakeRaw(m_nSlave)) {
        // Descriptors opened before a failure stay in the members; Stop or the destructor closes
        // them.
        error = std::string("cannot set the pty to raw mode: ") + std::strerror(errno);
        return false;
    }
    if (!m_options.strLinkPath.empty()) {
        struct stat info{};
        // Only an existing symlink is replaced; any other file at the path makes symlink fail.
        if (lstat(m_options.strLinkPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            unlink(m_options.strLinkPath.c_str());
        if (symlink(m_strSlavePath.c_str(), m_options.strLinkPath.c_str()) != 0) {
            error = "cannot make the link " + m_options.strLinkPath + ": " + std::strerror(errno);
            return false;
        }
        m_bLinked = true;
    }
    // The eventfd counter merges several wake writes into a single readable event.
    m_nWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWakeFd < 0) {
        error = std::string("cannot make an eventfd: ") + std::strerror(errno);
        return false;
    }
    m_thread = std::thread(&CDeviceSimulator::Run, this);
    return true;
}

void CDeviceSimulator::Stop()
{
    if (m_thread.joinable()) {
        // The flag is set before the wake, so when Run reads the eventfd it sees the flag and
        // returns.
        m_bStopping = true;
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_nWakeFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_bLinked) {
        unlink(m_options.strLinkPath.c_str());
        m_bLinked = false;
    }
    // Repeated calls are harmless because each descriptor is reset to -1 after closing.
    for (int* fd : {&m_nWakeFd, &m_nSlave, &m_nMaster}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void CDeviceSimulator::Wait()
{
    // Run returns at the end of the lifetime, on a poll error or on Stop; a later Stop skips the
    // join.
    if (m_thread.joinable())
        m_thread.join();
}

uint32_t CDeviceSimulator::LineSpeed() const
{
    termios settings{};
    if (!GetSettings(settings))
        return 0;
    return kestova::TermiosToSpeed(cfgetospeed(&settings));
}

bool CDeviceSimulator::GetSettings(termios& settings) const
{
    // The slave's settings are the ones the programmer set on its own open of the same pty.
    return tcgetattr(m_nSlave, &settings) == 0;
}

size_t CDeviceSimulator::WaitingForProgrammer() const
{
    int count = 0;
    // Counts bytes the simulator wrote that are still queued on the slave side for the programmer
    // to read.
    return ioctl(m_nSlave, FIONREAD, &count) == 0 ? static_cast<size_t>(count) : 0;
}

bool CDeviceSimulator::IsExclusive() const
{
    int exclusive = 0;
    return ioctl(m_nSlave, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

void CDeviceSimulator::Inject(std::vector<uint8_t> bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_injected.insert(m_injected.end(), bytes.begin(), bytes.end());
    }
    uint64_t wake = 1;
    [[maybe_unused]] ssize_t n = write(m_nWakeFd, &wake, sizeof wake);
}

void CDeviceSimulator::Stall()
{
    std::unique_lock lock(m_mutex);
    m_bStallWanted = true;
    uint64_t wake = 1;
    [[maybe_unused]] ssize_t n = write(m_nWakeFd, &wake, sizeof wake);
    // The wait releases the mutex so Run can fill the buffer; after 5 s it returns even if the
    // stall has not taken effect.
    m_stallChanged.wait_for(lock, std::chrono::seconds(5), [this] { return m_bStalled; });
}

void CDeviceSimulator::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        // m_nFiller is kept, so the filler still in the buffer is dropped as Run reads it again.
        m_bStallWanted = false;
    }
    uint64_t wake = 1;
    [[maybe_unused]] ssize_t n = write(m_nWakeFd, &wake, sizeof wake);
}

std::vector<ReceivedProgram> CDeviceSimulator::Programs() const
{
    std::lock_guard lock(m_mutex);
    return m_line.Programs();
}

std::vector<uint8_t> CDeviceSimulator::Heard() const
{
    std::lock_guard lock(m_mutex);
    return m_line.Heard();
}

std::vector<Clock::duration> CDeviceSimulator::Turnarounds() const
{
    std::lock_guard lock(m_mutex);
    return m_line.Turnarounds();
}

void CDeviceSimulator::WriteToProgrammer(const std::vector<uint8_t>& bytes)
{
    // Nobody may be listening; what the pty cannot take within a moment is lost, as on a
    // line without a receiver.
    size_t done = 0;
    // The deadline is fixed once for the whole buffer, so a long answer can be cut off partway.
    Clock::time_point give_up = Clock::now() + WRITE_PATIENCE;
    while (done < bytes.size()) {
        ssize_t n = write(m_nMaster, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        Clock::time_point now = Clock::now();
        if (now >= give_up)
            return;
        pollfd out{m_nMaster, POLLOUT, 0};
        // n == 0 or EAGAIN waits for room, but never past give_up.
        poll(&out, 1, ToPollTimeout(give_up, now));
    }
}

void CDeviceSimulator::ReportClosed(size_t& reported)
{
    std::vector<ReceivedProgram> closed;
    {
        std::lock_guard lock(m_mutex);
        const auto& programs = m_line.Programs();
        // For [closed, open, open], entry 0 is reported, entry 1 is skipped for good, and the walk
        // stops at 2 with reported = 2 so that entry is checked again.
        for (; reported < programs.size(); ++reported) {
            // A transfer that a later one followed was abandoned and never closes.
            bool last = reported + 1 == programs.size();
            if (programs[reported].bClosed)
                closed.push_back(programs[reported]);
            else if (last)
                break;
        }
    }
    // File writes and the report run outside the lock, so the accessors and Inject are not held
    // up.
    for (const ReceivedProgram& program : closed) {
        std::vector<uint8_t> image = program.Image();
        if (!m_options.strOutputPath.empty())
            WriteImage(m_options.strOutputPath, image);
        if (!m_options.strOutputDir.empty()) {
            // Whole files only: the image is renamed into place.
            std::string path = m_options.strOutputDir + "/device-" + std::to_string(program.nAddress) + ".img";
            WriteImage(path + ".part", image);
            // rename replaces the old image in one step, so a reader never sees a partly written
            // file.
            std::rename((path + ".part").c_str(), path.c_str());
        }
        if (m_options.report)
            m_options.report("device " + std::to_string(program.nAddress) + " received \"" +
                             program.strName + "\", " + std::to_string(program.data.size()) +
                             " data bytes");
    }
}

void CDeviceSimulator::Run()
{
    Clock::time_point end = m_options.lifetime.count() > 0 ? Clock::now() + m_options.lifetime
                                                           : Clock::time_point::max();
    std::vector<uint8_t> buffer(65536);
    size_t reported = 0;
    for (;;) {
        Clock::time_point now = Clock::now();
        Clock::time_point next;
        bool stalled;
        {
            std::lock_guard lock(m_mutex);
            // poll sleeps until the next answer is due or the lifetime ends, whichever comes
            // first.
            next = std::min(m_line.NextDue(), end);
            if (m_bStallWanted && !m_bStalled) {
                // Written from the devices' side of the pty, the filler queues up in front
                // of whatever the programmer writes next.
                int flags = fcntl(m_nSlave, F_GETFL);
                // Non-blocking only while filling, so write returns EAGAIN once the buffer is full
                // instead of blocking the thread.
                fcntl(m_nSlave, F_SETFL, flags | O_NONBLOCK);
                // The pty moves bytes between its buffers in the background: fill until
                // it takes nothing more for a while.
                std::vector<uint8_t> filler(4096, 0xEE);
                // Filling ends after three 5 ms rounds in a row that took no byte; any progress
                // resets the count.
                for (int quiet = 0; quiet < 3;) {
                    ssize_t n;
                    size_t before = m_nFiller;
                    while ((n = write(m_nSlave, filler.data(), filler.size())) > 0)
                        m_nFiller += static_cast<size_t>(n);
                    quiet = m_nFiller == before ? quiet + 1 : 0;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                fcntl(m_nSlave, F_SETFL, flags);
                m_bStalled = true;
                m_stallChanged.notify_all();
            } else if (!m_bStallWanted && m_bStalled) {
                m_bStalled = false;
            }
            stalled = m_bStalled;
        }
        // poll ignores a negative descriptor, so while stalled the master goes unread and the
        // filler keeps the programmer's writes blocked; the eventfd is still watched.
        pollfd fds[2] = {{stalled ? -1 : m_nMaster, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
        if (poll(fds, 2, ToPollTimeout(next, now)) < 0 && errno != EINTR)
            return;
        now = Clock::now();
        if (now >= end)
            return;
        std::vector<uint8_t> injected;
        if (fds[1].revents & POLLIN) {
            uint64_t value = 0;
            [[maybe_unused]] ssize_t n = read(m_nWakeFd, &value, sizeof value);
            // Stop wins over any pending injected bytes, which are not written.
            if (m_bStopping)
                return;
            std::lock_guard lock(m_mutex);
            injected.swap(m_injected);
        }
        if (!injected.empty())
            WriteToProgrammer(injected);
        if (fds[0].revents & POLLIN) {
            ssize_t n = read(m_nMaster, buffer.data(), buffer.size());
            size_t skip = 0;
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                // After Resume the filler comes out first and is dropped by count; with 10000 left
                // and 4096 read, all 4096 are skipped and 5904 remain.
                skip = std::min(m_nFiller, static_cast<size_t>(n));
                m_nFiller -= skip;
            }
            if (n > static_cast<ssize_t>(skip)) {
                std::vector<uint8_t> heard(buffer.begin() + static_cast<ptrdiff_t>(skip), buffer.begin() + n);
                // The speed is read for each chunk, so the line records the speed at which each
                // block arrived.
                uint32_t speed = LineSpeed();
                {
                    std::lock_guard lock(m_mutex);
                    m_line.Receive(heard, now, speed);
                }
                // The echo goes out before TakeDue, so even an answer due at once follows the echo
                // of the bytes that caused it.
                WriteToProgrammer(heard);
            }
        }
        std::vector<uint8_t> answers;
        {
            std::lock_guard lock(m_mutex);
            // A fresh time is used so that answers that fell due during the writes above go out in
            // this pass.
            answers = m_line.TakeDue(Clock::now());
        }
        if (!answers.empty())
            WriteToProgrammer(answers);
        ReportClosed(reported);
    }
}

}  // namespace devsim
