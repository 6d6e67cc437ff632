#pragma once
// The receive buffer and the scan that finds framed messages in it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "programmer/Frame.h"

namespace kestova {

// One framed message as received; the payload is followed by a zero byte.
struct ReceivedMessage {
    uint8_t nDestination = 0;
    uint8_t nSource = 0;
    uint8_t nLength = 0;
    std::array<uint8_t, MAX_PAYLOAD + 1> arrPayload{};
};

enum ParseResult {
    PARSE_NOTHING,   // no message under way; the buffer was emptied
    PARSE_PENDING,   // a message may be under way; the bytes are kept
    PARSE_COMPLETE,  // a message was found; the buffer was emptied
};

// Collects received bytes and scans the whole buffer again after each one. When the
// buffer is full the oldest byte is dropped to make room. The scan steps over a payload
// in one move and takes checksums from running sums, so a byte costs at most one pass
// over the buffer even when false starts fill it.
class CFrameParser {
public:
    static constexpr size_t BUFFER_SIZE = 500;

    ParseResult PushByte(uint8_t byte, ReceivedMessage& message);
    void Clear() { m_nCount = 0; }
    size_t Count() const { return m_nCount; }

private:
    uint16_t RangeChecksum(size_t start, size_t count) const;

    std::array<uint8_t, BUFFER_SIZE> m_arrBuffer{};
    std::array<uint32_t, BUFFER_SIZE + 1> m_arrSums{};  // m_arrSums[i]: sum of the first i bytes
    size_t m_nCount = 0;
};

}  // namespace kestova
