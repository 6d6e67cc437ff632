// Completion: the macros and references the document sees, and the directives.

#include <set>

#include "FeatureSupport.h"
#include "compiler/Cp1251.h"
#include "lsp/Markdown.h"

namespace lsp {

namespace {

// Kind numbers the client reads from each item's kind field; only these three are sent.
enum CompletionKind {
    COMPLETION_KEYWORD = 14,
    COMPLETION_REFERENCE = 18,
    COMPLETION_CONSTANT = 21,
};

struct DirectiveItem {
    const char* label;
    const char* detail;
};

constexpr DirectiveItem kDirectives[] = {
    {"#F", "подключение файла: #F \"имя файла\""},
    {"#S", "начало события: #S номер"},
    {"#I", "условие: #I … #e … #i"},
    {"#e", "иначе: вторая ветвь условия"},
    {"#i", "конец условия"},
    {"#M", "пара чисел: #M a b"},
    {"#.", "код 0xFF"},
    {"##A", "ширина адреса в байтах: ##A 0–4"},
    {"##G", "группа макросов: ##G \"имя группы\""},
    {"##L", "длина: ##L 0–1048576"},
    {"##M", "ширина операнда #M в байтах: ##M 0–4"},
    {"##N", "##N 0–4"},
    {"##T", "название профиля: ##T \"название\""},
    {"##V", "число событий: ##V 0–65536"},
    {"##m", "множитель #M без единицы: ##m 0–2147483647"},
};

// Used only to find where the typed word starts, scanning bytes of the map's text backwards; the
// listed high bytes count as name characters too.
bool IsNameByte(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b >= 0xC0 ||
           b == 0xA8 || b == 0xB8;
}

// True when offset stands inside a comment or a string, where nothing is completed.
bool InsideText(const TagList& tags, int32_t offset) {
    // The tag covering the byte before the cursor decides: a cursor right after a closed comment
    // or string is outside it, one after an unclosed one is still inside.
    const Tag* tag = offset > 0 ? TagAt(tags, offset - 1) : nullptr;
    if (!tag) {
        return false;
    }
    const std::string_view text = tag->strText;
    switch (tag->nKind) {
    case TAG_LINE_COMMENT:
        return true;
    case TAG_COMMENT:
    case TAG_DOC_COMMENT:
        return offset <= tag->nEnd || text.size() < 4 || !text.ends_with("*/");
    case TAG_STRING:
        // Likewise a lone quote both opens and ends with '"', hence the two-character minimum.
        return offset <= tag->nEnd || text.size() < 2 || text.back() != '"';
    default:
        return false;
    }
}

// Leaves the item object open for the caller's detail and documentation; the edit replaces the
// typed word with the label.
void BeginItem(JsonWriter& out, const std::string& label, int kind, const Range& replaced) {
    out.BeginObject().Key("label").String(label).Key("kind").Integer(kind);
    out.Key("textEdit").BeginObject().Key("range");
    WriteRange(out, replaced);
    out.Key("newText").String(label).EndObject();
}

void WriteDocumentation(JsonWriter& out, const std::string& markdown) {
    out.Key("documentation").BeginObject().Key("kind").String("markdown").Key("value").String(markdown).EndObject();
}

}  // namespace

bool WriteCompletion(Workspace&, Document& document, const JsonValue& params, JsonWriter& out) {
    int32_t offset = 0;
    if (!OffsetOf(document, params, offset)) {
        return false;
    }
    // Inside a comment or string the answer is an empty array, not a failure.
    out.BeginArray();
    if (InsideText(document.check.tags, offset)) {
        out.EndArray();
        return true;
    }
    // The word being typed, which an item replaces.
    const std::string& text = document.map.Text();
    int32_t start = offset;
    while (start > 0 && IsNameByte(static_cast<unsigned char>(text[static_cast<size_t>(start - 1)]))) {
        --start;
    }
    // Leading '#' characters are taken after the name bytes, so a typed "##G" is replaced whole by
    // a directive label.
    while (start > 0 && text[static_cast<size_t>(start - 1)] == '#') {
        --start;
    }
    const Range replaced{document.map.ToPosition(start), document.map.ToPosition(offset)};

    // Names already offered are skipped; macros come first, so a reference sharing a macro's name
    // is not listed again. The views point into document.check, which must stay unchanged while
    // the answer is built.
    std::set<std::string_view> seen;
    for (const MacroRecord& macro : document.check.macros) {
        if (!seen.insert(macro.strName).second) {
            continue;
        }
        // Several macros may share a name; the item shows the one MacroOf picks, never null here
        // since this name is in the list.
        const MacroRecord& used = *MacroOf(document, macro.strName);
        BeginItem(out, Cp1251ToUtf8(used.strName), COMPLETION_CONSTANT, replaced);
        std::string body = Cp1251ToUtf8(used.strBody);
        // Bodies over 80 bytes are cut at 80, trailing continuation bytes dropped, then one byte
        // more, so the last character goes whole even when the cut fell between characters.
        if (body.size() > 80) {
            body.resize(80);
            while (!body.empty() && (static_cast<unsigned char>(body.back()) & 0xC0) == 0x80) {
                body.pop_back();
            }
            if (!body.empty()) {
                body.pop_back();
            }
            body += "…";
        }
        out.Key("detail").String("{" + body + "}");
        if (!used.strDescription.empty()) {
            WriteDocumentation(out, EscapeMarkdown(Cp1251ToUtf8(used.strDescription)));
        }
        out.EndObject();
    }
    for (const ReferenceRecord& reference : document.check.references) {
        if (!seen.insert(reference.strName).second) {
            continue;
        }
        BeginItem(out, Cp1251ToUtf8(reference.strName), COMPLETION_REFERENCE, replaced);
        out.Key("detail").String("ссылка");
        out.EndObject();
    }
    for (const DirectiveItem& directive : kDirectives) {
        const std::string label = directive.label;
        BeginItem(out, label, COMPLETION_KEYWORD, replaced);
        out.Key("detail").String(directive.detail);
        // Only the file and group directives carry extra documentation.
        if (label == "#F") {
            WriteDocumentation(out, FileDirectiveMarkdown());
        } else if (label == "##G") {
            WriteDocumentation(out, GroupDirectiveMarkdown());
        }
        out.EndObject();
    }
    out.EndArray();
    return true;
}

}  // namespace lsp
