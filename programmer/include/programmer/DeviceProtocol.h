#pragma once
// The programmer's side of the device protocol: finding devices, sending texts, and
// the programming transfer with its timers.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "programmer/Frame.h"
#include "programmer/FrameParser.h"
#include "programmer/LineSpeed.h"
#include "programmer/ProtocolEvents.h"
#include "programmer/SerialChannel.h"

namespace kestova {

enum TransferState : uint8_t {
    TRANSFER_IDLE = 0,
    TRANSFER_BLOCK_SENT = 1,
    TRANSFER_CLOSING_SENT = 2,
    TRANSFER_VERIFYING = 3,
};

// The largest data size a device can announce as its capacity.
constexpr uint64_t MAX_DATA_SIZE = 0xFFFFFFFF;
// The progress range stays within 16 bits: positions count 20-byte units, or larger units
// for data above 1,310,719 bytes.
constexpr uint32_t MAX_PROGRESS = 0xFFFF;
uint32_t ProgressUnit(uint32_t dataSize);

// Runs the protocol over one channel. The owner passes OnBytesReceived as the channel's
// receive callback, and closes the channel before destroying the protocol. One lock
// guards the transfer data and the receive buffer; it is never held while the channel
// writes, so a slow line blocks none of the other entry points. The response timer and
// the inactivity timer run on a thread of the protocol's own.
class CDeviceProtocol {
public:
    using Clock = std::chrono::steady_clock;
    // A clock kept by the caller instead of the steady clock and the timer thread.
    using TimeSource = std::function<Clock::time_point()>;
    static constexpr auto RESPONSE_TIME = std::chrono::milliseconds(500);
    static constexpr auto INACTIVITY_TIME = std::chrono::milliseconds(1000);
    static constexpr uint16_t INITIAL_BLOCK_SIZE = 10;

    // With manualTime there is no timer thread: timers that are due by manualTime() run
    // when the caller calls RunTimers.
    CDeviceProtocol(CSerialChannel& channel, CProtocolEvents& events, TimeSource manualTime = {});
    ~CDeviceProtocol();
    CDeviceProtocol(const CDeviceProtocol&) = delete;
    CDeviceProtocol& operator=(const CDeviceProtocol&) = delete;

    // Values from the programmer's window: the address box (low 8 bits are used), the
    // selected speed, and the path box text for the log. The line returns to the selected
    // speed after every transfer; setting it does not change the line (SetBaudRate does).
    void SetDeviceAddress(uint32_t number);
    void SetSelectedSpeed(uint32_t rate);
    void SetPathText(std::string text);

    // One framed message from PROGRAMMER_ADDRESS; false when length exceeds MAX_PAYLOAD
    // or the write fails.
    bool SendFrame(const uint8_t* payload, uint8_t destination, size_t length);
    // MSG_IDENTIFY to destination 0.
    bool SendFind();
    // MSG_TEXT to the device address: the UTF-8 text in code page 1251, at most
    // MAX_TEXT_LENGTH characters.
    bool SendText(std::string_view text);
    // Begins a transfer of a program image, replacing any transfer under way. An image
    // without a usable program name, or with more data than a device can take, is refused
    // with a log line and nothing is sent. The image is kept, not copied, until the end.
    bool StartProgramming(std::vector<uint8_t> image);
    bool StartProgramming(const uint8_t* image, size_t size);

    void OnBytesReceived(const std::string& portName, const uint8_t* bytes, size_t count);
    // The port went away: logs "Com port lost: reason" and ends a running transfer.
    void OnPortLost(const std::string& reason);
    // With a manual time source: runs the timers due by now.
    void RunTimers();

    TransferState State() const;
    // True from a start that sent MSG_START until the transfer's final outcome.
    bool TransferRunning() const;
    // Data bytes of the last started transfer that went out in block frames.
    uint32_t DataSent() const;

private:
    // Everything below runs with m_lock held.
    void ProcessByte(uint8_t byte);
    void ParseByte(uint8_t byte);
    void HoldPreambleByte(uint8_t byte);
    void ReleaseHeldBytes();
    void DispatchReply(const ReceivedMessage& message);
    void DispatchStatus(uint8_t code);
    void SendNextBlock();
    // Writes what SendNextBlock prepared with the lock released, then starts the response
    // timer unless another step came first.
    void WritePending(std::unique_lock<std::mutex>& lock);
    void OnResponseTimeout();
    void EndTransfer(TransferOutcome outcome);
    void Report(TransferOutcome outcome);
    void ReleaseData();
    void SwitchToFastLine();
    void RestoreSelectedSpeed();
    void StartResponseTimer(Clock::duration time);
    void StopResponseTimer();
    void Arm(Clock::time_point& deadline, Clock::time_point when);
    Clock::time_point Now() const;
    Clock::duration HoldTime() const;
    void TimerLoop();
    void CheckTimers(Clock::time_point now);

    static constexpr Clock::time_point NEVER = Clock::time_point::max();

    CSerialChannel& m_channel;
    CProtocolEvents& m_events;
    TimeSource m_manualTime;

    mutable std::mutex m_lock;
    std::condition_variable m_timerWake;
    std::thread m_timerThread;
    bool m_bStopping = false;
    Clock::time_point m_timerWaitsUntil = NEVER;
    Clock::time_point m_responseDeadline = NEVER;
    Clock::time_point m_inactivityDeadline = NEVER;
    Clock::time_point m_holdDeadline = NEVER;

    // Transfer data.
    TransferState m_nState = TRANSFER_IDLE;
    bool m_bActive = false;        // from a start until its final outcome
    bool m_bClosingSent = false;   // the closing frame of this transfer went out
    std::vector<uint8_t> m_image;  // the whole image; emptied when the data is released
    size_t m_nDataStart = 0;       // where the data begins in m_image
    uint32_t m_nDataSize = 0;
    uint32_t m_nNextOffset = 0;
    uint32_t m_nProgressUnit = 20;
    uint16_t m_nBlockSize = INITIAL_BLOCK_SIZE;
    uint16_t m_nEchoCount = 0;
    uint8_t m_nDeviceAddress = 0;
    uint32_t m_nSelectedSpeed = DEFAULT_LINE_SPEED;
    bool m_bFastLine = false;
    std::string m_strPathText;
    std::array<uint8_t, BLOCK_FRAME_BUFFER> m_arrBlockFrame{};
    size_t m_nPendingWrite = 0;  // bytes of m_arrBlockFrame still to write
    uint64_t m_nStep = 0;        // counts the writes of starts and frames

    // Receive side.
    CFrameParser m_parser;
    ReceivedMessage m_message;
    // During a transfer a 0x02 may be STATUS_DONE or the start of a framed message; it
    // is held until the rest of the preamble arrives, another byte does, or time runs out.
    std::array<uint8_t, sizeof FRAME_PREAMBLE> m_arrHeld{};
    size_t m_nHeld = 0;
    bool m_bFrameInTransfer = false;
};

}  // namespace kestova
