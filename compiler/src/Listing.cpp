/*
 * Turns a compiled file into a readable listing: its title up to the first zero byte, then the
 * event table, then one line per byte code with its offset, up to eight hex bytes and its meaning.
 * cmpl_LayoutOf copies the event count, table size and operand widths from CompileSettings into
 * the CompiledLayout that drives the decoding. Decoding stops at the first item cut off by the end
 * of the file. That item is marked "**" in the listing and returned as a ListingProblem with its
 * offset in the whole file. An unknown byte code is listed and decoding goes on.
 */
#include "compiler/Listing.h"

#include <algorithm>
#include <cstdio>

#include "compiler/Cp1251.h"

namespace {

// Reads the bytes of a file front to back; every read is checked against its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    // Returns 0 at or past the end, so callers can test at+1 or at+n without a separate bounds
    // check.
    size_t Left(size_t at) const { return at < m_bytes.size() ? m_bytes.size() - at : 0; }
    uint8_t Byte(size_t at) const { return static_cast<uint8_t>(m_bytes[at]); }
    // A little-endian number of width bytes at at; the caller has checked Left.
    uint64_t Number(size_t at, uint32_t width) const {
        // Example: bytes 34 12 with width 2 give 0x1234; width 0 gives 0.
        uint64_t value = 0;
        for (uint32_t k = width; k > 0; --k) {
            value = (value << 8) | Byte(at + k - 1);
        }
        return value;
    }

private:
    std::string_view m_bytes;
};

void Appendf(std::string& out, const char* format, auto... args) {
    // A line longer than 127 characters is cut to fit the buffer.
    char line[128];
    const int n = std::snprintf(line, sizeof line, format, args...);
    out.append(line, static_cast<size_t>(std::min(n, static_cast<int>(sizeof line) - 1)));
}

// "44 12 00": at most eight bytes shown, then "...".
std::string HexBytes(std::string_view bytes) {
    std::string hex;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i) {
        Appendf(hex, i == 0 ? "%02x" : " %02x", static_cast<unsigned>(static_cast<uint8_t>(bytes[i])));
    }
    if (bytes.size() > 8) {
        hex += " ...";
    }
    return hex;
}

// A code offset as the listing shows it, noting one outside the image.
std::string Target(uint64_t offset, size_t codeSize) {
    std::string text;
    Appendf(text, "%04llx", static_cast<unsigned long long>(offset));
    if (offset > codeSize) {
        text += " (past the end of the code)";
    }
    return text;
}

// Indexed by byte codes 1 to 13; slot 0 is never read, since only those codes look here.
constexpr const char* kOperators[14] = {nullptr, "+", "-", "&", "|", "~", "^", "*", "/", ">", "<", "?", "(", ")"};

// A string literal's characters as UTF-8 in quotes.
std::string Quoted(std::string_view cp1251) {
    return "\"" + Cp1251ToUtf8(cp1251) + "\"";
}

}  // namespace

CompiledLayout cmpl_LayoutOf(const CompileSettings& settings) {
    CompiledLayout layout;
    layout.nEventCount = static_cast<uint32_t>(settings.nEventCount);
    layout.nAddrWidth = settings.nAddrWidth;
    layout.nPairWidth = static_cast<uint32_t>(settings.nPairWidth);
    layout.nPairBase = static_cast<uint32_t>(settings.nPairBase);
    layout.nTableBytes = static_cast<uint32_t>(settings.nEventTableSize);
    return layout;
}

namespace {

ListingProblem ListCompiled(std::string_view file, const CompiledLayout& layout, std::string& listing,
                            const std::function<void(std::string&)>& flush) {
    // Without a zero byte the whole file is shown as the title, and the problem is placed at the
    // file's end.
    const size_t titleEnd = file.find('\0');
    if (titleEnd == std::string_view::npos) {
        listing += "title " + Quoted(file) + " (no zero byte after it)\n";
        return {"the file ends inside its title", file.size()};
    }
    listing += "title " + Quoted(file.substr(0, titleEnd)) + "\n";
    const size_t start = titleEnd + 1;
    const std::string_view code = file.substr(start);
    const Reader reader(code);
    // Both widths are clamped to 8, as Number builds at most 64 bits.
    const uint32_t width = std::min<uint32_t>(layout.nAddrWidth, 8);
    const uint32_t pairWidth = std::min<uint32_t>(layout.nPairWidth, 8);
    Appendf(listing, "code image: %zu bytes from file offset %zu; offsets of %u bytes, #M operand of %u bytes\n",
            code.size(), start, width, pairWidth);

    const ListingProblem none;
    // at counts from the start of the code; adding start turns it into an offset in the whole
    // file.
    const auto problem = [&](std::string text, size_t at) {
        Appendf(listing, "%04zx  ", at);
        listing += "** " + text + "\n";
        return ListingProblem{std::move(text), start + at};
    };

    // The event table.
    size_t at = 0;
    if (layout.nEventCount > 0) {
        Appendf(listing, "events: %u slots\n", layout.nEventCount);
        for (uint32_t slot = 0; slot < layout.nEventCount; ++slot) {
            // Slot k is read at k*width: with 2-byte offsets, slot 3 is at 6.
            at = static_cast<size_t>(slot) * width;
            if (reader.Left(at) < width) {
                return problem("the file ends inside the event table (slot " + std::to_string(slot) + ")", at);
            }
            const uint64_t offset = reader.Number(at, width);
            if (offset == 0) {
                Appendf(listing, "  %5u  empty\n", slot);
            } else {
                Appendf(listing, "  %5u  ", slot);
                listing += Target(offset, code.size()) + "\n";
            }
        }
        // Code begins after the larger of the declared table size and the slots: 10 slots of 2
        // bytes with nTableBytes 16 put it at 20.
        at = std::max<size_t>(layout.nTableBytes, static_cast<size_t>(layout.nEventCount) * width);
        if (at > code.size()) {
            return problem("the file ends inside the event table", code.size());
        }
    } else {
        listing += "events: no event table\n";
    }

    listing += "code:\n";
    while (at < code.size()) {
        const uint8_t op = reader.Byte(at);
        size_t size = 1;
        std::string meaning;
        // Sets size to 1+n only when n bytes follow the op byte; otherwise it leaves a message in
        // meaning and returns false.
        const auto operand = [&](uint32_t n, const char* what) {
            if (reader.Left(at + 1) < n) {
                meaning.clear();
                Appendf(meaning, "the file ends inside the operand of %s (%u bytes, %zu left)", what, n,
                        reader.Left(at + 1));
                return false;
            }
            size = 1 + n;
            return true;
        };
        bool cut = false;
        if (op >= 1 && op <= 13) {
            meaning = kOperators[op];
        } else if (op == 0x81 || op == 0x82 || op == 0x84) {
            const uint32_t n = op == 0x81 ? 1 : op == 0x82 ? 2 : 4;
            if (operand(n, "a number")) {
                meaning = std::to_string(reader.Number(at + 1, n));
            } else {
                cut = true;
            }
        } else if (op == 0x80) {
            // Example: 80 41 00 at offset 10 finds the zero at 12, giving size 3 and the string
            // "A".
            const size_t end = code.find('\0', at + 1);
            if (end == std::string_view::npos) {
                meaning = "the file ends inside a string (no zero byte)";
                cut = true;
            } else {
                size = end + 1 - at;
                meaning = "string " + Quoted(code.substr(at + 1, end - at - 1));
            }
        } else if (op == 0x44 || op == 0x42 || op == 0x8A) {
            const char* what = op == 0x44 ? "#I" : op == 0x42 ? "#e" : "a reference";
            if (operand(width, what)) {
                const std::string target = Target(reader.Number(at + 1, width), code.size());
                meaning = op == 0x44   ? "#I if, else at " + target
                          : op == 0x42 ? "#e else, end at " + target
                                       : "reference to " + target;
            } else {
                cut = true;
            }
        } else if (op == 0x40) {
            if (operand(pairWidth, "#M")) {
                const uint64_t value = reader.Number(at + 1, pairWidth);
                // The operand packs two numbers as a*(nPairBase+1)+b: with nPairBase 99, the value
                // 305 is shown as "#M 3 5".
                const uint64_t base = static_cast<uint64_t>(layout.nPairBase) + 1;
                meaning = "#M " + std::to_string(value / base) + " " + std::to_string(value % base);
            } else {
                cut = true;
            }
        } else if (op == 0xFF) {
            meaning = "#. end";
        } else {
            Appendf(meaning, "unknown byte code %02x", static_cast<unsigned>(op));
        }
        if (cut) {
            // A cut item shows the bytes left, up to eight, as its size was never set.
            Appendf(listing, "%04zx  %-24s  ", at, HexBytes(code.substr(at)).c_str());
            listing += "** " + meaning + "\n";
            return {meaning, start + at};
        }
        Appendf(listing, "%04zx  %-24s  ", at, HexBytes(code.substr(at, size)).c_str());
        listing += meaning;
        listing += '\n';
        at += size;
        // Past 64 KiB the listing is handed to flush and cleared, so a long listing is never held
        // whole.
        if (flush && listing.size() > 65536) {
            flush(listing);
            listing.clear();
        }
    }
    Appendf(listing, "%04zx  end of the code\n", code.size());
    return none;
}

}  // namespace

ListingProblem cmpl_ListCompiled(std::string_view file, const CompiledLayout& layout, std::string& listing,
                                 const std::function<void(std::string&)>& flush) {
    // The final flush also sends what was listed before a problem.
    ListingProblem problem = ListCompiled(file, layout, listing, flush);
    if (flush) {
        flush(listing);
        listing.clear();
    }
    return problem;
}
