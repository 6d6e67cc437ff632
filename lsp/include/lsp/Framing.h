#pragma once
// The base protocol's framing: a header block with Content-Length, a blank line,
// then that many bytes of JSON.

#include <cstddef>
#include <string>
#include <string_view>

namespace lsp {

// Largest header block and largest message body accepted; what is larger is
// skipped and reported, never held.
inline constexpr size_t LSP_MAX_HEADER_BYTES = 8192;
inline constexpr size_t LSP_MAX_MESSAGE_BYTES = 16u << 20;

// Cuts a byte stream into message bodies. Bytes arrive in pieces of any size.
class MessageReader {
public:
    enum Result {
        READ_NONE,     // no complete message yet
        READ_MESSAGE,  // body holds the next message
        READ_ERROR,    // a broken or oversized message was dropped; problem says why
    };

    void Feed(std::string_view bytes);
    Result Next(std::string& body, std::string& problem);
    // Bytes held, for tests of the bound.
    size_t Buffered() const { return m_buffer.size() - m_nUsed; }

private:
    Result ReadHeader(std::string& problem);

    std::string m_buffer;
    size_t m_nUsed = 0;         // bytes of m_buffer already taken
    bool m_bInBody = false;     // the header was read; m_nBodyLength bytes follow
    size_t m_nBodyLength = 0;
    size_t m_nSkip = 0;         // bytes of an oversized body still to drop
    bool m_bSkipHeader = false; // dropping an oversized header up to its blank line
};

// The framed form of one body.
std::string FrameMessage(std::string_view body);

}  // namespace lsp
