/*
 * Simulates one or more devices sharing a serial line with the programmer: Receive takes the
 * programmer's bytes, and each answer is queued with a due time that TakeDue hands back once the
 * clock reaches it. Outside a transfer the bytes are scanned for checksummed frames and routed by
 * destination address to the configured devices. A start message addressed to a device switches to
 * block mode, where count-prefixed blocks are checked and appended to the latest ReceivedProgram
 * until a zero count closes it. Each DeviceConfig's fault setting bends that path by corrupting,
 * delaying or withholding answers. m_bInTransfer, m_buffer and m_bSilenced are shared by both
 * modes and reset together by EndTransfer.
 */
#include "devsim/SimulatedLine.h"

#include <algorithm>

#include "programmer/Frame.h"

namespace devsim {

using namespace kestova;

namespace {

// Gap between an answer and the extra answers a FAULT_STRAY_NEXT device sends after it.
constexpr auto STRAY_ANSWER_DELAY = std::chrono::milliseconds(5);
// Status code that a FAULT_ODD_STATUS device sends for the first block; it goes out through
// SendStatus like the named codes.
constexpr uint8_t ODD_STATUS = 7;
// Bytes sent ahead of the real frame by a FAULT_PARTIAL_FRAME device: the length byte at index 6
// is 0xFF while only four payload bytes follow.
constexpr uint8_t PARTIAL_FRAME[] = {0x02, 0x5A, 0x72, 0x02, PROGRAMMER_ADDRESS, 0x01, 0xFF,
                                     MSG_TEXT, 'c', 'u', 't'};

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// The name's bytes, one zero byte, then the received data; name "ab" with data {9} gives 'a', 'b',
// 0, 9.
std::vector<uint8_t> ReceivedProgram::Image() const
{
    std::vector<uint8_t> image(strName.begin(), strName.end());
    image.push_back(0);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

CSimulatedLine::CSimulatedLine(std::vector<DeviceConfig> devices) : m_devices(std::move(devices)) {}

void CSimulatedLine::Receive(std::span<const uint8_t> bytes, Clock::time_point now,
                             uint32_t lineSpeed)
{
    // Empty input returns before m_lastHeard changes, so it neither resets the silence timer nor
    // records a turnaround.
    if (bytes.empty())
        return;
    // A second of silence ends an unfinished frame or transfer.
    if (now - m_lastHeard > SILENCE_RESET) {
        m_buffer.clear();
        if (m_bInTransfer)
            EndTransfer();
    }
    // Once an answer has been delivered during a transfer, the first bytes of the next block
    // (buffer still empty) record how long the programmer took to reply, counted from the TakeDue
    // that delivered it; the marker is reset so each answer counts once.
    if (m_bInTransfer && m_buffer.empty() && m_lastAnswer != Clock::time_point::min()) {
        m_turnarounds.push_back(now - m_lastAnswer);
        m_lastAnswer = Clock::time_point::min();
    }
    m_lastHeard = now;
    // m_heard keeps every byte received, while m_buffer is consumed and cleared.
    m_heard.insert(m_heard.end(), bytes.begin(), bytes.end());
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    if (m_bInTransfer)
        TakeBlockBytes(now, lineSpeed);
    else
        TakeFramedBytes(now);
}

void CSimulatedLine::TakeFramedBytes(Clock::time_point now)
{
    for (;;) {
        // Drop what cannot begin a preamble.
        size_t keep = 0;
        // Finds the first offset whose remaining bytes match the preamble as far as they reach, so
        // a preamble cut off at the buffer's end is kept for the next call; if nothing matches,
        // the whole buffer is dropped.
        while (keep < m_buffer.size()) {
            size_t n = std::min(m_buffer.size() - keep, sizeof FRAME_PREAMBLE);
            if (std::equal(m_buffer.begin() + keep, m_buffer.begin() + keep + n, FRAME_PREAMBLE))
                break;
            ++keep;
        }
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + keep);
        if (m_buffer.size() < FRAME_HEADER_SIZE)
            return;
        // The length byte at index 6 sizes the frame; the code waits until all of it has arrived.
        size_t length = m_buffer[6];
        size_t total = length + FRAME_OVERHEAD;
        if (m_buffer.size() < total)
            return;
        // The checksum covers length + 3 bytes from index 4 (destination, source, length byte and
        // payload) and is read little-endian right after the payload.
        uint16_t sum = FrameChecksum({m_buffer.data() + 4, length + 3});
        if (sum != Read16(m_buffer.data() + FRAME_HEADER_SIZE + length)) {
            // Only one byte is dropped, so a real preamble inside the rejected bytes is still
            // found on the next pass.
            m_buffer.erase(m_buffer.begin());
            continue;
        }
        std::vector<uint8_t> payload(m_buffer.begin() + FRAME_HEADER_SIZE,
                                     m_buffer.begin() + FRAME_HEADER_SIZE + length);
        uint8_t destination = m_buffer[4];
        uint8_t source = m_buffer[5];
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + total);
        // Only frames from the programmer's address with at least one byte are acted on, because
        // HandleMessage reads payload[0] unchecked.
        if (source == PROGRAMMER_ADDRESS && !payload.empty())
            HandleMessage(destination, payload, now);
        // A start message has switched to block mode and cleared the buffer, so later bytes go to
        // TakeBlockBytes on the next Receive.
        if (m_bInTransfer)
            return;
    }
}

void CSimulatedLine::HandleMessage(uint8_t destination, std::span<const uint8_t> payload,
                                   Clock::time_point now)
{
    // Each device that is not FAULT_SILENT answers a broadcast identify (destination 0) with its
    // own frame; other messages reach only a device whose address matches.
    for (size_t i = 0; i < m_devices.size(); ++i) {
        const DeviceConfig& device = m_devices[i];
        if (device.nFault == FAULT_SILENT)
            continue;
        if (payload[0] == MSG_IDENTIFY && destination == 0) {
            std::vector<uint8_t> answer{MSG_IDENTITY};
            answer.insert(answer.end(), device.strName.begin(), device.strName.end());
            SendFramed(device, AnswerTime(device, now), answer);
            continue;
        }
        if (destination != device.nAddress)
            continue;
        // The text runs from after the type byte to the first zero, or to the payload's end.
        auto zero = std::find(payload.begin() + 1, payload.end(), 0);
        std::string text(payload.begin() + 1, zero);
        if (payload[0] == MSG_TEXT) {
            std::string reply = "got: " + text;
            std::vector<uint8_t> answer{MSG_TEXT};
            answer.insert(answer.end(), reply.begin(), reply.end());
            answer.push_back(0);
            SendFramed(device, AnswerTime(device, now), answer);
        } else if (payload[0] == MSG_START) {
            StartTransfer(i, text, now);
            // Returning stops the loop, so only one device starts a transfer even if several share
            // the address.
            return;
        }
    }
}

void CSimulatedLine::StartTransfer(size_t index, std::string name, Clock::time_point now)
{
    const DeviceConfig& device = m_devices[index];
    Clock::time_point when = AnswerTime(device, now);
    const auto& accepted = device.acceptedNames;
    // An empty accepted list takes any name.
    bool supported = accepted.empty() || std::find(accepted.begin(), accepted.end(), name) != accepted.end();
    if (device.nFault == FAULT_UNSUPPORTED || !supported) {
        SendFramed(device, when, {MSG_UNSUPPORTED});
        return;
    }
    if (device.nFault == FAULT_SHORT_STATUS) {
        // A MSG_STATUS frame with no status byte after it.
        SendFramed(device, when, {MSG_STATUS});
        return;
    }
    uint32_t capacity = device.nCapacity;
    // Block size (16-bit), speed flag and capacity (32-bit), all little-endian: a block size of
    // 996 goes out as 0xE4, 0x03.
    SendFramed(device, when,
               {MSG_START_ACCEPTED, static_cast<uint8_t>(device.nBlockSize & 0xFF),
                static_cast<uint8_t>(device.nBlockSize >> 8), device.nSpeedFlag,
                static_cast<uint8_t>(capacity), static_cast<uint8_t>(capacity >> 8),
                static_cast<uint8_t>(capacity >> 16), static_cast<uint8_t>(capacity >> 24)});
    // Each accepted start adds a record; HandleBlock and HandleClosing write to the last one.
    ReceivedProgram program;
    program.nAddress = device.nAddress;
    program.strName = std::move(name);
    m_programs.push_back(std::move(program));
    m_bInTransfer = true;
    m_nDevice = index;
    m_nBlocks = 0;
    m_bSilenced = false;
    // This also drops any bytes that followed the start frame in the same Receive call.
    m_buffer.clear();
}

void CSimulatedLine::TakeBlockBytes(Clock::time_point now, uint32_t lineSpeed)
{
    const DeviceConfig& device = m_devices[m_nDevice];
    // Each block is a 16-bit little-endian count, that many data bytes and a 16-bit checksum of
    // the data; a count of 3 needs 7 bytes (03 00 d d d lo hi). A zero count is the two-byte
    // closing frame.
    while (m_bInTransfer && m_buffer.size() >= 2) {
        size_t count = Read16(m_buffer.data());
        if (count == 0) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 2);
            HandleClosing(now);
            continue;
        }
        // An oversized count is rejected before its data arrives, and the transfer ends at once.
        if (count > device.nBlockSize) {
            if (!m_bSilenced)
                SendStatus(AnswerTime(device, now), STATUS_ERROR);
            EndTransfer();
            return;
        }
        if (m_buffer.size() < count + 4)
            return;
        std::span<const uint8_t> data(m_buffer.data() + 2, count);
        if (FrameChecksum(data) != Read16(m_buffer.data() + 2 + count)) {
            if (!m_bSilenced)
                SendStatus(AnswerTime(device, now), STATUS_ERROR);
            EndTransfer();
            return;
        }
        HandleBlock(data, now, lineSpeed);
        // A transfer that the block ended has emptied the buffer.
        if (!m_bInTransfer)
            return;
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 2 + count + 2);
    }
}

void CSimulatedLine::HandleBlock(std::span<const uint8_t> data, Clock::time_point now,
                                 uint32_t lineSpeed)
{
    const DeviceConfig& device = m_devices[m_nDevice];
    ReceivedProgram& program = m_programs.back();
    ++m_nBlocks;
    // Blocks are stored even after the device has gone silent, so the record shows everything the
    // programmer went on sending.
    program.data.insert(program.data.end(), data.begin(), data.end());
    program.blockSizes.push_back(static_cast<uint16_t>(data.size()));
    program.blockSpeeds.push_back(lineSpeed);
    if (m_bSilenced)
        return;
    Clock::time_point when = AnswerTime(device, now);
    // With nFaultBlock 2, a FAULT_STOP_AFTER device answers blocks 1 and 2 and then nothing. The
    // other faults act only on block nFaultBlock (block 1 for FAULT_ODD_STATUS) and silence the
    // rest of the transfer.
    if (device.nFault == FAULT_STOP_AFTER && m_nBlocks > device.nFaultBlock) {
        m_bSilenced = true;
    } else if (device.nFault == FAULT_BLOCK_FAILED && m_nBlocks == device.nFaultBlock) {
        SendFramed(device, when, {MSG_BLOCK_FAILED});
        m_bSilenced = true;
    } else if ((device.nFault == FAULT_BLOCK_ERROR || device.nFault == FAULT_EARLY_DONE) &&
               m_nBlocks == device.nFaultBlock) {
        SendStatus(when, device.nFault == FAULT_BLOCK_ERROR ? STATUS_ERROR : STATUS_DONE);
        m_bSilenced = true;
    } else if (device.nFault == FAULT_ODD_STATUS && m_nBlocks == 1) {
        SendStatus(when, ODD_STATUS);
        m_bSilenced = true;
    } else if (program.data.size() > device.nCapacity) {
        SendStatus(when, STATUS_ERROR);
        EndTransfer();
    } else {
        // Status answers are single bare bytes, not frames.
        SendStatus(when, STATUS_NEXT);
    }
}

void CSimulatedLine::HandleClosing(Clock::time_point now)
{
    const DeviceConfig& device = m_devices[m_nDevice];
    m_programs.back().bClosed = true;
    // This uses >= where HandleBlock uses >: with nFaultBlock 2 and two blocks sent, both blocks
    // were answered but the closing frame gets no answer.
    bool silent = m_bSilenced ||
                  (device.nFault == FAULT_STOP_AFTER && m_nBlocks >= device.nFaultBlock);
    // Ending before answering puts the line back into frame mode, so the programmer's next bytes
    // are parsed as frames.
    EndTransfer();
    if (silent)
        return;
    Clock::time_point when = AnswerTime(device, now);
    if (device.nFault == FAULT_CLOSE_ERROR) {
        SendStatus(when, STATUS_ERROR);
        return;
    }
    // VERIFYING goes out first and the final status at least 10 ms later: nVerifyMs 0 with
    // FAULT_VERIFY_ERROR still waits 10 ms.
    if (device.nVerifyMs > 0 || device.nFault == FAULT_VERIFY_ERROR) {
        SendStatus(when, STATUS_VERIFYING);
        if (device.nFault == FAULT_STRAY_NEXT)
            SendStatus(when + STRAY_ANSWER_DELAY, STATUS_NEXT);
        when += std::chrono::milliseconds(std::max<uint32_t>(device.nVerifyMs, 10));
    }
    SendStatus(when, device.nFault == FAULT_VERIFY_ERROR ? STATUS_ERROR : STATUS_DONE);
    // A framed NEXT status and an unsolicited acceptance with block size 16 follow the final
    // status 5 ms later, while no transfer is running.
    if (device.nFault == FAULT_STRAY_NEXT) {
        when += STRAY_ANSWER_DELAY;
        SendFramed(device, when, {MSG_STATUS, STATUS_NEXT});
        SendFramed(device, when, {MSG_START_ACCEPTED, 16, 0, 0, 0, 0, 1, 0});
    }
}

void CSimulatedLine::EndTransfer()
{
    // The program record, m_nDevice and any queued answers are left as they are; a record ended by
    // an error keeps bClosed false.
    m_bInTransfer = false;
    m_bSilenced = false;
    m_buffer.clear();
}

Clock::time_point CSimulatedLine::AnswerTime(const DeviceConfig& device, Clock::time_point now) const
{
    return now + std::chrono::milliseconds(device.nReplyDelayMs);
}

void CSimulatedLine::SendFramed(const DeviceConfig& device, Clock::time_point when,
                                std::vector<uint8_t> payload)
{
    // The frame is addressed to the programmer from the device's address; every framed answer,
    // identity included, passes through the fault cases below.
    std::vector<uint8_t> frame = BuildFrame(payload, PROGRAMMER_ADDRESS, device.nAddress);
    switch (device.nFault) {
    case FAULT_BAD_FRAME: {
        // A copy with its last byte XORed with 0x55 is queued first, and the intact frame follows
        // at the same time.
        std::vector<uint8_t> bad = frame;
        bad.back() ^= 0x55;
        Schedule(when, std::move(bad));
        break;
    }
    case FAULT_STRAY_STX:
        Schedule(when, {FRAME_PREAMBLE[0]});
        break;
    case FAULT_PARTIAL_FRAME:
        Schedule(when, {std::begin(PARTIAL_FRAME), std::end(PARTIAL_FRAME)});
        // The intact frame comes nGapMs after the partial bytes.
        when += std::chrono::milliseconds(device.nGapMs);
        break;
    default:
        break;
    }
    Schedule(when, std::move(frame));
}

void CSimulatedLine::SendStatus(Clock::time_point when, uint8_t code)
{
    Schedule(when, {code});
}

void CSimulatedLine::Schedule(Clock::time_point when, std::vector<uint8_t> bytes)
{
    // The sequence number keeps answers due at the same time in the order they were queued.
    m_pending.push_back({when, m_nSequence++, std::move(bytes)});
}

std::vector<uint8_t> CSimulatedLine::TakeDue(Clock::time_point now)
{
    std::vector<Pending> due;
    // The predicate puts answers still in the future first, so everything from split onward is
    // due, including answers due exactly now.
    auto split = std::stable_partition(m_pending.begin(), m_pending.end(),
                                       [now](const Pending& p) { return p.when > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(m_pending.end()));
    m_pending.erase(split, m_pending.end());
    // Ordered by time, then by sequence, so answers queued out of time order (such as the stray
    // ones) still come out in time order.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.when != b.when ? a.when < b.when : a.nSequence < b.nSequence;
    });
    std::vector<uint8_t> bytes;
    for (const Pending& p : due)
        bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
    // An answer delivered during a transfer starts the turnaround clock that Receive stops.
    if (!bytes.empty() && m_bInTransfer)
        m_lastAnswer = now;
    return bytes;
}

Clock::time_point CSimulatedLine::NextDue() const
{
    // time_point::max() is returned when nothing is pending.
    Clock::time_point next = Clock::time_point::max();
    for (const Pending& p : m_pending)
        next = std::min(next, p.when);
    return next;
}

}  // namespace devsim
