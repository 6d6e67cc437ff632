/*
 * Implements CCliEvents, which receives the protocol's callbacks and answers main's queries. Every
 * callback and query takes m_mutex, so readers on another thread see a consistent state. Log lines
 * go to stdout and the progress bar to stderr. Before each log line the bar is erased and
 * afterwards it is redrawn, so the two streams do not interleave on one terminal line. The first
 * final outcome of a transfer is latched together with the last log line before it, and the
 * eventfd is signalled so that a poll on FinishedFd wakes up. BeginTransfer drains the eventfd and
 * resets this state before the next device.
 */
#include "CliOutput.h"

#include <algorithm>
#include <cstdio>

#include <sys/eventfd.h>
#include <unistd.h>

#include "programmer/LogLine.h"

namespace {

constexpr int BAR_WIDTH = 40;

}  // namespace

// The bar is enabled only when stderr is a terminal. The eventfd is non-blocking, so
// BeginTransfer's read returns at once when no end was signalled. If eventfd fails, the descriptor
// stays negative.
CCliEvents::CCliEvents(bool listDevices, bool printLog)
    : m_bListDevices(listDevices), m_bPrintLog(printLog), m_bTerminal(isatty(STDERR_FILENO) == 1),
      m_bBarEnabled(m_bTerminal), m_nFinishedFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CCliEvents::~CCliEvents()
{
    if (m_nFinishedFd >= 0)
        close(m_nFinishedFd);
}

void CCliEvents::OnLogLine(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_strLastLine = text;
    if (!m_bPrintLog)
        return;
    ClearBar();
    std::printf("%s\n", kestova::FormatLogLine(text).c_str());
    std::fflush(stdout);
    DrawBar();
}

void CCliEvents::OnDeviceFound(const std::string& name, uint8_t address)
{
    std::lock_guard lock(m_mutex);
    m_devices.push_back({address, name});
    if (!m_bListDevices)
        return;
    std::printf("%u %s\n", static_cast<unsigned>(address), name.c_str());
    std::fflush(stdout);
}

void CCliEvents::OnProgress(uint32_t maximum, uint32_t position)
{
    std::lock_guard lock(m_mutex);
    m_nMaximum = maximum;
    m_nPosition = position;
    DrawBar();
}

void CCliEvents::OnTransferOutcome(kestova::TransferOutcome outcome)
{
    std::lock_guard lock(m_mutex);
    // A block failure is remembered even from an outcome that is not final. IsFullSuccess later
    // takes it into account.
    if (outcome == kestova::OUTCOME_BLOCK_FAILED)
        m_bBlockFailed = true;
    // Only the first final outcome counts. Later ones are ignored until BeginTransfer resets
    // m_final.
    if (!kestova::IsFinalOutcome(outcome) || m_final)
        return;
    m_final = outcome;
    m_strEndingLine = m_strLastLine;
    ClearBar();
    // Disabling the bar keeps late progress reports from redrawing it after the transfer has
    // ended.
    m_bBarEnabled = false;
    uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes the descriptor readable for poll.
    [[maybe_unused]] ssize_t n = write(m_nFinishedFd, &one, sizeof one);
}

void CCliEvents::BeginTransfer(std::string label)
{
    std::lock_guard lock(m_mutex);
    uint64_t count;
    // Reading resets the counter to zero, so a finished signal from the previous device cannot
    // wake the wait for this one. With no pending value the non-blocking read simply fails.
    [[maybe_unused]] ssize_t n = read(m_nFinishedFd, &count, sizeof count);
    m_final.reset();
    m_bBlockFailed = false;
    m_strLastLine.clear();
    m_strEndingLine.clear();
    m_nMaximum = 0;
    m_nPosition = 0;
    m_strLabel = std::move(label);
    m_bBarEnabled = m_bTerminal;
    DrawBar();
}

void CCliEvents::EndProgressLine(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (!m_bTerminal)
        return;
    ClearBar();
    std::fprintf(stderr, "%s: %s\n", m_strLabel.c_str(), text.c_str());
    std::fflush(stderr);
}

std::vector<kestova::FoundDevice> CCliEvents::Devices() const
{
    std::lock_guard lock(m_mutex);
    return m_devices;
}

std::optional<kestova::TransferOutcome> CCliEvents::FinalOutcome() const
{
    std::lock_guard lock(m_mutex);
    return m_final;
}

bool CCliEvents::BlockFailed() const
{
    std::lock_guard lock(m_mutex);
    return m_bBlockFailed;
}

std::string CCliEvents::EndingLine() const
{
    std::lock_guard lock(m_mutex);
    return m_strEndingLine;
}

void CCliEvents::ClearBar()
{
    if (!m_bBarShown)
        return;
    // Carriage return to the start of the line, then erase to the end of the line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_bBarShown = false;
}

// A labelled line shows from the start of its transfer; the plain bar from the first progress.
void CCliEvents::DrawBar()
{
    // Nothing is drawn before a transfer has a label or a maximum. The maximum is raised to at
    // least 1, so a bar with only a label never divides by zero.
    if (!m_bBarEnabled || (m_nMaximum == 0 && m_strLabel.empty()))
        return;
    std::string label = m_strLabel.empty() ? "" : m_strLabel + " ";
    uint32_t maximum = std::max<uint32_t>(m_nMaximum, 1);
    uint32_t position = std::min(m_nPosition, maximum);
    // For example, position 30 of maximum 120 fills 30 × 40 / 120 = 10 cells and shows 25%.
    int filled = static_cast<int>(static_cast<uint64_t>(position) * BAR_WIDTH / maximum);
    int percent = static_cast<int>(static_cast<uint64_t>(position) * 100 / maximum);
    // "%.*s" prints the first `filled` characters of the 40 '#' characters, and "%*s" pads the bar
    // with spaces to its full width of 40.
    std::fprintf(stderr, "\r%s[%.*s%*s] %3d%%", label.c_str(), filled,
                 "########################################", BAR_WIDTH - filled, "", percent);
    std::fflush(stderr);
    m_bBarShown = true;
}
