#pragma once
// The code buffer as code generation writes it.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "compiler/Compile.h"

// Appends to the shared code buffer and patches little-endian numbers into its
// operand slots. The buffer is kept a little longer than the image, its tail all
// zeros, so that an append is a copy of a few bytes; it is cut to the image when
// the writer is done.
class CodeImage {
public:
    explicit CodeImage(CodeBuffer& code) : m_code(code), m_nSize(code.size()) {}
    ~CodeImage() { m_code.resize(m_nSize); }
    CodeImage(const CodeImage&) = delete;
    CodeImage& operator=(const CodeImage&) = delete;

    size_t Size() const { return m_nSize; }

    // True when n more bytes keep the image within its bound.
    bool Fits(size_t n) const { return m_nSize + n <= CMPL_MAX_CODE_BYTES; }

    void Append(std::initializer_list<uint8_t> bytes) { Append(bytes.begin(), bytes.size()); }
    void Append(std::string_view bytes) {
        Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    void Append(const uint8_t* bytes, size_t n) {
        Room(n);
        if (n != 0) {
            std::memcpy(m_code.data() + m_nSize, bytes, n);
        }
        m_nSize += n;
    }
    // The first n bytes of packed, least significant first: up to 8 bytes, all
    // zeros past the n-th, so that the tail stays zeros when all 8 are written.
    void AppendPacked(uint64_t packed, size_t n) {
        uint8_t bytes[sizeof packed];
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, &packed, sizeof packed);
        } else {
            for (size_t b = 0; b < sizeof packed; ++b) {
                bytes[b] = static_cast<uint8_t>(packed >> (8 * b));
            }
        }
        Room(sizeof bytes);
        std::memcpy(m_code.data() + m_nSize, bytes, sizeof bytes);
        m_nSize += n;
    }
    void AppendZeros(size_t n) {
        Room(n);
        m_nSize += n;
    }

    void AppendLittleEndian(uint64_t value, unsigned width) {
        uint8_t bytes[8];
        for (unsigned b = 0; b < width && b < 8; ++b) {
            bytes[b] = static_cast<uint8_t>(value >> (8 * b));
        }
        Append(bytes, std::min(width, 8u));
    }

    // Replaces the whole image by n zero bytes.
    void Reset(size_t n) {
        m_code.assign(n, 0);
        m_nSize = n;
    }

    // Writes value little-endian in width bytes at offset, growing the image with
    // zeros if needed.
    void Patch(size_t offset, uint64_t value, unsigned width) {
        if (width == 0) {
            return;
        }
        if (offset + width > m_nSize) {
            AppendZeros(offset + width - m_nSize);
        }
        for (unsigned b = 0; b < width; ++b) {
            m_code[offset + b] = static_cast<uint8_t>(value >> (8 * b));
        }
    }

    uint64_t Read(size_t offset, unsigned width) const {
        uint64_t value = 0;
        for (unsigned b = 0; b < width && offset + b < m_nSize; ++b) {
            value |= uint64_t{m_code[offset + b]} << (8 * b);
        }
        return value;
    }

private:
    // The buffer holds at least n bytes past the image, all zeros.
    void Room(size_t n) {
        if (m_code.size() - m_nSize < n) {
            // A tail that grows with the image, so that a big one is rarely resized
            // and a small one hardly zeroed.
            m_code.resize(std::max(m_nSize + n, m_code.size() + kTail + m_code.size() / 4));
        }
    }

    static constexpr size_t kTail = 64;

    CodeBuffer& m_code;
    size_t m_nSize;  // the image: the buffer's first m_nSize bytes
};
