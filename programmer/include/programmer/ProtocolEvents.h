#pragma once
// What the device protocol reports to the program around it.

#include <cstdint>
#include <string>

namespace kestova {

// How a transfer went; every value but OUTCOME_BLOCK_FAILED ends the transfer.
enum TransferOutcome {
    OUTCOME_OK,               // "Programming ok. %d bytes."
    OUTCOME_ENDED_EARLY,      // "Programming ok. %d of %d bytes.": the device ended before the last block
    OUTCOME_NOT_FOUND,        // "Device not found"
    OUTCOME_NOT_PROGRAMMING,  // "Device not programming"
    OUTCOME_NOT_CLOSED,       // "Device not closed"
    OUTCOME_NOT_VERIFIED,     // "Device not verify"
    OUTCOME_TOO_LONG,         // "Error. File very long..."
    OUTCOME_UNSUPPORTED,      // "Device not supported this program."
    OUTCOME_BLOCK_FAILED,     // "Error programming blok"; the transfer goes on
    OUTCOME_BLOCKS_FAILED,    // "Error programming bloks"
    OUTCOME_VERIFY_ERROR,     // "Verify ERROR."
    OUTCOME_ERROR_STATUS,     // STATUS_ERROR after a block frame ("Error programming blok") or a start
    OUTCOME_REFUSED,          // the image has no usable program name or too much data; nothing was sent
    OUTCOME_BAD_BLOCK_SIZE,   // the device announced block size 0
    OUTCOME_PORT_LOST,        // "Com port lost: ..."
};

constexpr bool IsFinalOutcome(TransferOutcome outcome)
{
    return outcome != OUTCOME_BLOCK_FAILED;
}

// Receives the protocol's reports. They come on the serial reader thread, on the
// protocol's timer thread, or on the thread that called into the protocol, with the
// protocol's lock held: return promptly, never wait for another thread, and never call
// back into the protocol (a window passes them to its own thread with CallAfter).
// Texts are UTF-8.
class CProtocolEvents {
public:
    virtual ~CProtocolEvents() = default;
    virtual void OnLogLine(const std::string& text) = 0;
    virtual void OnDeviceFound(const std::string& name, uint8_t address) = 0;
    // Progress of a transfer; the minimum is always 0.
    virtual void OnProgress(uint32_t maximum, uint32_t position) = 0;
    virtual void OnTransferOutcome(TransferOutcome) {}
};

}  // namespace kestova
