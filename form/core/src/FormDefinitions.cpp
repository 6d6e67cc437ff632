/*
 * Turns the compiler's tag list into the macro definitions the form binds, in one pass that
 * remembers the last name tag and the last opening brace. A closing brace emits a definition only
 * when both are set, both brace tags really stand at their offsets in text, and they lie after the
 * previous definition. Either way the pending name and brace are reset.
 */
#include "form/FormDefinitions.h"


namespace {

// True when tag stands at its offset in text as the brace ch.
bool IsBraceAt(std::string_view text, const Tag& tag, char ch) {
    // Requires a one-byte tag inside text, so a stale tag list whose offsets point elsewhere is
    // skipped rather than cutting the text.
    return tag.nStart >= 0 && static_cast<size_t>(tag.nStart) < text.size() && tag.nEnd == tag.nStart &&
           text[static_cast<size_t>(tag.nStart)] == ch;
}

}  // namespace

std::vector<FormDefinition> FindFormDefinitions(std::string_view text, const TagList& tags) {
    std::vector<FormDefinition> definitions;
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t name = kNone;
    size_t open = kNone;
    int32_t lastClose = -1;
    for (size_t i = 0; i < tags.size() && tags[i].nKind != TAG_END; ++i) {
        const Tag& tag = tags[i];
        // A name met while a brace is open is ignored, so NAME { OTHER } keeps NAME.
        if (tag.nKind == TAG_NAME && open == kNone) {
            name = i;
        } else if (tag.nKind == TAG_OPEN) {
            // A second opening brace before any close replaces the first: in "N { { }" the inner
            // brace is used.
            open = i;
        } else if (tag.nKind == TAG_CLOSE && open != kNone) {
            const Tag& openTag = tags[open];
            // A brace block with no name before it binds nothing; neither does one
            // whose offsets do not match the text.
            if (name != kNone && IsBraceAt(text, openTag, '{') && IsBraceAt(text, tag, '}') &&
                openTag.nStart > lastClose && tag.nStart > openTag.nStart) {
                FormDefinition definition;
                definition.strName = tags[name].strText;
                definition.nOpen = openTag.nStart;
                definition.nClose = tag.nStart;
                definition.strRaw = text.substr(static_cast<size_t>(openTag.nStart) + 1,
                                                static_cast<size_t>(tag.nStart - openTag.nStart - 1));
                const std::string& raw = definition.strRaw;
                // A raw value of a single '"' is one byte, so it does not count as quoted.
                definition.bQuoted = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
                definition.strValue = definition.bQuoted ? raw.substr(1, raw.size() - 2) : raw;
                lastClose = tag.nStart;
                definitions.push_back(std::move(definition));
            }
            name = kNone;
            open = kNone;
        }
    }
    return definitions;
}
