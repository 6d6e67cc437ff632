#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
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

// Replaces digits by the decimal text of their value plus one, at any length (an
// empty text counts as 0), leading zeros dropped.
void IncrementInPlace(std::string& digits) {
    if (digits.size() > 1 && digits[0] == '0') {
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    }
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') {
        digits[--i] = '0';
    }
    if (i == 0) {
        digits.insert(digits.begin(), '1');
    } else {
        ++digits[i - 1];
    }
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

// Stretches of a template at least this long are kept once and spliced into its copies.
constexpr ptrdiff_t kShortestSplice = 2;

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
    return NameHash(name);
}

// What walking an expansion cost, with everything nested in it: charged again
// for each further use that copies it.
struct Cost {
    int64_t nTags = 0;
    int64_t nBytes = 0;
    size_t nHeight = 0;  // uses nested in each other, the expansion's own use included
};

// A macro's first expansion, with everything nested in it. When it comes out the
// same for every use, the later uses share its run; otherwise it is laid out in
// one block that each later use copies, its counters taking their next values
// and its names left for the later pass expanded in each copy on its own.
struct Template {
    // A use within the template: its tag, and the run of its expansion.
    struct Link {
        uint32_t nTag = 0;
        uint32_t nRun = 0;
        size_t nCounter = SIZE_MAX;  // the counter whose value the run holds; SIZE_MAX for none
    };
    std::vector<Tag> arrTags;   // the runs, each ended by an end tag; the use's own run first
    std::vector<Link> arrLinks; // in the order the walk met them, so counters count in that order
    bool bCounters = false;
    size_t nCounters = 0;       // links that hold a counter's value
    // Every name in it: a copy under a use of one of them is a recursion, walked to report it.
    std::vector<std::string_view> arrNames;
    Cost cost;                  // the counters' values left out
    bool bShareable = true;     // no counter and no name left for the later pass
    Tag* pShared = nullptr;     // the first use's run, when every use shares it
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
// recursion of its own so that deep nesting cannot exhaust the stack. A macro's
// first use is walked; each later use copies that expansion, nested uses and all,
// with its counters' next values, instead of walking it again.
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
          m_templates(macros.size(), kNotWalked),
          m_firsts(macros.size()) {
        for (const MacroRecord& macro : macros) {
            if (IsCounter(macro.strName)) {
                m_nLongestCounter = std::max(m_nLongestCounter, macro.strBody.size());
            }
        }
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
                // Made by the first pass: only an expansion that was left with
                // names for this pass needs a walk.
                if (!m_store.IsComplete(tag.pExpansion)) {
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
    enum class Copied { DONE, FAILED, WALK };

    // Gives the use at tag the expansion of macro k: a copy of its template when
    // there is one, else a new one, walked next.
    bool Expand(Tag& tag, size_t k) {
        if (m_templates[k] == kFirstWalked) {
            // A second use: the first one's expansion becomes the template.
            const First& first = m_firsts[k];
            MakeTemplate(k, first.pRun, first.cost, first.bShareable);
        }
        if (m_templates[k] >= 0) {
            const Copied copied = Copy(tag, m_arrTemplates[static_cast<size_t>(m_templates[k])]);
            if (copied != Copied::WALK) {
                return copied == Copied::DONE;
            }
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
                // The lexer's tags view its own copy; a last expansion's, the store's.
                if (copy.nKind != TAG_END && text.data()) {
                    copy.strText = text.substr(static_cast<size_t>(copy.nStart), copy.strText.size());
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
            m_nLongestCounter = std::max(m_nLongestCounter, macro.strBody.size());
            m_lastRuns[k] = nullptr;
            m_bodyTexts[k] = {};
        }
        Enter(tag, expansion, k, own);
        m_stack.back().bShareable = !counter;
        return true;
    }

    // A counter that counts: its body is digits, and stays so.
    bool IsLiveCounter(size_t k) const {
        return IsCounter(m_macros[k].strName) && IsDigits(m_macros[k].strBody);
    }

    // Lays out the expansion walked for macro k's first use, at run, as its template.
    void MakeTemplate(size_t k, Tag* run, const Cost& cost, bool shareable) {
        Template& t = m_arrTemplates.emplace_back();
        m_templates[k] = static_cast<ptrdiff_t>(m_arrTemplates.size()) - 1;
        t.cost = cost;
        t.bShareable = shareable;
        std::unordered_set<std::string_view> names;
        // Appends a run (its end tag too) and returns where it starts. Stretches
        // without a use or a name come out the same in every copy: each is kept
        // once, and the copies splice it in. (A shareable template is not copied.)
        const auto append = [&](const Tag* source) {
            const size_t start = t.arrTags.size();
            for (const Tag* tag = source;; ++tag) {
                const Tag* last = tag;
                while (last->nKind != TAG_END && last->nKind != TAG_NAME && !last->pExpansion) {
                    ++last;
                }
                if (!shareable && last - tag >= kShortestSplice) {
                    t.arrTags.push_back(Splice(tag, last));
                    tag = last - 1;
                    continue;
                }
                t.arrTags.push_back(*tag);
                if (tag->nKind == TAG_END) {
                    break;
                }
            }
            return start;
        };
        append(run);
        // Depth first, so the links stand in the order the walk met the uses.
        std::vector<size_t> pending{0};
        while (!pending.empty()) {
            const size_t i = pending.back();
            Tag& tag = t.arrTags[i];
            if (tag.nKind == TAG_END) {
                pending.pop_back();
                continue;
            }
            ++pending.back();
            if (tag.nKind == TAG_NAME && names.insert(tag.strText).second) {
                t.arrNames.push_back(tag.strText);
            }
            const Tag* expansion = tag.pExpansion;
            if (!expansion || tag.nKind == TAG_SPLICE) {
                continue;
            }
            tag.pExpansion = nullptr;
            Template::Link link;
            link.nTag = static_cast<uint32_t>(i);
            const ptrdiff_t counter = m_index.Find(tag.strText);
            if (counter >= 0 && IsLiveCounter(static_cast<size_t>(counter))) {
                // Room for the value, which a digits body makes one number tag, or none.
                link.nCounter = static_cast<size_t>(counter);
                link.nRun = static_cast<uint32_t>(t.arrTags.size());
                t.arrTags.resize(t.arrTags.size() + 2, kEndTag);
                if (expansion->nKind != TAG_END) {
                    t.cost.nTags -= 1;
                    t.cost.nBytes -= static_cast<int64_t>(expansion->strText.size());
                }
                t.bCounters = true;
                ++t.nCounters;
                t.arrLinks.push_back(link);
                continue;
            }
            link.nRun = static_cast<uint32_t>(append(expansion));
            t.arrLinks.push_back(link);
            pending.push_back(link.nRun);
        }
        if (shareable && !t.bCounters) {
            // The same for every use: the later uses share the first one's run.
            t.pShared = run;
        }
    }

    // A tag that splices in a kept copy of the tags first..last - 1.
    Tag Splice(const Tag* first, const Tag* last) {
        const auto n = static_cast<size_t>(last - first);
        Tag* stretch = m_store.NewTags(n + 1);
        std::copy(first, last, stretch);
        stretch[n] = kEndTag;
        // Nothing in it for a later pass to expand.
        m_store.MarkComplete(stretch);
        return Tag{TAG_SPLICE, first->nStart, last[-1].nEnd, {}, stretch};
    }

    // What the template's counters add to its cost at their next values, exactly.
    Cost CounterCost(const Template& t) {
        Cost cost;
        std::vector<std::pair<size_t, std::string>> values;
        for (const Template::Link& link : t.arrLinks) {
            if (link.nCounter == SIZE_MAX) {
                continue;
            }
            // A counter used earlier in the same copy counts on from that use.
            auto previous = std::find_if(values.rbegin(), values.rend(),
                                         [&](const auto& v) { return v.first == link.nCounter; });
            std::string value = previous != values.rend() ? Increment(previous->second)
                                                          : m_macros[link.nCounter].strBody;
            cost.nTags += value.empty() ? 0 : 1;
            cost.nBytes += static_cast<int64_t>(value.size());
            values.emplace_back(link.nCounter, std::move(value));
        }
        return cost;
    }

    // At most what the template's counters add to its cost at their next values:
    // each value is at most one digit longer than the one before.
    Cost CounterBound(const Template& t) const {
        Cost cost;
        cost.nTags = static_cast<int64_t>(t.nCounters);
        cost.nBytes = static_cast<int64_t>(t.nCounters * (m_nLongestCounter + t.arrLinks.size()));
        return cost;
    }

    static Cost Sum(Cost a, const Cost& b) {
        AddCost(a, b);
        return a;
    }

    // Gives the use at tag a copy of template t. WALK when the use must be walked
    // instead: the copy would hold a recursion, or would go past the bounds
    // somewhere within, where the walk reports it as it always has.
    Copied Copy(Tag& tag, const Template& t) {
        if (m_stack.size() > 1) {
            for (const std::string_view name : t.arrNames) {
                if (OnChain(name)) {
                    return Copied::WALK;
                }
            }
        }
        if (!Fits(t.bCounters ? Sum(t.cost, CounterBound(t)) : t.cost)) {
            if (!t.bCounters || !Fits(Sum(t.cost, CounterCost(t)))) {
                if (!t.bShareable) {
                    return Copied::WALK;
                }
                ReportTooLarge(tag);
                return Copied::FAILED;
            }
        }
        Cost cost = t.cost;
        Tag* copy = t.pShared;
        if (!copy) {
            copy = m_store.NewTags(t.arrTags.size());
            std::memcpy(static_cast<void*>(copy), t.arrTags.data(), t.arrTags.size() * sizeof(Tag));
            for (const Template::Link& link : t.arrLinks) {
                Tag& use = copy[link.nTag];
                use.pExpansion = copy + link.nRun;
                if (link.nCounter != SIZE_MAX) {
                    cost = Sum(cost, CountInto(copy[link.nRun], link.nCounter));
                }
            }
        }
        Take(cost);
        tag.pExpansion = copy;
        if (t.bShareable && m_laterIndex) {
            m_store.MarkComplete(copy);
        }
        Frame& parent = m_stack.back();
        AddCost(parent.cost, cost);
        parent.cost.nHeight = std::max(parent.cost.nHeight, cost.nHeight + 1);
        parent.bShareable = parent.bShareable && t.bShareable;
        return Copied::DONE;
    }

    // The value of counter k into number, when it has one, then the next value
    // into its body; what the value costs.
    Cost CountInto(Tag& number, size_t k) {
        Cost cost;
        std::string& digits = m_macros[k].strBody;
        if (!digits.empty()) {
            number.nKind = TAG_NUMBER;
            number.nStart = 0;
            number.nEnd = static_cast<int32_t>(digits.size()) - 1;
            number.strText = m_store.KeepText(digits);
            cost.nTags = 1;
            cost.nBytes = static_cast<int64_t>(digits.size());
        }
        IncrementInPlace(digits);
        m_nLongestCounter = std::max(m_nLongestCounter, digits.size());
        m_lastRuns[k] = nullptr;
        m_bodyTexts[k] = {};
        return cost;
    }

    // True when the later pass may expand name.
    bool ExpandedLater(std::string_view name) const {
        return m_laterIndex && m_laterIndex->Find(name) >= 0;
    }

    // True when cost stays within the compile's bounds.
    bool Fits(const Cost& cost) const {
        return cost.nBytes <= m_context.nBytesLeft && cost.nTags <= m_context.nTagsLeft &&
               m_stack.size() + cost.nHeight - 1 <= CMPL_MAX_EXPANSION_DEPTH;
    }

    void Take(const Cost& cost) {
        m_context.nBytesLeft -= cost.nBytes;
        m_context.nTagsLeft -= cost.nTags;
    }

    // Charges cost to the compile's bounds; reports the use when it goes past them.
    bool Charge(const Tag& use, const Cost& cost) {
        if (!Fits(cost)) {
            ReportTooLarge(use);
            return false;
        }
        Take(cost);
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

    // Done with the expansion on top: the first of its macro becomes the template
    // of the later uses; its cost goes to the use that holds it.
    void Leave() {
        Frame frame = m_stack.back();
        m_stack.pop_back();
        if (!frame.pUse) {
            return;
        }
        m_bucketTop[frame.nHash % m_bucketTop.size()] = frame.nSameBucket;
        Frame& parent = m_stack.back();
        if (frame.nMacro != SIZE_MAX && m_templates[frame.nMacro] == kNotWalked &&
            !IsLiveCounter(frame.nMacro)) {
            // Made into a template only if the macro is used again.
            m_templates[frame.nMacro] = kFirstWalked;
            m_firsts[frame.nMacro] = {frame.pRun, frame.cost, frame.bShareable};
        }
        if (frame.bShareable && m_laterIndex) {
            m_store.MarkComplete(frame.pRun);
        }
        parent.bShareable = parent.bShareable && frame.bShareable;
        AddCost(parent.cost, frame.cost);
        parent.cost.nHeight = std::max(parent.cost.nHeight, frame.cost.nHeight + 1);
    }

    // True when a use whose expansion is being walked has this text: the origin
    // chain of the tag. Only the uses in the name's bucket are compared.
    bool OnChain(std::string_view name) const {
        if (m_stack.size() == 1) {
            return false;  // a tag of the file: no use is being walked
        }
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
    // Per macro: its template in m_arrTemplates, once made, or one of these.
    static constexpr ptrdiff_t kNotWalked = -1;
    static constexpr ptrdiff_t kFirstWalked = -2;
    std::vector<ptrdiff_t> m_templates;
    std::vector<Template> m_arrTemplates;
    // Per macro: its first use's expansion, what it cost, and whether it is the same for every use.
    struct First {
        Tag* pRun = nullptr;
        Cost cost;
        bool bShareable = true;
    };
    std::vector<First> m_firsts;
    std::vector<Frame> m_stack;
    size_t m_nLongestCounter = 0;  // the longest body of a counter so far, or longer
    // Per bucket: the topmost frame with a use in it. Small, as every expansion
    // pass makes one, and the stack is rarely deep.
    std::array<ptrdiff_t, 512> m_bucketTop;
};

}  // namespace

bool cmpl_ExpandMacros(const std::string& filePath, TagList& tags, MacroTable& macros,
                       MessageList& messages, CompileContext* context,
                       const MacroTable* laterMacros) {
    if (macros.empty()) {
        // Nothing to expand, and every name left unexpanded was checked against
        // its uses' chain when the expansion holding it was made.
        return true;
    }
    CompileContext ownContext;
    Expander expander(filePath, macros, messages, context ? *context : ownContext, tags.Store(),
                      laterMacros);
    return expander.Run(tags);
}
