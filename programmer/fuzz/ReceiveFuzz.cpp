// Feeds arbitrary bytes to the frame parser and checks every step against the scan
// rule written out plainly; also runs the device texts through the display conversion.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/DeviceText.h"
#include "programmer/Frame.h"
#include "programmer/FrameParser.h"

namespace {

using namespace kestova;

// The scan as the rule states it, byte by byte, with a full checksum at every attempt.
class ReferenceParser {
public:
    // Holds at most BUFFER_SIZE bytes, dropping the oldest, and rescans the whole window from its
    // start after every byte.
    ParseResult PushByte(uint8_t byte, std::vector<uint8_t>& payload, uint8_t& source)
    {
        if (m_buffer.size() == CFrameParser::BUFFER_SIZE)
            m_buffer.erase(m_buffer.begin());
        m_buffer.push_back(byte);
        int s = 0;
        size_t p = 0, start = 0, n = 0;
        bool complete = false;
        while (p < m_buffer.size() && !complete) {
            uint8_t b = m_buffer[p];
            // States 0 to 3 match the preamble one byte at a time; a byte that does not match
            // resets the state to 0 and is consumed without being tried as a new first byte.
            if (s < 4) {
                s = b == FRAME_PREAMBLE[s] ? s + 1 : 0;
                ++p;
            } else if (s == 4) {
                // start marks the first byte after the preamble; the source follows it, and the
                // length byte is at start + 2.
                start = p;
                s = 5;
                ++p;
            } else if (s == 5) {
                s = 6;
                ++p;
            } else if (s == 6) {
                n = b;
                s = 7;
                ++p;
            } else if (s == 7) {
                // Counts down the payload; the byte after the payload is the checksum's low byte
                // and moves the scan to state 8.
                if (n > 0)
                    --n;
                else
                    s = 8;
                ++p;
            } else {
                size_t length = m_buffer[start + 2];
                uint16_t sum = FrameChecksum({m_buffer.data() + start, length + 3});
                if (sum == (m_buffer[p - 1] | m_buffer[p] << 8)) {
                    complete = true;
                } else {
                    s = 0;
                    // A failed checksum resumes the scan at start + 1.
                    p = start + 1;
                }
            }
        }
        if (complete) {
            source = m_buffer[start + 1];
            payload.assign(m_buffer.begin() + start + 3,
                           m_buffer.begin() + start + 3 + m_buffer[start + 2]);
            m_buffer.clear();
            return PARSE_COMPLETE;
        }
        // State 0 at the end means no preamble is partly matched, so the window empties.
        if (s == 0) {
            m_buffer.clear();
            return PARSE_NOTHING;
        }
        return PARSE_PENDING;
    }

    size_t Count() const { return m_buffer.size(); }

private:
    std::vector<uint8_t> m_buffer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFrameParser parser;
    ReferenceParser reference;
    ReceivedMessage message;
    std::vector<uint8_t> payload;
    uint8_t source = 0;
    for (size_t i = 0; i < size; ++i) {
        ParseResult got = parser.PushByte(data[i], message);
        ParseResult expected = reference.PushByte(data[i], payload, source);
        // Both parsers get the same byte, and their results and retained byte counts must agree
        // after every byte.
        if (got != expected || parser.Count() != reference.Count())
            std::abort();
        // A complete frame must also agree on source and payload, and CFrameParser must store a
        // zero right after the payload.
        if (got == PARSE_COMPLETE &&
            (message.nSource != source || message.nLength != payload.size() ||
             !std::equal(payload.begin(), payload.end(), message.arrPayload.begin()) ||
             message.arrPayload[message.nLength] != 0))
            std::abort();
    }
    // The whole input, read as device text, must convert without any byte below 0x20 or 0x7F.
    std::string text = DeviceTextToDisplay({reinterpret_cast<const char*>(data), size});
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
    }
    return 0;
}
