#include "CliOutput.h"

#include <algorithm>
#include <cstdio>

#include <sys/eventfd.h>
#include <unistd.h>

#include "programmer/LogLine.h"

namespace {

constexpr int BAR_WIDTH = 40;

}  // namespace

CCliEvents::CCliEvents(bool listDevices)
    : m_bListDevices(listDevices), m_bBarEnabled(isatty(STDERR_FILENO) == 1),
      m_nFinishedFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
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
    ClearBar();
    std::printf("%s\n", kestova::FormatLogLine(text).c_str());
    std::fflush(stdout);
    DrawBar();
}

void CCliEvents::OnDeviceFound(const std::string& name, uint8_t address)
{
    std::lock_guard lock(m_mutex);
    ++m_nDevices;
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
    if (outcome == kestova::OUTCOME_BLOCK_FAILED)
        m_bBlockFailed = true;
    if (!kestova::IsFinalOutcome(outcome) || m_final)
        return;
    m_final = outcome;
    ClearBar();
    m_bBarEnabled = false;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_nFinishedFd, &one, sizeof one);
}

int CCliEvents::DevicesFound() const
{
    std::lock_guard lock(m_mutex);
    return m_nDevices;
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

void CCliEvents::ClearBar()
{
    if (!m_bBarShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_bBarShown = false;
}

void CCliEvents::DrawBar()
{
    if (!m_bBarEnabled || m_nMaximum == 0)
        return;
    uint32_t position = std::min(m_nPosition, m_nMaximum);
    int filled = static_cast<int>(static_cast<uint64_t>(position) * BAR_WIDTH / m_nMaximum);
    int percent = static_cast<int>(static_cast<uint64_t>(position) * 100 / m_nMaximum);
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 BAR_WIDTH - filled, "", percent);
    std::fflush(stderr);
    m_bBarShown = true;
}
