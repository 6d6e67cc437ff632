#pragma once
// The code buffer as code generation writes it.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "compiler/Compile.h"

// Appends to the shared code buffer and patches little-endian numbers into its
// operand slots.
class CodeImage {
public:
    explicit CodeImage(CodeBuffer& code) : m_code(code) {}

    size_t Size() const { return m_code.size(); }

    // True when n more bytes keep the image within its bound.
    bool Fits(size_t n) const { return m_code.size() + n <= CMPL_MAX_CODE_BYTES; }

    void Append(std::initializer_list<uint8_t> bytes) {
        for (const uint8_t b : bytes) {
            m_code.push_back(b);
        }
    }
    void Append(std::string_view bytes) { m_code.insert(m_code.end(), bytes.begin(), bytes.end()); }
    void AppendZeros(size_t n) { m_code.resize(m_code.size() + n, 0); }

    void AppendLittleEndian(uint64_t value, unsigned width) {
        for (unsigned b = 0; b < width; ++b) {
            m_code.push_back(static_cast<uint8_t>(value >> (8 * b)));
        }
    }

    // Replaces the whole image by n zero bytes.
    void Reset(size_t n) { m_code.assign(n, 0); }

    // Writes value little-endian in width bytes at offset, growing the buffer if needed.
    void Patch(size_t offset, uint64_t value, unsigned width) {
        if (width == 0) {
            return;
        }
        if (offset + width > m_code.size()) {
            m_code.resize(offset + width, 0);
        }
        for (unsigned b = 0; b < width; ++b) {
            m_code[offset + b] = static_cast<uint8_t>(value >> (8 * b));
        }
    }

    uint64_t Read(size_t offset, unsigned width) const {
        uint64_t value = 0;
        for (unsigned b = 0; b < width && offset + b < m_code.size(); ++b) {
            value |= uint64_t{m_code[offset + b]} << (8 * b);
        }
        return value;
    }

private:
    CodeBuffer& m_code;
};
