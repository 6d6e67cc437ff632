#include "MessagePrinter.h"

#include <algorithm>

#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"

namespace {

// Code page 1251 as the terminal shows it. The unassigned byte 0x98 is printed as
// U+0098, as the editor's clipboard carries it, so that no byte is lost.
std::string ShownText(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    size_t done = 0;
    for (size_t i = text.find('\x98'); i != std::string_view::npos; i = text.find('\x98', done)) {
        out += Cp1251ToUtf8(text.substr(done, i - done));
        AppendUtf8(out, 0x98);
        done = i + 1;
    }
    return out + Cp1251ToUtf8(text.substr(done));
}

// A path as the terminal shows it: Linux paths are usually UTF-8 already; a name
// taken from a profile's #F may hold code page 1251 bytes.
std::string DisplayPath(const std::string& path) {
    return IsValidUtf8(path) ? path : ShownText(path);
}

std::string_view Severity(const std::string& text) {
    if (text.starts_with("Ошибка"_cp1251)) {
        return "error";
    }
    if (text.starts_with("Предупреждение"_cp1251)) {
        return "warning";
    }
    return "note";
}

// Where the lines of a text start. A line ends at LF, CR LF or a lone CR, as the
// editor reads a file; the profile's own text holds LF alone.
std::vector<size_t> LineStarts(const std::string& text) {
    std::vector<size_t> starts{0};
    for (size_t i = text.find_first_of("\r\n"); i != std::string::npos;
         i = text.find_first_of("\r\n", i + 1)) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        starts.push_back(i + 1);
    }
    return starts;
}

}  // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

MessagePrinter::MessagePrinter(std::string profilePath, std::string profileText)
    : m_profilePath(std::move(profilePath)) {
    m_sources.emplace(m_profilePath, Source{std::move(profileText), {}});
}

MessagePrinter::Source* MessagePrinter::SourceOf(const std::string& file) {
    auto it = m_sources.find(file);
    if (it == m_sources.end()) {
        std::string bytes;
        if (cmpl_ReadFile(file, bytes) != 0) {
            return nullptr;
        }
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        it = m_sources.emplace(file, Source{std::move(bytes), {}}).first;
    }
    if (it->second.arrLineStarts.empty()) {
        it->second.arrLineStarts = LineStarts(it->second.strText);
    }
    return &it->second;
}

void MessagePrinter::PrintText(const MessageList& messages, bool verbose, FILE* out) {
    for (const CompilerMessage& message : messages) {
        if (cmpl_IsStageMarker(message) && !verbose) {
            continue;
        }
        const std::string text = ShownText(message.strText);
        const std::string_view severity = Severity(message.strText);
        // Information lines (the separator, file names, the result) carry no position.
        if (message.strFile.empty() || (message.nStart < 0 && severity == "note")) {
            std::fprintf(out, "%s\n", text.c_str());
            continue;
        }
        const std::string file = DisplayPath(message.strFile);
        const Source* source = message.nStart >= 0 ? SourceOf(message.strFile) : nullptr;
        const auto start = static_cast<size_t>(message.nStart);
        if (!source || start > source->strText.size()) {
            std::fprintf(out, "%s: %.*s: %s\n", file.c_str(), static_cast<int>(severity.size()),
                         severity.data(), text.c_str());
            continue;
        }
        const std::vector<size_t>& starts = source->arrLineStarts;
        const size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), start) - starts.begin());
        const size_t column = start - starts[line - 1] + 1;
        std::fprintf(out, "%s:%zu:%zu: %.*s: %s\n", file.c_str(), line, column,
                     static_cast<int>(severity.size()), severity.data(), text.c_str());
    }
}

void MessagePrinter::PrintJson(const MessageList& messages, FILE* out) {
    const uint32_t start = messages.empty() ? 0 : messages.front().dwTime;
    for (const CompilerMessage& message : messages) {
        std::fprintf(out, "{\"text\": %s, \"start\": %d, \"end\": %d, \"file\": %s, \"ms\": %u}\n",
                     JsonString(ShownText(message.strText)).c_str(), message.nStart, message.nEnd,
                     JsonString(DisplayPath(message.strFile)).c_str(), message.dwTime - start);
    }
}
