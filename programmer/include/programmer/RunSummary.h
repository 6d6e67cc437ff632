#pragma once
// The outcome of programming one file into several devices, and the texts a script reads:
// the summary table and the list of devices found as JSON.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "programmer/ProtocolEvents.h"

namespace kestova {

// A device that answered a Find.
struct FoundDevice {
    uint8_t nAddress = 0;
    std::string strName;  // UTF-8
};

enum DeviceStatus {
    DEVICE_OK,       // programmed fully
    DEVICE_FAILED,   // the transfer ended any other way
    DEVICE_SKIPPED,  // not tried: the run stopped before it
};

// How programming one device went.
struct DeviceResult {
    uint8_t nAddress = 0;
    std::string strName;    // empty when the device did not answer the Find
    DeviceStatus nStatus = DEVICE_SKIPPED;
    std::string strResult;  // the transfer's ending log line
    uint32_t nBytesSent = 0;  // data bytes that went out in block frames
    double dSeconds = 0;
};

// Only a transfer that ended in OUTCOME_OK with no failed block on the way programmed the
// device fully; an early end took only part of the image.
constexpr bool IsFullSuccess(TransferOutcome outcome, bool blockFailed)
{
    return outcome == OUTCOME_OK && !blockFailed;
}

// The devices of a Find by ascending address, each address once with its first answer.
std::vector<FoundDevice> DevicesByAddress(std::span<const FoundDevice> answers);

// Tab-separated, a header line first:
//   address  name  status  result  bytes  seconds
// status is "ok", "failed" or "skipped"; an unknown name or a missing result is "-";
// tabs and line breaks inside a field become blanks; seconds with two decimals.
std::string FormatSummaryTable(std::span<const DeviceResult> results);

// One JSON array, one object per device: {"address": 5, "name": "Lamp"}.
std::string FormatDevicesJson(std::span<const FoundDevice> devices);

}  // namespace kestova
