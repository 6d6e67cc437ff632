#include "programmer/DeviceProtocol.h"

#include <algorithm>

#include "programmer/DeviceText.h"
#include "programmer/ProgramImage.h"

namespace kestova {
namespace {

constexpr int BITS_PER_BYTE = 10;  // 8N1: start, eight data bits, stop
// How long the rest of a preamble may take after its first byte: a few byte-times, plus
// what the reader thread and a USB adapter's latency timer add.
constexpr int HOLD_BYTE_TIMES = 4;
constexpr auto HOLD_ALLOWANCE = std::chrono::milliseconds(20);

}  // namespace

CDeviceProtocol::CDeviceProtocol(CSerialChannel& channel, CProtocolEvents& events)
    : m_channel(channel), m_events(events)
{
    m_timerThread = std::thread(&CDeviceProtocol::TimerLoop, this);
}

CDeviceProtocol::~CDeviceProtocol()
{
    {
        std::lock_guard lock(m_lock);
        m_bStopping = true;
    }
    m_timerWake.notify_one();
    m_timerThread.join();
}

void CDeviceProtocol::SetDeviceAddress(uint32_t number)
{
    std::lock_guard lock(m_lock);
    m_nDeviceAddress = static_cast<uint8_t>(number & 0xFF);
}

void CDeviceProtocol::SetSelectedSpeed(uint32_t rate)
{
    std::lock_guard lock(m_lock);
    m_nSelectedSpeed = rate;
}

void CDeviceProtocol::SetPathText(std::string text)
{
    std::lock_guard lock(m_lock);
    m_strPathText = std::move(text);
}

TransferState CDeviceProtocol::State() const
{
    std::lock_guard lock(m_lock);
    return m_nState;
}

bool CDeviceProtocol::TransferRunning() const
{
    std::lock_guard lock(m_lock);
    return m_responseDeadline != NEVER;
}

bool CDeviceProtocol::SendFrame(const uint8_t* payload, uint8_t destination, size_t length)
{
    std::vector<uint8_t> frame = BuildFrame({payload, length}, destination);
    if (frame.empty())
        return false;
    return m_channel.WriteBytes(frame.data(), frame.size());
}

bool CDeviceProtocol::SendFind()
{
    const uint8_t payload[] = {MSG_IDENTIFY};
    return SendFrame(payload, 0, sizeof payload);
}

bool CDeviceProtocol::SendText(std::string_view text)
{
    std::vector<uint8_t> payload{MSG_TEXT};
    std::string converted = DisplayToDeviceText(text, MAX_TEXT_LENGTH);
    payload.insert(payload.end(), converted.begin(), converted.end());
    payload.push_back(0);
    uint8_t address;
    {
        std::lock_guard lock(m_lock);
        address = m_nDeviceAddress;
    }
    return SendFrame(payload.data(), address, payload.size());
}

bool CDeviceProtocol::StartProgramming(const uint8_t* image, size_t size)
{
    std::lock_guard lock(m_lock);
    ImageParts parts = SplitProgramImage({image, size});
    if (parts.nLayout != IMAGE_OK) {
        m_events.OnLogLine(parts.nLayout == IMAGE_TOO_SHORT
                               ? "Error. File too short: no program name."
                               : "Error. Program name longer than 20 characters.");
        m_events.OnTransferOutcome(OUTCOME_REFUSED);
        return false;
    }

    m_nNextOffset = 0;
    m_nState = TRANSFER_IDLE;
    m_nHeld = 0;
    m_holdDeadline = NEVER;
    m_bFrameInTransfer = false;
    m_data.assign(image + parts.nDataStart, image + size);
    m_nDataSize = static_cast<uint32_t>(m_data.size());
    m_bHaveData = true;

    std::vector<uint8_t> payload{MSG_START};
    payload.insert(payload.end(), image, image + parts.nNameLength);
    payload.push_back(0);
    SendFrame(payload.data(), m_nDeviceAddress, payload.size());
    StartResponseTimer(RESPONSE_TIME);
    m_events.OnLogLine("Start programming: " + m_strPathText);
    return true;
}

void CDeviceProtocol::SendNextBlock()
{
    size_t length;
    if (m_nNextOffset < m_nDataSize) {
        m_nState = TRANSFER_BLOCK_SENT;
        // A block frame holds at most MAX_BLOCK_DATA bytes, whatever the device announced.
        uint32_t count = std::min<uint32_t>({m_nBlockSize, static_cast<uint32_t>(MAX_BLOCK_DATA),
                                             m_nDataSize - m_nNextOffset});
        length = BuildBlockFrame({m_data.data() + m_nNextOffset, count}, m_arrBlockFrame);
        m_nNextOffset += count;
    } else {
        m_nState = TRANSFER_CLOSING_SENT;
        std::copy(std::begin(CLOSING_FRAME), std::end(CLOSING_FRAME), m_arrBlockFrame.begin());
        length = sizeof CLOSING_FRAME;
    }
    m_nEchoCount = static_cast<uint16_t>(length);
    m_channel.WriteBytes(m_arrBlockFrame.data(), length);
    StartResponseTimer(RESPONSE_TIME);
}

void CDeviceProtocol::OnResponseTimeout()
{
    static constexpr const char* TEXTS[] = {"Device not found", "Device not programming",
                                            "Device not closed", "Device not verify"};
    static constexpr TransferOutcome OUTCOMES[] = {OUTCOME_NOT_FOUND, OUTCOME_NOT_PROGRAMMING,
                                                   OUTCOME_NOT_CLOSED, OUTCOME_NOT_VERIFIED};
    m_events.OnLogLine(TEXTS[m_nState]);
    EndTransfer(OUTCOMES[m_nState]);
}

// Stops the response timer, returns the line to the selected speed and goes idle; the
// outcome is reported once the line is back at that speed.
void CDeviceProtocol::EndTransfer(TransferOutcome outcome)
{
    bool running = m_responseDeadline != NEVER;
    StopResponseTimer();
    RestoreSelectedSpeed();
    m_nState = TRANSFER_IDLE;
    if (running)
        m_events.OnTransferOutcome(outcome);
}

// Reports an outcome while a transfer runs, that is while the response timer does.
void CDeviceProtocol::Report(TransferOutcome outcome)
{
    if (m_responseDeadline != NEVER)
        m_events.OnTransferOutcome(outcome);
}

void CDeviceProtocol::ReleaseData()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_bHaveData = false;
}

void CDeviceProtocol::SwitchToFastLine()
{
    m_channel.SetBaudRate(FAST_LINE_SPEED);
    m_bFastLine = true;
}

void CDeviceProtocol::RestoreSelectedSpeed()
{
    m_channel.SetBaudRate(m_nSelectedSpeed);
    m_bFastLine = false;
}

CDeviceProtocol::Clock::duration CDeviceProtocol::HoldTime() const
{
    uint32_t speed = m_bFastLine ? FAST_LINE_SPEED : std::max<uint32_t>(m_nSelectedSpeed, 1);
    auto bytes = std::chrono::microseconds(1000000LL * BITS_PER_BYTE * HOLD_BYTE_TIMES / speed);
    return bytes + HOLD_ALLOWANCE;
}

void CDeviceProtocol::StartResponseTimer(Clock::duration time)
{
    Arm(m_responseDeadline, Clock::now() + time);
}

void CDeviceProtocol::StopResponseTimer()
{
    m_responseDeadline = NEVER;
}

void CDeviceProtocol::Arm(Clock::time_point& deadline, Clock::time_point when)
{
    deadline = when;
    // A later deadline is found when the timer thread wakes for the earlier one.
    if (when < m_timerWaitsUntil)
        m_timerWake.notify_one();
}

void CDeviceProtocol::TimerLoop()
{
    std::unique_lock lock(m_lock);
    while (!m_bStopping) {
        // While a byte is held the response deadline waits for it to be settled.
        Clock::time_point response = m_nHeld ? NEVER : m_responseDeadline;
        m_timerWaitsUntil = std::min({response, m_inactivityDeadline, m_holdDeadline});
        if (m_timerWaitsUntil == NEVER)
            m_timerWake.wait(lock);
        else
            m_timerWake.wait_until(lock, m_timerWaitsUntil);
        m_timerWaitsUntil = Clock::time_point::min();
        if (!m_bStopping)
            CheckTimers(Clock::now());
    }
}

// Runs under the lock, so a reply that got in first has already moved or stopped the
// deadline it answers.
void CDeviceProtocol::CheckTimers(Clock::time_point now)
{
    if (now >= m_holdDeadline)
        ReleaseHeldBytes();
    if (now >= m_inactivityDeadline) {
        m_inactivityDeadline = NEVER;
        m_parser.Clear();
        m_bFrameInTransfer = false;
    }
    // A held byte arrived in time: it is settled first, and may be the awaited answer.
    if (now >= m_responseDeadline && m_nHeld == 0)
        OnResponseTimeout();
}

}  // namespace kestova
