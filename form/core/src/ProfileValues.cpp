/*
 * Reads the current form values of a compiled profile's macros, parses a JSON object of new
 * values, and plans the file edits that would write them. ParseValuesJson turns the JSON into a
 * list of changes. PlanValueChanges checks each change against the compile result, groups the
 * accepted ones by defining file in the order first met, and rebuilds each file through
 * RebuildValues. RebuildValues drives the form binding over a ValuesPage in a fixed order:
 * FillForm, then TypeNewValues, then CollectForm, using tags that TagBytes has remapped to byte
 * offsets on disk. A file becomes a FileEdit only when its bytes change.
 */
#include "form/ProfileValues.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"
#include "form/ForbiddenChars.h"
#include "form/FormBinding.h"
#include "form/FormDefinitions.h"

namespace {

// A page whose only elements are text inputs named after the macros to set: the form's
// fill shows the current values in them, then each takes its new value, and the form's
// rebuild writes the ones that changed.
class ValuesPage : public IFormElements {
public:
    // The page holds the requested values by reference, so that map must outlive it; RebuildValues
    // creates both in one scope.
    explicit ValuesPage(const std::map<std::string, std::string>& values) : m_values(values) {}

    // Must run between FillForm and CollectForm. The fill has already put each file's current
    // value into m_current through SetValue, and replacing them here makes the collect read the
    // requested values as the user's edits.
    void TypeNewValues() { m_current = m_values; }

    // Only requested names are found, and each counts as a text input, so a 0 or 1 is written as
    // typed text rather than as a tick; every other definition in the file stays unbound.
    bool FindElement(const std::string& name, std::string& tagName, std::string& inputType) override {
        if (!m_values.contains(name)) {
            return false;
        }
        tagName = "INPUT";
        inputType = "text";
        return true;
    }
    bool GetValue(const std::string& name, std::string& value) override {
        // Before the fill m_current is empty, so every lookup fails.
        const auto found = m_current.find(name);
        if (found == m_current.end()) {
            return false;
        }
        value = found->second;
        return true;
    }
    bool SetValue(const std::string& name, const std::string& value) override {
        // Shown as an editor shows it: a value written with CR LF equals one with LF.
        std::string& shown = m_current[name];
        shown = value;
        std::erase(shown, '\r');
        return true;
    }
    bool GetChecked(const std::string&, bool&) override { return false; }
    bool SetChecked(const std::string&, bool) override { return false; }
    // Every value named on the command line is the user's own.
    bool WasSetByUser(const std::string& name) override { return m_values.contains(name); }

private:
    // The requested values, keyed as the binding names its elements.
    const std::map<std::string, std::string>& m_values;
    // What the page shows now: the file's values after the fill, the requested ones after
    // TypeNewValues.
    std::map<std::string, std::string> m_current;
};

// A file's text as the compile read it and its tags, the tags' offsets moved to
// index the bytes on disk, so that the rebuild keeps every byte it does not replace.
struct FileTags {
    std::string strText;
    TagList tags;
};

// cmpl_EditorText returns the editor text and a table from each text index to its byte offset; the
// tags are found on that text and their start and end are then mapped through the table. The walk
// stops at TAG_END, whose offsets are left as they are.
void TagBytes(std::string_view bytes, FileTags& file) {
    std::vector<int32_t> offsets;
    file.strText = cmpl_EditorText(bytes, offsets);
    cmpl_StringToTags(file.strText, file.tags);
    for (Tag& tag : file.tags) {
        if (tag.nKind == TAG_END) {
            break;
        }
        tag.nStart = offsets[static_cast<size_t>(tag.nStart)];
        tag.nEnd = offsets[static_cast<size_t>(tag.nEnd)];
    }
}

// The binding splices the raw bytes using the remapped tags, so it replaces only the changed
// values and keeps every other byte, including CR LF line ends and bytes the editor text would
// alter.
std::string RebuildValues(std::string_view bytes, const std::map<std::string, std::string>& values) {
    FileTags file;
    TagBytes(bytes, file);
    ValuesPage page(values);
    CFormBinding binding;
    binding.FillForm(bytes, file.tags, page);
    page.TypeNewValues();
    std::string rebuilt;
    // The values were checked before: nothing is left to correct.
    binding.CollectForm(bytes, file.tags, page, false, rebuilt);
    // An LF-only file needs no line-end pass, so the binding's result is returned as is.
    if (bytes.find("\r\n") == std::string_view::npos) {
        return rebuilt;
    }
    // A file with CR LF line ends gets them in new values too, as Save writes the
    // text. Text between values is copied as it was, so a value moves only by what
    // the values before it grew, and ends at the next closing brace.
    std::string out;
    out.reserve(rebuilt.size());
    size_t copied = 0;
    ptrdiff_t moved = 0;
    for (const FormDefinition& definition : FindFormDefinitions(bytes, file.tags)) {
        // Worked case: in "A {1}\r\nB {2}\r\n", A becomes "x\ny". For A, nOpen=2 and moved=0, so
        // open=3. The rebuilt text has its closing brace at 6, and moved becomes 3-1=2. For B,
        // nOpen=9 in the original bytes, so open=9+2+1=12, which is B's value in the rebuilt text.
        const size_t open = static_cast<size_t>(definition.nOpen + moved) + 1;
        // Braces are among the forbidden characters and a value holding one is refused before
        // planning, so the next closing brace ends the value.
        const size_t close = rebuilt.find('}', open);
        out.append(rebuilt, copied, open - copied);
        std::string_view value(rebuilt.data() + open, close - open);
        // An unchanged value is copied byte for byte, so whatever line ends it already had are
        // kept.
        if (value == definition.strRaw) {
            out += value;
        } else {
            for (const char ch : value) {
                out += ch == '\n' ? std::string_view("\r\n") : std::string_view(&ch, 1);
            }
        }
        copied = close;
        moved += static_cast<ptrdiff_t>(close - open) - static_cast<ptrdiff_t>(definition.strRaw.size());
    }
    // Copies the rest of the file from the last closing brace onward.
    out.append(rebuilt, copied);
    return out;
}

// cmpl_ReadFile returns an errno code, 0 on success; a failure becomes a message with the path and
// strerror text.
bool ReadText(const std::string& path, std::string& bytes, std::string& error) {
    if (const int readError = cmpl_ReadFile(path, bytes); readError != 0) {
        error = "cannot read '" + path + "': " + std::strerror(readError);
        return false;
    }
    return true;
}

}  // namespace

// Returns one ProfileValue per compiled macro, in the compile result's order. Each takes its shown
// value from the form definition in its own file when there is one, and otherwise from the macro
// body.
bool ReadProfileValues(const CompileResult& result, std::string_view profileText,
                       const std::string& profilePath, std::vector<ProfileValue>& values,
                       std::string& error) {
    values.clear();
    // Per file: each name's last definition, as the form shows a name defined twice.
    std::map<std::string, std::map<std::string, FormDefinition>> definitions;
    for (const MacroRecord& macro : result.macros) {
        // try_emplace adds a file only at its first macro, so each file is read and scanned once
        // and later macros of that file reuse its map.
        auto [file, added] = definitions.try_emplace(macro.strFile);
        if (added) {
            std::string text;
            // The profile uses the text the caller holds, not the file on disk.
            if (macro.strFile == profilePath) {
                text = profileText;
            } else {
                std::string bytes;
                if (!ReadText(macro.strFile, bytes, error)) {
                    return false;
                }
                // An included file is read from disk and turned into editor text, so it is tagged
                // the same way as the profile text.
                text = cmpl_EditorText(std::move(bytes));
            }
            TagList tags;
            cmpl_StringToTags(text, tags);
            for (FormDefinition& definition : FindFormDefinitions(text, tags)) {
                // Assigning by name lets a later definition overwrite an earlier one.
                file->second[definition.strName] = std::move(definition);
            }
        }
        ProfileValue value{.strName = macro.strName,
                           .strValue = macro.strBody,
                           .strGroup = macro.strGroup,
                           .strDescription = macro.strDescription,
                           .strFile = macro.strFile};
        if (const auto found = file->second.find(macro.strName); found != file->second.end()) {
            value.strValue = found->second.strValue;
            value.bQuoted = found->second.bQuoted;
        }
        values.push_back(std::move(value));
    }
    return true;
}

// Collects the characters a value may not hold. AddRemovedChars contributes the forbidden
// characters and those outside code page 1251. This loop then adds control bytes below 0x20 except
// tab and LF, each once. So in "a\rb" the CR (0x0D) is refused.
std::vector<char32_t> RefusedValueChars(std::string_view utf8) {
    std::vector<char32_t> refused;
    AddRemovedChars(utf8, refused);
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 && ch != '\t' && ch != '\n' &&
            std::find(refused.begin(), refused.end(), char32_t{b}) == refused.end()) {
            refused.push_back(b);
        }
    }
    return refused;
}

// Validates every change first and returns false with one problem line per bad change, so the user
// sees all of them at once. Only if every change passes are the files read and rebuilt; edits then
// holds only files whose bytes differ.
bool PlanValueChanges(const CompileResult& result, const std::string& profilePath,
                      std::string_view profileBytes, const std::vector<ValueChange>& changes,
                      bool allowIncluded, std::vector<FileEdit>& edits, std::vector<std::string>& problems) {
    edits.clear();
    problems.clear();
    // file -> (name as the form names its element -> value), in the order files are met
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> perFile;
    for (const ValueChange& change : changes) {
        // Names are compared in code page 1251, the encoding the compile result uses.
        const std::string name = Utf8ToCp1251(change.strName);
        const MacroRecord* own = nullptr;
        // own ends as the last macro of that name defined in the profile itself. FindMacro may
        // instead find one in an included file.
        for (const MacroRecord& macro : result.macros) {
            if (macro.strName == name && macro.strFile == profilePath) {
                own = &macro;
            }
        }
        const MacroRecord* any = result.macros.FindMacro(name);
        if (any == nullptr) {
            problems.push_back(change.strName + ": not a macro of this profile");
            continue;
        }
        if (own == nullptr && !allowIncluded) {
            problems.push_back(change.strName + ": defined only in the included file '" +
                               Cp1251ToUtf8(cmpl_PathText(any->strFile)) +
                               "' (--in-includes changes it there, for every profile that includes it)");
            continue;
        }
        if (const std::vector<char32_t> refused = RefusedValueChars(change.strValue); !refused.empty()) {
            problems.push_back(change.strName + ": the value holds characters a macro's value cannot: " +
                               NameChars(refused) + " (forbidden: " + std::string(FORBIDDEN_CHARS) +
                               ", characters outside code page 1251, control characters but tab and line feed)");
            continue;
        }
        // A name the profile defines is changed in the profile, even when an included file defines
        // it too.
        const std::string& file = own ? own->strFile : any->strFile;
        // A vector with a linear search keeps files in the order first met; a map would sort them
        // by path.
        auto at = std::find_if(perFile.begin(), perFile.end(), [&](const auto& f) { return f.first == file; });
        if (at == perFile.end()) {
            at = perFile.insert(perFile.end(), {file, {}});
        }
        // The binding's elements are named in UTF-8. A name given twice in the JSON is assigned
        // twice here, so its last value wins.
        at->second[Cp1251ToUtf8(name)] = change.strValue;
    }
    if (!problems.empty()) {
        return false;
    }
    for (const auto& [file, values] : perFile) {
        FileEdit edit;
        edit.strPath = file;
        if (file == profilePath) {
            edit.strOld = profileBytes;
        } else {
            std::string error;
            if (!ReadText(file, edit.strOld, error)) {
                problems.push_back(error);
                // A read failure drops the edits already built, so the caller never gets only part
                // of the plan.
                edits.clear();
                return false;
            }
        }
        edit.strNew = RebuildValues(edit.strOld, values);
        // Values equal to the current ones rebuild the same bytes, and such files are left out.
        if (edit.strNew != edit.strOld) {
            edits.push_back(std::move(edit));
        }
    }
    return true;
}

namespace {

// A cursor over JSON text. Each reading method first skips blanks and advances m_at past what it
// accepts, and Fail reports m_at as the offset of the error.
class JsonReader {
public:
    explicit JsonReader(std::string_view json) : m_json(json) {}

    // Clears changes so a failed parse never leaves a partial list, and returns false so a caller
    // can return its result directly.
    bool Fail(const std::string& what, std::string& error, std::vector<ValueChange>& changes) const {
        changes.clear();
        error = what + " at offset " + std::to_string(m_at);
        return false;
    }
    void SkipBlanks() {
        // strchr also matches the string's terminating NUL, so a NUL byte in the input is excluded
        // by the second test.
        while (m_at < m_json.size() && std::strchr(" \t\r\n", m_json[m_at]) && m_json[m_at] != '\0') {
            ++m_at;
        }
    }
    bool Take(char ch) {
        SkipBlanks();
        if (m_at < m_json.size() && m_json[m_at] == ch) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool AtEnd() {
        SkipBlanks();
        return m_at == m_json.size();
    }
    bool String(std::string& out) {
        if (!Take('"')) {
            return false;
        }
        out.clear();
        while (m_at < m_json.size()) {
            const char ch = m_json[m_at++];
            if (ch == '"') {
                return true;
            }
            // JSON requires control characters inside a string to be escaped, so a raw one fails
            // the string.
            if (static_cast<unsigned char>(ch) < 0x20) {
                return false;
            }
            if (ch != '\\') {
                out += ch;
                continue;
            }
            if (m_at == m_json.size()) {
                return false;
            }
            const char escaped = m_json[m_at++];
            static constexpr std::string_view kFrom = "\"\\/bfnrt";
            static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
            if (const size_t k = kFrom.find(escaped); k != std::string_view::npos) {
                out += kTo[k];
            } else if (escaped == 'u') {
                char32_t c = 0;
                if (!Hex4(c)) {
                    return false;
                }
                if (c >= 0xD800 && c < 0xDC00) {
                    char32_t low = 0;
                    if (m_json.substr(m_at, 2) != "\\u" || (m_at += 2, !Hex4(low)) || low < 0xDC00 || low > 0xDFFF) {
                        return false;
                    }
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                } else if (c >= 0xDC00 && c <= 0xDFFF) {
                    return false;
                }
                AppendUtf8(out, c);
            } else {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    // A number as written: the text a macro gets for it.
    bool Number(std::string& out) {
        // Takes the longest run of sign, digit, dot and exponent characters without checking
        // JSON's number grammar. It only requires the last character to be a digit, so "1e5"
        // passes while "1." and "-" fail.
        SkipBlanks();
        const size_t start = m_at;
        while (m_at < m_json.size() && std::strchr("+-0123456789.eE", m_json[m_at]) && m_json[m_at] != '\0') {
            ++m_at;
        }
        out.assign(m_json.substr(start, m_at - start));
        return !out.empty() && (std::isdigit(static_cast<unsigned char>(out.back())) != 0);
    }
    bool PeekString() {
        SkipBlanks();
        return m_at < m_json.size() && m_json[m_at] == '"';
    }

private:
    // Needs four characters in place and adds them into c, which both callers start at 0: "00e9"
    // gives 0xE9.
    bool Hex4(char32_t& c) {
        if (m_at + 4 > m_json.size()) {
            return false;
        }
        for (int k = 0; k < 4; ++k) {
            const char h = m_json[m_at++];
            const int digit = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                              : (h >= 'a' && h <= 'f')                   ? h - 'a' + 10
                              : (h >= 'A' && h <= 'F')                   ? h - 'A' + 10
                                                                         : -1;
            if (digit < 0) {
                return false;
            }
            c = c * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }

    std::string_view m_json;
    size_t m_at = 0;
};

}  // namespace

// Accepts only one flat object whose keys are strings and whose values are strings or numbers. An
// empty object gives no changes, and any text after the closing brace fails. Keys are kept in
// order, duplicates included.
bool ParseValuesJson(std::string_view json, std::vector<ValueChange>& changes, std::string& error) {
    changes.clear();
    JsonReader reader(json);
    if (!reader.Take('{')) {
        return reader.Fail("a JSON object of NAME: VALUE expected", error, changes);
    }
    if (reader.Take('}')) {
        // Fail returns false, so this yields true only when nothing follows the object.
        return reader.AtEnd() || reader.Fail("text after the object", error, changes);
    }
    do {
        ValueChange change;
        if (!reader.String(change.strName)) {
            return reader.Fail("a name in quotes expected", error, changes);
        }
        if (!reader.Take(':')) {
            return reader.Fail("':' expected", error, changes);
        }
        // A value opening with a quote is read as a string; anything else must be a number, whose
        // text is taken as written.
        const bool ok = reader.PeekString() ? reader.String(change.strValue) : reader.Number(change.strValue);
        if (!ok) {
            return reader.Fail("a string or a number expected for " + change.strName, error, changes);
        }
        changes.push_back(std::move(change));
    } while (reader.Take(','));
    if (!reader.Take('}')) {
        return reader.Fail("',' or '}' expected", error, changes);
    }
    return reader.AtEnd() || reader.Fail("text after the object", error, changes);
}
