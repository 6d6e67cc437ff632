/*
 * Validates a file's tag list before code generation and reports the first problem found, in a
 * fixed order of priority. The order is: an unclosed string, then every unknown character, then
 * unpaired or nested braces, then a brace or colon not preceded by a name, then a reference,
 * include or group inside a macro body. MayFail makes one pass that detects whether any of these
 * could fail, and only then do the separate passes run. That way the message reported is the one
 * of highest priority, not the first by position. Every loop relies on the list ending in a
 * TAG_END tag.
 */
#include "TagWalk.h"
#include "Texts.h"
#include "compiler/Messages.h"
#include "compiler/Tags.h"

namespace {

// A string tag counts as closed only when it holds an opening and a closing character and ends in
// a quote, so a lone quote of size 1 is unclosed even though its last character is a quote.
bool IsClosedString(const Tag& tag) {
    return tag.strText.size() >= 2 && tag.strText.back() == '"';
}

// Index of the nearest tag before i that is not a comment, or -1.
ptrdiff_t PreviousSignificant(const TagList& tags, size_t i) {
    ptrdiff_t j = static_cast<ptrdiff_t>(i) - 1;
    while (j >= 0 && IsComment(tags[j].nKind)) {
        --j;
    }
    return j;
}

// Returns the index of the first TAG_CLOSE after i, or of the TAG_END tag when none follows, so
// the result is always a readable index.
size_t NextClose(const TagList& tags, size_t i) {
    size_t j = i + 1;
    while (tags[j].nKind != TAG_END && tags[j].nKind != TAG_CLOSE) {
        ++j;
    }
    return j;
}

void Report(MessageList& messages, std::string_view text, const Tag& tag, const std::string& file) {
    messages.Add(std::string(text), tag.nStart, tag.nEnd, file);
}

// True when any check below could fail, found in one pass over a big list: the
// checks themselves, one pass each, run only then.
bool MayFail(const TagList& tags) {
    int32_t previous = TAG_END;  // the kind of the previous significant tag; TAG_END for none
    // inBody is true between a { and its }; a second { while inside counts as nesting, which the
    // brace pass rejects.
    bool inBody = false;
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        const Tag& tag = tags[i];
        switch (tag.nKind) {
        case TAG_STRING:
            if (!IsClosedString(tag)) {
                return true;
            }
            break;
        case TAG_UNKNOWN:
            return true;
        case TAG_OPEN:
            // A { fails when it is nested or when the last non-comment tag is not a name, the same
            // rules the brace and macro-name passes apply.
            if (inBody || previous != TAG_NAME) {
                return true;
            }
            inBody = true;
            break;
        case TAG_CLOSE:
            if (!inBody) {
                return true;
            }
            inBody = false;
            break;
        case TAG_COLON:
            // A colon inside a body is a reference in a macro; outside a body it must follow a
            // name.
            if (inBody || previous != TAG_NAME) {
                return true;
            }
            break;
        case TAG_DIRECTIVE:
            if (inBody && tag.strText == "#F") {
                return true;
            }
            break;
        case TAG_SETTING:
            if (inBody && tag.strText == "##G") {
                return true;
            }
            break;
        default:
            break;
        }
        if (!IsComment(tag.nKind)) {
            previous = tag.nKind;
        }
    }
    // A body still open at the end is an unpaired brace.
    return inBody;
}

}  // namespace

bool cmpl_CheckTags(const TagList& tags, const std::string& filePath, MessageList& messages) {
    if (!MayFail(tags)) {
        return true;
    }
    // Stops at the first unclosed string, whereas unknown characters are all reported before
    // failing.
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind == TAG_STRING && !IsClosedString(tags[i])) {
            Report(messages, texts::kUnclosedQuote, tags[i], filePath);
            return false;
        }
    }

    bool unknown = false;
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind == TAG_UNKNOWN) {
            Report(messages, texts::kUnknownCharacter, tags[i], filePath);
            unknown = true;
        }
    }
    if (unknown) {
        return false;
    }

    // open holds the index of the pending {, or -1. A second { before a } reports the pending one,
    // and a } with none pending reports itself: for { { }, the first { is reported.
    ptrdiff_t open = -1;
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind == TAG_OPEN) {
            if (open >= 0) {
                Report(messages, texts::kUnpairedBrace, tags[open], filePath);
                return false;
            }
            open = static_cast<ptrdiff_t>(i);
        } else if (tags[i].nKind == TAG_CLOSE) {
            if (open < 0) {
                Report(messages, texts::kUnpairedBrace, tags[i], filePath);
                return false;
            }
            open = -1;
        }
    }
    if (open >= 0) {
        Report(messages, texts::kUnpairedBrace, tags[open], filePath);
        return false;
    }

    // Braces are now paired and flat, so every { has its } as the next close.
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind != TAG_OPEN) {
            continue;
        }
        const ptrdiff_t previous = PreviousSignificant(tags, i);
        if (previous < 0 || tags[previous].nKind != TAG_NAME) {
            // The message spans from the { to its }, so the whole macro is marked.
            messages.Add(std::string(texts::kBadMacroName), tags[i].nStart,
                         tags[NextClose(tags, i)].nEnd, filePath);
            return false;
        }
    }

    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind != TAG_COLON) {
            continue;
        }
        const ptrdiff_t previous = PreviousSignificant(tags, i);
        if (previous < 0 || tags[previous].nKind != TAG_NAME) {
            Report(messages, texts::kBadReferenceName, tags[i], filePath);
            return false;
        }
    }

    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind != TAG_OPEN) {
            continue;
        }
        for (size_t j = i + 1; tags[j].nKind != TAG_END && tags[j].nKind != TAG_CLOSE; ++j) {
            if (tags[j].nKind == TAG_COLON) {
                // A colon always follows a name here, so j - 1 is inside the list.
                messages.Add(std::string(texts::kReferenceInMacro), tags[j - 1].nStart, tags[j].nEnd,
                             filePath);
                return false;
            }
        }
    }

    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind != TAG_OPEN) {
            continue;
        }
        for (size_t j = i + 1; tags[j].nKind != TAG_END && tags[j].nKind != TAG_CLOSE; ++j) {
            if (tags[j].nKind == TAG_DIRECTIVE && tags[j].strText == "#F") {
                Report(messages, texts::kIncludeInMacro, tags[j], filePath);
                return false;
            }
            if (tags[j].nKind == TAG_SETTING && tags[j].strText == "##G") {
                Report(messages, texts::kGroupInMacro, tags[j], filePath);
                return false;
            }
        }
    }
    return true;
}
