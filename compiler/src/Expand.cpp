#include <algorithm>
#include <array>
#include <functional>
#include <memory>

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
    size_t nUseHash = 0;
};

size_t HashOf(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// Expands the uses of one tag list with one macro table, depth first, without
// recursion of its own so that deep nesting cannot exhaust the stack.
class Expander {
public:
    Expander(const std::string& filePath, MacroTable& macros, MessageList& messages,
             CompileContext& context)
        : m_filePath(filePath),
          m_macros(macros),
          m_index(macros),
          m_messages(messages),
          m_context(context),
          m_bodies(macros.size()) {}

    bool Run(TagList& tags) {
        m_stack.push_back({&tags, 0, nullptr, 0});
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            TagList& list = *frame.pList;
            const size_t i = frame.nNext;
            Tag& tag = list[i];
            if (tag.nKind == TAG_END) {
                if (frame.pUse) {
                    --m_chainBuckets[frame.nUseHash % m_chainBuckets.size()];
                }
                m_stack.pop_back();
                continue;
            }
            frame.nNext = i + 1;
            if (tag.pExpansion) {
                Enter(tag);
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
            if (OnChain(tag.strText)) {
                ReportRecursion(tag, m_filePath, m_messages);
                return false;
            }
            const ptrdiff_t k = m_index.Find(tag.strText);
            if (k >= 0 && !Expand(tag, static_cast<size_t>(k))) {
                return false;
            }
        }
        return true;
    }

private:
    // Gives the use at tag the tags of macro k's body, then walks them next.
    bool Expand(Tag& tag, size_t k) {
        MacroRecord& macro = m_macros[k];
        const TagList& body = BodyTags(k);
        const auto count = static_cast<int64_t>(body.size()) - 1;
        if (static_cast<int64_t>(macro.strBody.size()) > m_context.nBytesLeft ||
            count > m_context.nTagsLeft || m_stack.size() > CMPL_MAX_EXPANSION_DEPTH) {
            ReportTooLarge(tag, m_filePath, m_messages);
            return false;
        }
        m_context.nBytesLeft -= static_cast<int64_t>(macro.strBody.size());
        m_context.nTagsLeft -= count;
        tag.pExpansion = std::make_unique<TagList>();
        TagList& expansion = *tag.pExpansion;
        expansion.reserve(body.size());
        for (const Tag& source : body) {
            expansion.push_back({source.nKind, source.nStart, source.nEnd, source.strText, nullptr,
                                 source.nKind == TAG_END ? nullptr : &tag});
        }
        if (IsCounter(tag.strText) && IsDigits(macro.strBody)) {
            macro.strBody = Increment(macro.strBody);
            m_bodies[k].clear();
        }
        Enter(tag);
        return true;
    }

    // The tags of macro k's body, ended by the end tag: tokenized once per body text.
    const TagList& BodyTags(size_t k) {
        TagList& body = m_bodies[k];
        if (body.empty()) {
            cmpl_StringToTags(m_macros[k].strBody, body);
            size_t count = 0;
            while (body[count].nKind != TAG_END) {
                ++count;
            }
            body.resize(count + 1);
        }
        return body;
    }

    void Enter(Tag& use) {
        const size_t hash = HashOf(use.strText);
        ++m_chainBuckets[hash % m_chainBuckets.size()];
        m_stack.push_back({use.pExpansion.get(), 0, &use, hash});
    }

    // True when a use whose expansion is being walked has this text: the tag's
    // origin chain. Buckets of counts make the common answer (no) cheap.
    bool OnChain(std::string_view name) const {
        if (m_chainBuckets[HashOf(name) % m_chainBuckets.size()] == 0) {
            return false;
        }
        for (const Frame& frame : m_stack) {
            if (frame.pUse && frame.pUse->strText == name) {
                return true;
            }
        }
        return false;
    }

    const std::string& m_filePath;
    MacroTable& m_macros;
    const NameIndex<MacroTable> m_index;
    MessageList& m_messages;
    CompileContext& m_context;
    std::vector<TagList> m_bodies;  // per macro: its body's tags, empty until first used
    std::vector<Frame> m_stack;
    std::array<uint16_t, 1024> m_chainBuckets{};
};

}  // namespace

bool cmpl_ExpandMacros(const std::string& filePath, TagList& tags, MacroTable& macros,
                       MessageList& messages, CompileContext* context) {
    CompileContext ownContext;
    Expander expander(filePath, macros, messages, context ? *context : ownContext);
    return expander.Run(tags);
}
