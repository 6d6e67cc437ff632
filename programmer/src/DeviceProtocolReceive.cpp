#include "programmer/DeviceProtocol.h"

#include <cstring>

#include "programmer/DeviceText.h"

namespace kestova {
namespace {

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Read32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The zero-ended text at payload offset 1, made fit for display.
std::string PayloadText(const ReceivedMessage& message)
{
    const auto* text = reinterpret_cast<const char*>(message.arrPayload.data() + 1);
    return DeviceTextToDisplay({text, strnlen(text, message.nLength - 1)});
}

}  // namespace

// A frame that a byte calls for is written before the next byte is taken, with the lock
// released while it goes out.
void CDeviceProtocol::OnBytesReceived(const std::string&, const uint8_t* bytes, size_t count)
{
    std::unique_lock lock(m_lock);
    for (size_t i = 0; i < count; ++i) {
        ProcessByte(bytes[i]);
        WritePending(lock);
    }
}

void CDeviceProtocol::ProcessByte(uint8_t byte)
{
    if (m_nState == TRANSFER_IDLE) {
        ParseByte(byte);
        return;
    }
    if (m_nEchoCount > 0) {
        --m_nEchoCount;
        return;
    }
    if (m_bFrameInTransfer) {
        ParseByte(byte);
        return;
    }
    if (m_nHeld > 0 || byte == FRAME_PREAMBLE[0]) {
        HoldPreambleByte(byte);
        return;
    }
    DispatchStatus(byte);
}

void CDeviceProtocol::ParseByte(uint8_t byte)
{
    ParseResult result = m_parser.PushByte(byte, m_message);
    if (m_parser.Count() > 0)
        Arm(m_inactivityDeadline, Now() + INACTIVITY_TIME);
    else
        m_inactivityDeadline = NEVER;
    if (result == PARSE_PENDING)
        return;
    m_bFrameInTransfer = false;
    // The line returns every frame the programmer sends; those carry its own address.
    if (result == PARSE_COMPLETE && m_message.nSource != PROGRAMMER_ADDRESS)
        DispatchReply(m_message);
}

// A 0x02 during a transfer is STATUS_DONE unless the rest of the preamble follows it
// within the hold time; then it begins a framed message.
void CDeviceProtocol::HoldPreambleByte(uint8_t byte)
{
    if (m_nHeld > 0 && byte != FRAME_PREAMBLE[m_nHeld]) {
        ReleaseHeldBytes();
        ProcessByte(byte);
        return;
    }
    m_arrHeld[m_nHeld++] = byte;
    if (m_nHeld == 1) {
        Arm(m_holdDeadline, Now() + HoldTime());
        return;
    }
    if (m_nHeld < sizeof FRAME_PREAMBLE)
        return;
    m_nHeld = 0;
    m_holdDeadline = NEVER;
    m_parser.Clear();
    m_bFrameInTransfer = true;
    for (uint8_t b : FRAME_PREAMBLE)
        ParseByte(b);
}

// The held 0x02 is a status byte after all; the bytes held behind it are taken again.
void CDeviceProtocol::ReleaseHeldBytes()
{
    std::array<uint8_t, sizeof FRAME_PREAMBLE> held = m_arrHeld;
    size_t count = m_nHeld;
    m_nHeld = 0;
    m_holdDeadline = NEVER;
    if (count == 0)
        return;
    DispatchStatus(held[0]);
    for (size_t i = 1; i < count; ++i)
        ProcessByte(held[i]);
}

void CDeviceProtocol::DispatchReply(const ReceivedMessage& message)
{
    // A message shorter than its type needs is ignored: its terminator is no data.
    if (message.nLength == 0)
        return;
    const uint8_t* payload = message.arrPayload.data();
    switch (payload[0]) {
    case MSG_IDENTITY:
        m_events.OnDeviceFound(PayloadText(message), message.nSource);
        break;
    case MSG_START_ACCEPTED:
        // Only a start that is still awaited is answered; an ended transfer stays ended.
        if (!m_bActive || m_nState != TRANSFER_IDLE || message.nLength < START_ACCEPTED_SIZE)
            break;
        // Block frames of no data would read as the closing frame.
        if (Read16(payload + 1) == 0) {
            m_events.OnLogLine("Error. The device asked for blocks of 0 bytes.");
            EndTransfer(OUTCOME_BAD_BLOCK_SIZE);
            break;
        }
        m_nBlockSize = Read16(payload + 1);
        if (payload[3] == SPEED_FLAG_FAST)
            SwitchToFastLine();
        if (Read32(payload + 4) < m_nDataSize) {
            m_events.OnLogLine("Error. File very long...");
            EndTransfer(OUTCOME_TOO_LONG);
        } else {
            SendNextBlock();
        }
        break;
    case MSG_BLOCK_FAILED:
        m_events.OnLogLine("Error programming blok");
        Report(OUTCOME_BLOCK_FAILED);
        RestoreSelectedSpeed();
        break;
    case MSG_TRANSFER_END:
        RestoreSelectedSpeed();
        break;
    case MSG_UNSUPPORTED:
        m_events.OnLogLine("Device not supported this program.");
        EndTransfer(OUTCOME_UNSUPPORTED);
        break;
    case MSG_TEXT:
        m_events.OnLogLine("№" + std::to_string(message.nSource) + " > " + PayloadText(message));
        break;
    case MSG_STATUS:
        if (message.nLength >= 2)
            DispatchStatus(payload[1]);
        break;
    default:
        break;
    }
}

// Statuses count only while a transfer runs: a late one changes nothing.
void CDeviceProtocol::DispatchStatus(uint8_t code)
{
    if (!m_bActive)
        return;
    switch (code) {
    case STATUS_NEXT:
        // Only a block frame is answered with STATUS_NEXT.
        if (m_nState != TRANSFER_BLOCK_SENT)
            break;
        m_events.OnProgress(m_nDataSize / m_nProgressUnit, m_nNextOffset / m_nProgressUnit);
        SendNextBlock();
        break;
    case STATUS_DONE: {
        // A device may end a transfer before its closing frame: the log says how far it got,
        // and the outcome is not a full success.
        if (!m_bClosingSent && m_nNextOffset < m_nDataSize) {
            const std::string sent = std::to_string(m_nNextOffset) + " of " + std::to_string(m_nDataSize);
            m_events.OnLogLine("Programming ok. " + sent + " bytes.");
            m_events.OnLogLine("The device ended programming early: " + sent + " bytes were sent.");
            EndTransfer(OUTCOME_ENDED_EARLY);
            break;
        }
        m_events.OnLogLine("Programming ok. " + std::to_string(m_nDataSize) + " bytes.");
        EndTransfer(OUTCOME_OK);
        break;
    }
    case STATUS_VERIFYING:
        m_events.OnLogLine("Please wait. Verify...");
        ReleaseData();
        m_nState = TRANSFER_VERIFYING;
        StartResponseTimer(std::chrono::milliseconds(m_nDataSize / 2) + RESPONSE_TIME);
        break;
    case STATUS_ERROR:
        if (m_nState == TRANSFER_CLOSING_SENT) {
            m_events.OnLogLine("Error programming bloks");
            EndTransfer(OUTCOME_BLOCKS_FAILED);
        } else if (m_nState == TRANSFER_VERIFYING) {
            m_events.OnLogLine("Verify ERROR.");
            EndTransfer(OUTCOME_VERIFY_ERROR);
        } else if (m_nState == TRANSFER_BLOCK_SENT) {
            m_events.OnLogLine("Error programming blok");
            m_events.OnProgress(m_nDataSize / m_nProgressUnit, 0);
            EndTransfer(OUTCOME_ERROR_STATUS);
        } else {
            m_events.OnLogLine("Error. The device refused programming.");
            EndTransfer(OUTCOME_ERROR_STATUS);
        }
        break;
    default:
        break;
    }
}

}  // namespace kestova
