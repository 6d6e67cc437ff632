/*
 * Builds outgoing frames: BuildFrame wraps a payload in the preamble, destination, source, length
 * and a two-byte little-endian checksum, and BuildBlockFrame writes a block as a little-endian
 * 16-bit length, the data and its checksum.
 */
#include "programmer/Frame.h"

#include <algorithm>

namespace kestova {

uint16_t FrameChecksum(std::span<const uint8_t> bytes)
{
    uint16_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint16_t>(sum + b * 256 + (255 - b));
    return sum;
}

std::vector<uint8_t> BuildFrame(std::span<const uint8_t> payload, uint8_t destination,
                                uint8_t source)
{
    if (payload.size() > MAX_PAYLOAD)
        return {};
    std::vector<uint8_t> frame(std::begin(FRAME_PREAMBLE), std::end(FRAME_PREAMBLE));
    frame.reserve(payload.size() + FRAME_OVERHEAD);
    frame.push_back(destination);
    frame.push_back(source);
    frame.push_back(static_cast<uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The checksum covers destination, source, length and payload, not the preamble.
    uint16_t sum = FrameChecksum(std::span(frame).subspan(sizeof FRAME_PREAMBLE));
    frame.push_back(static_cast<uint8_t>(sum & 0xFF));
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    return frame;
}

size_t BuildBlockFrame(std::span<const uint8_t> data, std::span<uint8_t> out)
{
    size_t n = data.size();
    out[0] = static_cast<uint8_t>(n & 0xFF);
    out[1] = static_cast<uint8_t>(n >> 8);
    std::copy(data.begin(), data.end(), out.begin() + 2);
    uint16_t sum = FrameChecksum(data);
    out[n + 2] = static_cast<uint8_t>(sum & 0xFF);
    out[n + 3] = static_cast<uint8_t>(sum >> 8);
    return n + 4;
}

}  // namespace kestova
