// Semantic tokens: every tag in the class the code editor colours it by.

#include "FeatureSupport.h"
#include "compiler/NameIndex.h"
#include "compiler/TagClass.h"

namespace lsp {

namespace {

// One type per TagClass, in its order; standard types where one fits.
constexpr const char* kTokenTypes[] = {
    "comment", "keyword", "operator", "macro", "label", "variable", "number", "string", "colon", "unknown", nullptr,
};
// One type per TagClass value plus a trailing null, which marks the end for the legend; the assert
// catches a TagClass added without a type.
static_assert(std::size(kTokenTypes) == TAGCLASS_COUNT + 1);

}  // namespace

const char* const* SemanticTokenTypes() {
    return kTokenTypes;
}

bool WriteSemanticTokens(Workspace&, Document& document, JsonWriter& out) {
    const NameIndex<MacroTable> macros(document.check.macros);
    const NameIndex<ReferenceTable> references(document.check.references);
    const TagList& tags = document.check.tags;
    const TextMap& map = document.map;
    std::string data;
    data.reserve(64 * 1024);
    Position previous;
    // Tokens are encoded as five numbers relative to the previous token: on the same line the
    // start is a difference, on a new line it is absolute. Tokens at (2,4), (2,9) and (3,1) give
    // starts 4, 5 and 1, and modifiers are always 0.
    const auto emit = [&](Position start, int32_t length, int type) {
        // Empty pieces, such as a line part of zero width, are skipped and do not move previous.
        if (length <= 0) {
            return;
        }
        const int32_t deltaLine = start.nLine - previous.nLine;
        const int32_t deltaStart = deltaLine == 0 ? start.nCharacter - previous.nCharacter : start.nCharacter;
        if (!data.empty()) {
            data += ',';
        }
        data += std::to_string(deltaLine) + ',' + std::to_string(deltaStart) + ',' + std::to_string(length) + ',' +
                std::to_string(type) + ",0";
        previous = start;
    };
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        const Tag& tag = tags[i];
        const TagClass type =
            ClassifyTag(tag, [&](std::string_view name) { return macros.Find(name) >= 0; },
                        [&](std::string_view name) { return references.Find(name) >= 0; });
        const Position start = map.ToPosition(tag.nStart);
        // Adding one to nEnd gives the position just past the token's last character.
        const Position end = map.ToPosition(tag.nEnd + 1);
        // A token of several lines goes out line by line.
        for (int32_t line = start.nLine; line <= end.nLine; ++line) {
            const int32_t from = line == start.nLine ? start.nCharacter : 0;
            // Every line but the last runs to the end of its line, as given by LineLength.
            const int32_t to = line == end.nLine ? end.nCharacter : map.LineLength(line);
            emit({line, from}, to - from, type);
        }
    }
    out.BeginObject().Key("data").BeginArray().Raw(data).EndArray().EndObject();
    return true;
}

}  // namespace lsp
