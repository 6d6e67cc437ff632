#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>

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

size_t AfterDefinition(const Tag* run, size_t open) {
    size_t i = open;
    while (run[i].nKind != TAG_END && run[i].nKind != TAG_CLOSE) {
        ++i;
    }
    return run[i].nKind == TAG_CLOSE ? i + 1 : i;
}

size_t NextSignificantIn(const Tag* run, size_t i) {
    size_t j = i + 1;
    while (run[j].nKind != TAG_END && IsComment(run[j].nKind)) {
        ++j;
    }
    return j;
}

// Bodies longer than this are tokenized into an expansion of their own rather
// than copied from the lexer's tags.
constexpr size_t kAdoptedBody = 4096;

// The number of tags of a run, its end tag included.
size_t CountWithEnd(const Tag* run) {
    size_t size = 1;
    while (run[size - 1].nKind != TAG_END) {
        ++size;
    }
    return size;
}

size_t HashOf(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// What walking an expansion cost, with everything nested in it: charged again
// for each further use that shares it.
struct Cost {
    int64_t nTags = 0;
    int64_t nBytes = 0;
    size_t nHeight = 0;  // uses nested in each other, the expansion's own use included
};

// A run of tags being walked: the next tag to look at, and the use whose expansion it is.
struct Frame {
    Tag* pRun = nullptr;
    size_t nNext = 0;
    const Tag* pUse = nullptr;
    size_t nMacro = 0;
    size_t nHash = 0;
    ptrdiff_t nSameBucket = -1;  // the frame below with a use in the same chain bucket
    bool bShareable = true;      // no counter and no name left unexpanded in it
    Cost cost;
};

// Expands the uses of one tag list with one macro table, depth first, without
// recursion of its own so that deep nesting cannot exhaust the stack. Uses of one
// body share one expansion, tokenized once into the list's store, unless the
// expansion holds a counter, or a name that the later pass may expand (its
// counters would count differently for each use).
class Expander {
public:
    Expander(const std::string& filePath, MacroTable& macros, MessageList& messages,
             CompileContext& context, TagStore& store, const MacroTable* laterMacros)
        : m_filePath(filePath),
          m_macros(macros),
          m_index(macros),
          m_messages(messages),
          m_context(context),
          m_store(store),
          m_lastRuns(macros.size(), nullptr),
          m_lastRunSizes(macros.size(), 0),
          m_bodyTexts(macros.size()),
          m_shared(macros.size(), nullptr) {
        if (laterMacros && !laterMacros->empty()) {
            m_laterIndex.emplace(*laterMacros);
        }
        m_bucketTop.fill(-1);
    }

    bool Run(TagList& tags) {
        m_stack.push_back({tags.data(), 0, nullptr, 0, 0, -1, true, {}});
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            Tag* run = frame.pRun;
            const size_t i = frame.nNext;
            Tag& tag = run[i];
            if (tag.nKind == TAG_END) {
                Leave();
                continue;
            }
            frame.nNext = i + 1;
            if (tag.pExpansion) {
                // Made by the first pass: a shared expansion is complete; one of
                // its own may hold names for this pass.
                if (!m_store.IsShared(tag.pExpansion)) {
                    Enter(tag, tag.pExpansion, SIZE_MAX, Cost{0, 0, 1});
                }
                continue;
            }
            if (tag.nKind != TAG_NAME) {
                continue;
            }
            const size_t next = NextSignificantIn(run, i);
            if (run[next].nKind == TAG_OPEN) {
                frame.nNext = AfterDefinition(run, next);
                continue;
            }
            if (OnChain(tag.strText)) {
                ReportRecursion(tag);
                return false;
            }
            const ptrdiff_t k = m_index.Find(tag.strText);
            if (k < 0) {
                if (frame.pUse && (IsCounter(tag.strText) || ExpandedLater(tag.strText))) {
                    frame.bShareable = false;
                }
                continue;
            }
            if (!Expand(tag, static_cast<size_t>(k))) {
                return false;
            }
        }
        return true;
    }

private:
    // Gives the use at tag the expansion of macro k: the shared one when there is
    // one, else a new one, walked next.
    bool Expand(Tag& tag, size_t k) {
        if (Tag* shared = m_shared[k]) {
            const Cost& cost = m_costs.at(shared);
            if (!Charge(tag, cost)) {
                return false;
            }
            tag.pExpansion = shared;
            AddCost(m_stack.back().cost, cost);
            return true;
        }
        MacroRecord& macro = m_macros[k];
        const Tag* source = m_lastRuns[k];
        size_t size = m_lastRunSizes[k];
        Tag* expansion = nullptr;
        if (!source && macro.strBody.size() > kAdoptedBody) {
            // A long body is tokenized straight into the expansion the store keeps.
            TagList body;
            cmpl_StringToTags(macro.strBody, body);
            size = CountWithEnd(body.data());
            if (!Charge(tag, Cost{static_cast<int64_t>(size) - 1, static_cast<int64_t>(macro.strBody.size()), 1})) {
                return false;
            }
            body.resize(size);
            expansion = m_store.Adopt(std::move(body));
            for (size_t j = 0; j + 1 < size; ++j) {
                expansion[j].pOrigin = &tag;
            }
        } else {
            std::string_view text;
            if (!source) {
                text = BodyText(k);
                cmpl_StringToTags(text, m_scratch);
                size = CountWithEnd(m_scratch.data());
                source = m_scratch.data();
            }
            if (!Charge(tag, Cost{static_cast<int64_t>(size) - 1, static_cast<int64_t>(macro.strBody.size()), 1})) {
                return false;
            }
            expansion = m_store.NewTags(size);
            for (size_t j = 0; j < size; ++j) {
                Tag& copy = expansion[j];
                copy = source[j];
                copy.pExpansion = nullptr;
                if (copy.nKind != TAG_END) {
                    // The lexer's tags view its own copy; a last expansion's, the store's.
                    if (text.data()) {
                        copy.strText = text.substr(static_cast<size_t>(copy.nStart), copy.strText.size());
                    }
                    copy.pOrigin = &tag;
                }
            }
        }
        const Cost own{static_cast<int64_t>(size) - 1, static_cast<int64_t>(macro.strBody.size()), 1};
        m_lastRuns[k] = expansion;
        m_lastRunSizes[k] = size;
        tag.pExpansion = expansion;
        const bool counter = IsCounter(tag.strText);
        if (counter && IsDigits(macro.strBody)) {
            macro.strBody = Increment(macro.strBody);
            m_lastRuns[k] = nullptr;
            m_bodyTexts[k] = {};
        }
        Enter(tag, expansion, k, own);
        m_stack.back().bShareable = !counter;
        return true;
    }

    // True when the later pass may expand name.
    bool ExpandedLater(std::string_view name) const {
        return m_laterIndex && m_laterIndex->Find(name) >= 0;
    }

    // Charges cost to the compile's bounds; reports the use when it goes past them.
    bool Charge(const Tag& use, const Cost& cost) {
        if (cost.nBytes > m_context.nBytesLeft || cost.nTags > m_context.nTagsLeft ||
            m_stack.size() + cost.nHeight - 1 > CMPL_MAX_EXPANSION_DEPTH) {
            ReportTooLarge(use);
            return false;
        }
        m_context.nBytesLeft -= cost.nBytes;
        m_context.nTagsLeft -= cost.nTags;
        return true;
    }

    static void AddCost(Cost& to, const Cost& cost) {
        to.nTags += cost.nTags;
        to.nBytes += cost.nBytes;
    }

    // Macro k's body as the store keeps it for the expansions: copied once per body text.
    std::string_view BodyText(size_t k) {
        std::string_view& text = m_bodyTexts[k];
        if (text.data() == nullptr) {
            text = m_store.KeepText(m_macros[k].strBody);
            if (text.data() == nullptr) {
                text = std::string_view("", 0);
            }
        }
        return text;
    }

    void Enter(const Tag& use, Tag* run, size_t k, const Cost& own) {
        const size_t hash = HashOf(use.strText);
        const size_t bucket = hash % m_bucketTop.size();
        m_stack.push_back({run, 0, &use, k, hash, m_bucketTop[bucket], true, own});
        m_bucketTop[bucket] = static_cast<ptrdiff_t>(m_stack.size()) - 1;
    }

    // Done with the expansion on top: it becomes the shared one of its macro when
    // nothing in it differs between uses; its cost goes to the use that holds it.
    void Leave() {
        Frame frame = m_stack.back();
        m_stack.pop_back();
        if (!frame.pUse) {
            return;
        }
        m_bucketTop[frame.nHash % m_bucketTop.size()] = frame.nSameBucket;
        Frame& parent = m_stack.back();
        if (frame.nMacro != SIZE_MAX && frame.bShareable) {
            m_shared[frame.nMacro] = frame.pRun;
            m_costs.emplace(frame.pRun, frame.cost);
            m_store.MarkShared(frame.pRun);
        }
        parent.bShareable = parent.bShareable && frame.bShareable;
        AddCost(parent.cost, frame.cost);
        parent.cost.nHeight = std::max(parent.cost.nHeight, frame.cost.nHeight + 1);
    }

    // True when a use whose expansion is being walked has this text: the origin
    // chain of the tag. Only the uses in the name's bucket are compared.
    bool OnChain(std::string_view name) const {
        const size_t hash = HashOf(name);
        for (ptrdiff_t f = m_bucketTop[hash % m_bucketTop.size()]; f >= 0; f = m_stack[f].nSameBucket) {
            if (m_stack[f].nHash == hash && m_stack[f].pUse->strText == name) {
                return true;
            }
        }
        return false;
    }

    // The use in the file from which the walk reached the current tag.
    const Tag& Outermost(const Tag& tag) const {
        return m_stack.size() > 1 ? *m_stack[1].pUse : tag;
    }

    // "Ошибка: A > 'B' > 'A': ..." for a use whose text repeats an ancestor's.
    void ReportRecursion(const Tag& use) {
        size_t f = m_stack.size() - 1;
        while (m_stack[f].pUse->strText != use.strText) {
            --f;
        }
        std::string text(texts::kErrorPrefix);
        text += m_stack[f].pUse->strText;
        for (size_t g = f + 1; g < m_stack.size(); ++g) {
            text += " > '";
            text += m_stack[g].pUse->strText;
            text += '\'';
        }
        text += " > '";
        text += use.strText;
        text += '\'';
        text += texts::kRecursionSuffix;
        const Tag& origin = *m_stack[1].pUse;
        m_messages.Add(std::move(text), origin.nStart, origin.nEnd, m_filePath);
    }

    void ReportTooLarge(const Tag& use) {
        const Tag& origin = Outermost(use);
        m_messages.Add(FormatText(texts::kExpansionTooLarge, {use.strText}), origin.nStart,
                       origin.nEnd, m_filePath);
    }

    const std::string& m_filePath;
    MacroTable& m_macros;
    const NameIndex<MacroTable> m_index;
    std::optional<NameIndex<MacroTable>> m_laterIndex;
    MessageList& m_messages;
    CompileContext& m_context;
    TagStore& m_store;
    // Per macro: the last expansion made from its body text, copied for the next use.
    std::vector<const Tag*> m_lastRuns;
    std::vector<size_t> m_lastRunSizes;
    TagList m_scratch;  // a body's tags as the lexer makes them
    std::vector<std::string_view> m_bodyTexts;  // per macro: its body in the store, once kept
    std::vector<Tag*> m_shared;     // per macro: the expansion its uses share, once made
    std::unordered_map<const Tag*, Cost> m_costs;  // per shared expansion
    std::vector<Frame> m_stack;
    std::array<ptrdiff_t, 4096> m_bucketTop{};  // per bucket: the topmost frame with a use in it
};

}  // namespace

bool cmpl_ExpandMacros(const std::string& filePath, TagList& tags, MacroTable& macros,
                       MessageList& messages, CompileContext* context,
                       const MacroTable* laterMacros) {
    CompileContext ownContext;
    Expander expander(filePath, macros, messages, context ? *context : ownContext, tags.Store(),
                      laterMacros);
    return expander.Run(tags);
}
