#pragma once
// What one simulated device is: its identity, its transfer parameters and its fault.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// The one way a simulated device misbehaves, if any.
enum FaultMode {
    FAULT_NONE,
    FAULT_SILENT,          // never answers
    FAULT_STOP_AFTER,      // answers K block frames, then nothing
    FAULT_VERIFY_ERROR,    // verification ends in STATUS_ERROR
    FAULT_CLOSE_ERROR,     // answers the closing frame with STATUS_ERROR
    FAULT_UNSUPPORTED,     // answers every start with MSG_UNSUPPORTED
    FAULT_BLOCK_FAILED,    // answers block K with a framed MSG_BLOCK_FAILED, then nothing
    FAULT_BAD_FRAME,       // sends a copy with a wrong checksum before each framed reply
    FAULT_STRAY_STX,       // sends a lone 0x02 before each framed reply
    FAULT_PARTIAL_FRAME,   // sends the start of a long frame, a gap, then each framed reply
    FAULT_ODD_STATUS,      // answers the first block frame with status 7
    FAULT_STRAY_NEXT,      // adds STATUS_NEXT after STATUS_VERIFYING and stray answers after STATUS_DONE
    FAULT_SHORT_STATUS,    // answers a start with a framed MSG_STATUS that has no code
    FAULT_BLOCK_ERROR,     // answers block K with STATUS_ERROR
    FAULT_EARLY_DONE,      // answers block K with STATUS_DONE
};

// One simulated device.
struct DeviceConfig {
    uint8_t nAddress = 1;
    std::string strName = "Device";        // sent as is (code page 1251)
    uint16_t nBlockSize = 128;
    uint8_t nSpeedFlag = 2;                // 2: the transfer runs at 115200
    uint32_t nCapacity = 16 * 1024 * 1024;
    uint32_t nVerifyMs = 0;                // 0: STATUS_DONE straight after the closing frame
    std::vector<std::string> acceptedNames;  // empty: every program name
    FaultMode nFault = FAULT_NONE;
    uint32_t nFaultBlock = 0;              // K of FAULT_STOP_AFTER, FAULT_BLOCK_FAILED and the like
    uint32_t nReplyDelayMs = 0;            // before every answer
    uint32_t nGapMs = 1100;                // FAULT_PARTIAL_FRAME: silence after the partial frame
};

// Reads "address=5,name=Lamp,block=128,speed=2,capacity=65536,verify=100,
// accept=main/psnd,fault=stop-after:3,delay=0,gap=1100"; every key may be left out.
bool ParseDeviceSettings(std::string_view settings, DeviceConfig& config, std::string& error);

}  // namespace devsim
