#include "programmer/DeviceProtocol.h"

#include <algorithm>
#include <new>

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

uint32_t ProgressUnit(uint32_t dataSize)
{
    constexpr uint32_t UNIT = 20;
    if (dataSize / UNIT <= MAX_PROGRESS)
        return UNIT;
    return dataSize / MAX_PROGRESS + 1;
}

CDeviceProtocol::CDeviceProtocol(CSerialChannel& channel, CProtocolEvents& events,
                                 TimeSource manualTime)
    : m_channel(channel), m_events(events), m_manualTime(std::move(manualTime))
{
    if (!m_manualTime)
        m_timerThread = std::thread(&CDeviceProtocol::TimerLoop, this);
}

CDeviceProtocol::~CDeviceProtocol()
{
    {
        std::lock_guard lock(m_lock);
        m_bStopping = true;
    }
    m_timerWake.notify_one();
    if (m_timerThread.joinable())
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
    return m_bActive;
}

uint32_t CDeviceProtocol::DataSent() const
{
    std::lock_guard lock(m_lock);
    return m_nNextOffset;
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
    std::vector<uint8_t> copy;
    try {
        copy.assign(image, image + size);
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(m_lock);
        m_events.OnLogLine("Error. Not enough memory for the file.");
        m_events.OnTransferOutcome(OUTCOME_REFUSED);
        return false;
    }
    return StartProgramming(std::move(copy));
}

bool CDeviceProtocol::StartProgramming(std::vector<uint8_t> image)
{
    std::unique_lock lock(m_lock);
    ImageParts parts = SplitProgramImage(image);
    const char* refusal = nullptr;
    if (parts.nLayout == IMAGE_TOO_SHORT)
        refusal = "Error. File too short: no program name.";
    else if (parts.nLayout == IMAGE_NAME_TOO_LONG)
        refusal = "Error. Program name longer than 20 characters.";
    else if (image.size() - parts.nDataStart > MAX_DATA_SIZE)
        refusal = "Error. File very long: no device takes more than 4294967295 bytes.";
    if (refusal) {
        m_events.OnLogLine(refusal);
        m_events.OnTransferOutcome(OUTCOME_REFUSED);
        return false;
    }

    // A transfer replaced at the fast speed would send this start where nobody listens.
    if (m_bFastLine)
        RestoreSelectedSpeed();
    m_nNextOffset = 0;
    m_nState = TRANSFER_IDLE;
    m_bActive = true;
    m_bClosingSent = false;
    m_nHeld = 0;
    m_holdDeadline = NEVER;
    m_bFrameInTransfer = false;
    m_nDataStart = parts.nDataStart;
    m_nDataSize = static_cast<uint32_t>(image.size() - parts.nDataStart);
    m_nProgressUnit = ProgressUnit(m_nDataSize);

    std::vector<uint8_t> payload{MSG_START};
    payload.insert(payload.end(), image.begin(), image.begin() + static_cast<ptrdiff_t>(parts.nNameLength));
    payload.push_back(0);
    std::vector<uint8_t> frame = BuildFrame(payload, m_nDeviceAddress);
    m_image = std::move(image);
    const uint64_t step = ++m_nStep;
    StopResponseTimer();
    m_nPendingWrite = 0;
    m_events.OnLogLine("Start programming: " + m_strPathText);

    lock.unlock();
    m_channel.WriteBytes(frame.data(), frame.size());
    lock.lock();
    if (m_nStep == step && m_bActive)
        StartResponseTimer(RESPONSE_TIME);
    return true;
}

// Prepares the next block frame, or the closing frame once the data is sent; the caller
// writes it with WritePending.
void CDeviceProtocol::SendNextBlock()
{
    size_t length;
    if (m_nNextOffset < m_nDataSize) {
        m_nState = TRANSFER_BLOCK_SENT;
        // A block frame holds at most MAX_BLOCK_DATA bytes, whatever the device announced.
        uint32_t count = std::min<uint32_t>({m_nBlockSize, static_cast<uint32_t>(MAX_BLOCK_DATA),
                                             m_nDataSize - m_nNextOffset});
        length = BuildBlockFrame({m_image.data() + m_nDataStart + m_nNextOffset, count}, m_arrBlockFrame);
        m_nNextOffset += count;
    } else {
        m_nState = TRANSFER_CLOSING_SENT;
        m_bClosingSent = true;
        std::copy(std::begin(CLOSING_FRAME), std::end(CLOSING_FRAME), m_arrBlockFrame.begin());
        length = sizeof CLOSING_FRAME;
    }
    m_nEchoCount = static_cast<uint16_t>(length);
    m_nPendingWrite = length;
    ++m_nStep;
    // The answer is awaited from the moment the frame has left.
    StopResponseTimer();
}

void CDeviceProtocol::WritePending(std::unique_lock<std::mutex>& lock)
{
    if (m_nPendingWrite == 0)
        return;
    std::array<uint8_t, BLOCK_FRAME_BUFFER> frame;
    const size_t length = m_nPendingWrite;
    std::copy_n(m_arrBlockFrame.begin(), length, frame.begin());
    m_nPendingWrite = 0;
    const uint64_t step = m_nStep;
    lock.unlock();
    m_channel.WriteBytes(frame.data(), length);
    lock.lock();
    if (m_nStep == step && m_bActive)
        StartResponseTimer(RESPONSE_TIME);
}

void CDeviceProtocol::OnPortLost(const std::string& reason)
{
    std::lock_guard lock(m_lock);
    m_events.OnLogLine("Com port lost: " + reason);
    m_parser.Clear();
    m_nHeld = 0;
    m_holdDeadline = NEVER;
    m_bFrameInTransfer = false;
    EndTransfer(OUTCOME_PORT_LOST);
}

void CDeviceProtocol::RunTimers()
{
    std::unique_lock lock(m_lock);
    CheckTimers(Now());
    WritePending(lock);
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

// Stops the response timer, returns the line to the selected speed, releases the data
// and goes idle; the outcome is reported once the line is back at that speed.
void CDeviceProtocol::EndTransfer(TransferOutcome outcome)
{
    bool running = m_bActive;
    m_bActive = false;
    StopResponseTimer();
    RestoreSelectedSpeed();
    ReleaseData();
    m_nState = TRANSFER_IDLE;
    if (running)
        m_events.OnTransferOutcome(outcome);
}

// Reports an outcome while a transfer runs.
void CDeviceProtocol::Report(TransferOutcome outcome)
{
    if (m_bActive)
        m_events.OnTransferOutcome(outcome);
}

void CDeviceProtocol::ReleaseData()
{
    std::vector<uint8_t>().swap(m_image);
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
    Arm(m_responseDeadline, Now() + time);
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

CDeviceProtocol::Clock::time_point CDeviceProtocol::Now() const
{
    return m_manualTime ? m_manualTime() : Clock::now();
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
        if (!m_bStopping) {
            CheckTimers(Clock::now());
            WritePending(lock);
        }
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
