#pragma once
// The devices on one simulated line: what they hear from the programmer and what they
// answer, without any I/O.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devsim/DeviceConfig.h"

namespace devsim {

using Clock = std::chrono::steady_clock;

// One transfer as a device received it.
struct ReceivedProgram {
    uint8_t nAddress = 0;
    std::string strName;
    std::vector<uint8_t> data;
    std::vector<uint16_t> blockSizes;
    std::vector<uint32_t> blockSpeeds;  // line speed when each block frame arrived
    bool bClosed = false;

    // The program image: name, a zero byte, data.
    std::vector<uint8_t> Image() const;
};

// Takes the programmer's bytes and schedules the devices' answers. A device that has
// accepted a start owns the line for block frames until the closing frame, a bad frame
// or a second of silence.
class CSimulatedLine {
public:
    static constexpr auto SILENCE_RESET = std::chrono::milliseconds(1000);

    explicit CSimulatedLine(std::vector<DeviceConfig> devices);

    void Receive(std::span<const uint8_t> bytes, Clock::time_point now, uint32_t lineSpeed);
    // The answers due by now, in the order they were scheduled.
    std::vector<uint8_t> TakeDue(Clock::time_point now);
    // When the next answer is due; Clock::time_point::max() when none is waiting.
    Clock::time_point NextDue() const;

    const std::vector<ReceivedProgram>& Programs() const { return m_programs; }
    const std::vector<uint8_t>& Heard() const { return m_heard; }
    // Time from an answer leaving during a transfer to the first byte of the next frame.
    const std::vector<Clock::duration>& Turnarounds() const { return m_turnarounds; }

private:
    // An answer waiting for its time.
    struct Pending {
        Clock::time_point when;
        uint64_t nSequence = 0;
        std::vector<uint8_t> bytes;
    };

    void TakeFramedBytes(Clock::time_point now);
    void HandleMessage(uint8_t destination, std::span<const uint8_t> payload, Clock::time_point now);
    void StartTransfer(size_t device, std::string name, Clock::time_point now);
    void TakeBlockBytes(Clock::time_point now, uint32_t lineSpeed);
    void HandleBlock(std::span<const uint8_t> data, Clock::time_point now, uint32_t lineSpeed);
    void HandleClosing(Clock::time_point now);
    void EndTransfer();
    void Schedule(Clock::time_point when, std::vector<uint8_t> bytes);
    void SendFramed(const DeviceConfig& device, Clock::time_point when, std::vector<uint8_t> payload);
    void SendStatus(Clock::time_point when, uint8_t code);
    Clock::time_point AnswerTime(const DeviceConfig& device, Clock::time_point now) const;

    std::vector<DeviceConfig> m_devices;
    std::vector<ReceivedProgram> m_programs;
    std::vector<uint8_t> m_heard;
    std::vector<uint8_t> m_buffer;
    std::vector<Pending> m_pending;
    std::vector<Clock::duration> m_turnarounds;
    uint64_t m_nSequence = 0;
    Clock::time_point m_lastHeard;
    Clock::time_point m_lastAnswer = Clock::time_point::min();

    bool m_bInTransfer = false;
    size_t m_nDevice = 0;       // the device that owns the transfer
    uint32_t m_nBlocks = 0;     // block frames received in the transfer
    bool m_bSilenced = false;   // the device stopped answering
};

}  // namespace devsim
