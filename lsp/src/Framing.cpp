/*
 * Splits an input byte stream into messages framed by a header block with Content-Length, and
 * frames outgoing bodies the same way. Feed appends bytes to a buffer whose consumed prefix ends
 * at m_nUsed. Next reads a header and remembers the body length, then returns the body once it has
 * fully arrived. A bad or oversized header or message gives READ_ERROR with a problem text after
 * its bytes are skipped, so the following message can still be read.
 */
#include "lsp/Framing.h"

#include <algorithm>
#include <cctype>

namespace lsp {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips a trailing '\r' as well, so CRLF and bare LF header lines parse alike.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The end of the header block that starts at from (the offset past its blank line), or npos.
size_t HeaderEnd(std::string_view data, size_t from) {
    // A line that is empty or only '\r' ends the block; npos while that line has not yet arrived.
    size_t line = from;
    for (;;) {
        const size_t newline = data.find('\n', line);
        if (newline == std::string_view::npos) {
            return std::string_view::npos;
        }
        const std::string_view content = data.substr(line, newline - line);
        if (content.empty() || content == "\r") {
            return newline + 1;
        }
        line = newline + 1;
    }
}

}  // namespace

void MessageReader::Feed(std::string_view bytes) {
    // Bytes still owed to an oversized message are dropped on arrival, never buffered.
    if (m_nSkip > 0) {
        const size_t dropped = std::min(m_nSkip, bytes.size());
        m_nSkip -= dropped;
        bytes.remove_prefix(dropped);
    }
    // The consumed prefix is erased only once it is at least half the buffer, keeping erasing
    // linear overall: 60 used of 100 bytes are erased, 40 of 100 are kept.
    if (m_nUsed > 0 && m_nUsed * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_nUsed);
        m_nUsed = 0;
    }
    m_buffer.append(bytes);
}

MessageReader::Result MessageReader::ReadHeader(std::string& problem) {
    const std::string_view data(m_buffer);
    if (m_bSkipHeader) {
        // Drop up to the blank line that ends the oversized header, keeping a
        // little in case the blank line is split between two pieces.
        const size_t end = data.find("\r\n\r\n", m_nUsed);
        if (end == std::string_view::npos) {
            // The last three bytes stay unconsumed so a "\r\n\r\n" split across two Feed calls is
            // still found.
            m_nUsed = std::max(m_nUsed, data.size() > 3 ? data.size() - 3 : m_nUsed);
            return READ_NONE;
        }
        m_nUsed = end + 4;
        m_bSkipHeader = false;
    }
    // Blank lines between messages are tolerated.
    while (m_nUsed < data.size() && (data[m_nUsed] == '\r' || data[m_nUsed] == '\n')) {
        ++m_nUsed;
    }
    const size_t end = HeaderEnd(data, m_nUsed);
    if (end == std::string_view::npos) {
        // Without a complete block, more than LSP_MAX_HEADER_BYTES pending enters skip mode and
        // reports once; later calls discard up to the blank line.
        if (data.size() - m_nUsed > LSP_MAX_HEADER_BYTES) {
            m_bSkipHeader = true;
            m_nUsed = data.size() - 3;
            problem = "header too long";
            return READ_ERROR;
        }
        return READ_NONE;
    }
    if (end - m_nUsed > LSP_MAX_HEADER_BYTES) {
        m_nUsed = end;
        problem = "header too long";
        return READ_ERROR;
    }
    bool haveLength = false;
    bool badLength = false;
    size_t length = 0;
    size_t line = m_nUsed;
    while (line < end) {
        const size_t newline = data.find('\n', line);
        const std::string_view content = Trim(data.substr(line, newline - line));
        line = newline + 1;
        if (content.empty()) {
            break;
        }
        const size_t colon = content.find(':');
        // A line without a colon makes the header malformed even with a valid length; other header
        // names are ignored.
        if (colon == std::string_view::npos) {
            badLength = true;
            continue;
        }
        if (!EqualsNoCase(Trim(content.substr(0, colon)), "Content-Length")) {
            continue;
        }
        const std::string_view value = Trim(content.substr(colon + 1));
        // Only plain digits, at most twelve, make a length; a later Content-Length line overrides
        // an earlier one.
        haveLength = !value.empty() && value.size() <= 12 &&
                     std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        length = 0;
        if (haveLength) {
            for (const char c : value) {
                length = length * 10 + static_cast<size_t>(c - '0');
            }
        }
    }
    // The header is consumed even when it is rejected.
    m_nUsed = end;
    if (!haveLength || badLength) {
        problem = haveLength ? "malformed header line" : "missing or invalid Content-Length";
        return READ_ERROR;
    }
    if (length > LSP_MAX_MESSAGE_BYTES) {
        // An oversized body is discarded: the part already held now, the rest through m_nSkip as
        // it arrives.
        const size_t held = std::min(length, m_buffer.size() - m_nUsed);
        m_nUsed += held;
        m_nSkip = length - held;
        problem = "message too large";
        return READ_ERROR;
    }
    // A good header returns READ_NONE with m_bInBody set; Next then reads the body in the same
    // call.
    m_bInBody = true;
    m_nBodyLength = length;
    return READ_NONE;
}

MessageReader::Result MessageReader::Next(std::string& body, std::string& problem) {
    if (!m_bInBody) {
        const Result header = ReadHeader(problem);
        if (header == READ_ERROR || !m_bInBody) {
            return header;
        }
    }
    // Partial body: wait for more bytes without parsing the header again.
    if (m_buffer.size() - m_nUsed < m_nBodyLength) {
        return READ_NONE;
    }
    body.assign(m_buffer, m_nUsed, m_nBodyLength);
    m_nUsed += m_nBodyLength;
    m_bInBody = false;
    return READ_MESSAGE;
}

std::string FrameMessage(std::string_view body) {
    std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    framed += body;
    return framed;
}

}  // namespace lsp
