#include <algorithm>
#include <memory>
#include <unordered_set>

#include "TagWalk.h"
#include "Texts.h"
#include "compiler/Compile.h"
#include "compiler/NameIndex.h"

namespace {

constexpr std::string_view kCounterSuffix = "_autoincr_";

bool IsCounter(std::string_view name) {
    return name.size() <= kCounterSuffix.size() ? name == kCounterSuffix
                                                : name.ends_with(kCounterSuffix);
}

bool IsDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The decimal text of digits plus one, at any length (an empty text counts as 0).
std::string Increment(std::string_view digits) {
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    std::string value(digits.substr(first));
    size_t i = value.size();
    while (i > 0 && value[i - 1] == '9') {
        value[--i] = '0';
    }
    if (i == 0) {
        value.insert(value.begin(), '1');
    } else {
        ++value[i - 1];
    }
    return value;
}

size_t AfterDefinition(const TagList& list, size_t open) {
    size_t i = open;
    while (list[i].nKind != TAG_END && list[i].nKind != TAG_CLOSE) {
        ++i;
    }
    return list[i].nKind == TAG_CLOSE ? i + 1 : i;
}

// "Ошибка: A > 'B' > 'A': ..." for a use whose text repeats an ancestor's on its
// origin chain; the caller has found that ancestor.
void ReportRecursion(const Tag& use, const std::string& filePath, MessageList& messages) {
    std::vector<const Tag*> chain{&use};
    const Tag* ancestor = use.pOrigin;
    while (ancestor->strText != use.strText) {
        chain.push_back(ancestor);
        ancestor = ancestor->pOrigin;
    }
    std::string text(texts::kErrorPrefix);
    text += ancestor->strText;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        text += " > '";
        text += (*it)->strText;
        text += '\'';
    }
    text += texts::kRecursionSuffix;
    const Tag& origin = OutermostOrigin(*ancestor);
    messages.Add(std::move(text), origin.nStart, origin.nEnd, filePath);
}

void ReportTooLarge(const Tag& use, const std::string& filePath, MessageList& messages) {
    const Tag& origin = OutermostOrigin(use);
    messages.Add(FormatText(texts::kExpansionTooLarge, {use.strText}), origin.nStart, origin.nEnd,
                 filePath);
}

// A list being walked: the next tag to look at, and the use whose expansion it is.
struct Frame {
    TagList* pList = nullptr;
    size_t nNext = 0;
    const Tag* pUse = nullptr;
};

}  // namespace

bool cmpl_ExpandMacros(const std::string& filePath, TagList& tags, MacroTable& macros,
                       MessageList& messages, CompileContext* context) {
    CompileContext ownContext;
    if (!context) {
        context = &ownContext;
    }
    const NameIndex<MacroTable> index(macros);
    // The texts of the uses whose expansions are being walked: the origin chain of
    // the current tag, kept as a set so that deep chains stay cheap to search.
    std::unordered_set<std::string_view> chain;
    std::vector<Frame> stack{{&tags, 0, nullptr}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        TagList& list = *frame.pList;
        const size_t i = frame.nNext;
        Tag& tag = list[i];
        if (tag.nKind == TAG_END) {
            if (frame.pUse) {
                chain.erase(frame.pUse->strText);
            }
            stack.pop_back();
            continue;
        }
        frame.nNext = i + 1;
        if (tag.pExpansion) {
            chain.insert(tag.strText);
            stack.push_back({tag.pExpansion.get(), 0, &tag});
            continue;
        }
        if (tag.nKind != TAG_NAME) {
            continue;
        }
        const size_t next = NextSignificant(list, i);
        if (list[next].nKind == TAG_OPEN) {
            frame.nNext = AfterDefinition(list, next);
            continue;
        }
        if (chain.contains(tag.strText)) {
            ReportRecursion(tag, filePath, messages);
            return false;
        }
        const ptrdiff_t k = index.Find(tag.strText);
        if (k < 0) {
            continue;
        }
        MacroRecord& macro = macros[k];
        if (static_cast<int64_t>(macro.strBody.size()) > context->nBytesLeft) {
            ReportTooLarge(tag, filePath, messages);
            return false;
        }
        context->nBytesLeft -= static_cast<int64_t>(macro.strBody.size());
        tag.pExpansion = std::make_unique<TagList>();
        TagList& expansion = *tag.pExpansion;
        cmpl_StringToTags(macro.strBody, expansion);
        int64_t count = 0;
        for (; expansion[count].nKind != TAG_END; ++count) {
            expansion[count].pOrigin = &tag;
        }
        if (count > context->nTagsLeft) {
            ReportTooLarge(tag, filePath, messages);
            return false;
        }
        context->nTagsLeft -= count;
        if (IsCounter(tag.strText) && IsDigits(macro.strBody)) {
            macro.strBody = Increment(macro.strBody);
        }
        chain.insert(tag.strText);
        stack.push_back({&expansion, 0, &tag});
    }
    return true;
}
