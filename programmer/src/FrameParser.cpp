#include "programmer/FrameParser.h"

#include <algorithm>

namespace kestova {

uint16_t CFrameParser::RangeChecksum(size_t start, size_t count) const
{
    // FrameChecksum in closed form: 255 x (count + sum of the bytes), modulo 65536.
    uint32_t sum = m_arrSums[start + count] - m_arrSums[start];
    return static_cast<uint16_t>(255u * (count + sum));
}

ParseResult CFrameParser::PushByte(uint8_t byte, ReceivedMessage& message)
{
    if (m_nCount == BUFFER_SIZE) {
        std::copy(m_arrBuffer.begin() + 1, m_arrBuffer.end(), m_arrBuffer.begin());
        --m_nCount;
        for (size_t i = 0; i < m_nCount; ++i)
            m_arrSums[i + 1] = m_arrSums[i] + m_arrBuffer[i];
    }
    m_arrBuffer[m_nCount] = byte;
    m_arrSums[m_nCount + 1] = m_arrSums[m_nCount] + byte;
    ++m_nCount;

    // s counts the preamble bytes matched, then walks the header, payload and checksum.
    int s = 0;
    size_t p = 0;
    size_t start = 0;
    bool complete = false;
    while (p < m_nCount && !complete) {
        uint8_t b = m_arrBuffer[p];
        switch (s) {
        case 0: case 1: case 2: case 3:
            // A mismatching byte is not tried again as the first preamble byte.
            s = b == FRAME_PREAMBLE[s] ? s + 1 : 0;
            ++p;
            break;
        case 4:
            start = p;
            s = 5;
            ++p;
            break;
        case 5:
            s = 6;
            ++p;
            break;
        case 6:
            s = 7;
            ++p;
            break;
        case 7:
            // The payload and the checksum's low byte, in one step.
            p += m_arrBuffer[start + 2] + 1;
            s = 8;
            break;
        default: {
            size_t length = m_arrBuffer[start + 2];
            uint16_t got = static_cast<uint16_t>(m_arrBuffer[p - 1] | m_arrBuffer[p] << 8);
            if (RangeChecksum(start, length + 3) == got) {
                complete = true;
            } else {
                s = 0;
                p = start + 1;
            }
            break;
        }
        }
    }

    if (complete) {
        message.nDestination = m_arrBuffer[start];
        message.nSource = m_arrBuffer[start + 1];
        message.nLength = m_arrBuffer[start + 2];
        std::copy_n(m_arrBuffer.begin() + start + 3, message.nLength, message.arrPayload.begin());
        message.arrPayload[message.nLength] = 0;
        m_nCount = 0;
        return PARSE_COMPLETE;
    }
    if (s == 0) {
        m_nCount = 0;
        return PARSE_NOTHING;
    }
    return PARSE_PENDING;
}

}  // namespace kestova
