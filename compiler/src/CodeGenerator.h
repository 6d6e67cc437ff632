#pragma once
// Code generation for one file: walks its tags with every macro use replaced by
// its expansion and appends byte codes to the shared code image.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "CodeImage.h"
#include "TagWalk.h"
#include "compiler/Compile.h"
#include "compiler/NameIndex.h"

// A number's code, least significant byte first, into n bytes: 0x81, 0x82 or 0x84
// and the value little-endian in one, two or four bytes.
inline uint64_t NumberCode(uint32_t value, size_t& n) {
    n = value <= 0xFF ? 2 : value <= 0xFFFF ? 3 : 5;
    const uint64_t code = n == 2 ? 0x81 : n == 3 ? 0x82 : 0x84;
    return code | uint64_t{value} << 8;
}

// The code of expansions that hold only numbers, operators and comments, which
// compile the same wherever they stand: made the second time one is met, so
// that the uses that share an expansion compile it once.
class CodeBlocks {
public:
    // All zeros when unused, so that a new table costs one clearing.
    struct Block {
        const Tag* pExpansion;
        bool bMade;
        bool bPlain;
        uint32_t nTags;  // the tags it stands for, nested ones included
        uint32_t nOffset;
        uint32_t nBytes;  // its code, at nOffset in Bytes()
    };

    // Notes that expansion is met; true when its code is known, made now if need be.
    bool Meet(const Tag* expansion) {
        if (m_nNew >= m_blocks.size()) {
            Grow();
        }
        Block& block = m_blocks[SlotOf(expansion)];
        if (block.pExpansion != expansion) {
            if (block.bPlain) {
                // Known code stays: most expansions met once are a single use's own.
                return false;
            }
            // Met for the first time, or again after another took its place.
            block.pExpansion = expansion;
            block.bMade = false;
            block.bPlain = false;
            ++m_nNew;
            return false;
        }
        if (!block.bMade) {
            Make(block);
        }
        return block.bPlain;
    }
    // The known code of expansion, if any.
    const Block* Find(const Tag* expansion) const {
        if (m_blocks.empty()) {
            return nullptr;
        }
        const Block& block = m_blocks[SlotOf(expansion)];
        return block.pExpansion == expansion && block.bPlain ? &block : nullptr;
    }
    const uint8_t* Bytes() const { return m_bytes.data(); }

private:
    static constexpr unsigned kFirstSlotBits = 6;
    static constexpr unsigned kMostSlotBits = 12;
    static constexpr uint32_t kMaxTags = 4096;
    static constexpr size_t kBytesKept = size_t{1} << 20;

    size_t SlotOf(const Tag* expansion) const {
        const auto address = reinterpret_cast<uintptr_t>(expansion);
        return static_cast<size_t>(((address >> 3) * 0x9E3779B97F4A7C15u) >> (64 - m_nSlotBits));
    }
    // A table at first; a bigger one, empty, once as many expansions were new as
    // it has slots, so that a profile with many keeps most of theirs.
    void Grow();
    void Make(Block& block);

    unsigned m_nSlotBits = 0;
    size_t m_nNew = 0;  // expansions met for the first time since the table was made

    std::vector<Block> m_blocks;  // by the expansion's address; a newer one takes an older one's place
    std::vector<uint8_t> m_bytes;
    std::vector<const Tag*> m_walk;
};

// The file's tags with every macro use replaced by its expansion, recursively,
// ended by an end tag: found as the walk reads them, and forgotten behind it, so
// that the expansions are never copied out whole.
class FlatTags {
public:
    FlatTags(const TagList& tags, CodeBlocks& blocks)
        : m_ring(kFirstRoom), m_nMask(kFirstRoom - 1), m_stack{{tags.data(), 0}}, m_blocks(blocks) {}

    // Tag i of the flat list, where it came from, and what starts at it.
    struct Entry {
        const Tag* pTag;        // the end tag at and past the list's end
        const Tag* pFileTag;    // the file's tag it is or came from: where its messages point
        const Tag* pExpansion;  // the outermost expansion whose tags start here, if any:
                                // tags i onwards are all of its tags, nested ones included
    };
    const Entry& At(size_t i) { return i < m_nCount ? m_ring[i & m_nMask] : Beyond(i); }

    // Tag i of the flat list. The tags are the list's and its expansions' own, so
    // they outlive the walk.
    const Tag& operator[](size_t i) { return *At(i).pTag; }
    const Tag& FileTagOf(size_t i) { return *At(i).pFileTag; }
    // True when tag i came from a macro's expansion.
    bool Expanded(size_t i) { return At(i).pFileTag != At(i).pTag; }
    // Tags before i are no longer looked at.
    void Release(size_t i) { m_nFirst = std::min(i, m_nCount); }
    // Moves past the n tags of the expansion that starts at tag i, whose code is
    // known: without walking them when nothing past tag i has been looked at.
    size_t SkipExpansion(size_t i, size_t n);

    // From tag i on, while nothing past it has been looked at, hands the tags
    // straight from the expansions to compile(tag) until it declines one, and each
    // expansion with known code to known(block) unless it declines it (then its
    // tags are handed on). Returns the tag reached, which is then looked at the
    // usual way.
    template <typename Compile, typename Known>
    size_t CompileOn(size_t i, Compile&& compile, Known&& known);

private:
    struct Frame {
        const Tag* pRun;
        size_t nNext;
    };
    static constexpr size_t kFirstRoom = 256;
    static constexpr size_t kPullAtOnce = 16;

    const Entry& Beyond(size_t i);
    bool Pull();
    // Enters the expansion of use; next: where the walk goes on in the run holding it.
    [[gnu::always_inline]] void Enter(const Tag& use, size_t next) {
        m_stack.back().nNext = next;
        if (m_stack.size() == 1) {
            m_pFileTag = &use;
        }
        if (!m_pStarting) {
            m_pStarting = use.pExpansion;
            m_nStartingDepth = m_stack.size();
        }
        m_stack.push_back({use.pExpansion, 0});
    }

    // Tags m_nFirst .. m_nCount - 1 of the flat list, at their index modulo the
    // ring's size (a power of two), which doubles when a look ahead fills it.
    std::vector<Entry> m_ring;
    size_t m_nMask;  // the ring's size less one
    size_t m_nFirst = 0;
    size_t m_nCount = 0;
    std::vector<Frame> m_stack;
    const Tag* m_pFileTag = nullptr;  // the file's use whose expansion the walk is in
    const Tag* m_pStarting = nullptr; // the outermost expansion entered since the last tag
    size_t m_nStartingDepth = 0;      // the walk's depth before it
    // The last tag pulled that starts an expansion with known code, and the
    // walk's depth before that expansion.
    size_t m_nBlockAt = SIZE_MAX;
    size_t m_nBlockDepth = 0;
    CodeBlocks& m_blocks;
};

template <typename Compile, typename Known>
size_t FlatTags::CompileOn(size_t i, Compile&& compile, Known&& known) {
    if (i != m_nCount || m_stack.empty()) {
        return i;
    }
    const Tag* run = m_stack.back().pRun;
    size_t next = m_stack.back().nNext;
    for (;;) {
        const Tag& tag = run[next];
        if (tag.nKind == TAG_END) {
            if (m_stack.size() == 1) {
                break;  // the file's end, which the usual way reports
            }
            m_stack.pop_back();
            m_pStarting = nullptr;
            run = m_stack.back().pRun;
            next = m_stack.back().nNext;
            continue;
        }
        if (tag.pExpansion) {
            if (m_blocks.Meet(tag.pExpansion)) {
                const CodeBlocks::Block* block = m_blocks.Find(tag.pExpansion);
                if (block && known(*block)) {
                    ++next;
                    i += block->nTags;
                    m_pStarting = nullptr;
                    continue;
                }
            }
            Enter(tag, next + 1);
            run = tag.pExpansion;
            next = 0;
            continue;
        }
        if (!compile(tag)) {
            break;
        }
        ++next;
        ++i;
        m_pStarting = nullptr;
    }
    m_stack.back().nNext = next;
    m_nCount = i;
    m_nFirst = i;
    return i;
}

// Compiles one file's tags into the shared code image, with the file's references.
class CodeGenerator {
public:
    CodeGenerator(const std::string& filePath, ReferenceTable& references, MessageList& messages,
                  CompileSettings& settings, CodeBuffer& code)
        : m_filePath(filePath),
          m_references(references),
          m_referenceIndex(references),
          m_messages(messages),
          m_settings(settings),
          m_image(code),
          m_labels(references.size(), nullptr) {}

    // Compiles the file's tags; false on the first error.
    bool Run(const TagList& tags);

private:
    // A conditional still open: its operand slots and the widths they were reserved with.
    struct Condition {
        size_t nIfSlot = 0;
        uint8_t nIfWidth = 0;
        ptrdiff_t nElseSlot = -1;
        uint8_t nElseWidth = 0;
        const Tag* pDirective = nullptr;  // the file's tag it stands at
    };

    // An operand slot that takes a reference's label offset once the file is done.
    struct Use {
        size_t nReference = 0;
        size_t nSlot = 0;
        uint8_t nWidth = 0;
    };

    // Compiles the tag at i and moves i past what it consumed; false on an error.
    bool Step(size_t& i);
    bool Name(size_t& i);
    bool Directive(size_t& i);
    bool Event(size_t& i);
    int64_t EventMaximum() const;
    bool Pair(size_t& i);
    bool Setting(size_t& i);
    bool Title(size_t& i);
    void ReserveEventTable(int32_t count);
    bool PatchReferences();
    size_t NextSignificant(size_t i) const;

    // True when n more bytes fit the code image; reports the bound otherwise.
    bool Room(size_t n) { return m_image.Fits(n) || CodeTooLarge(); }
    bool CodeTooLarge();
    bool Emit(std::initializer_list<uint8_t> bytes) {
        if (!Room(bytes.size())) {
            return false;
        }
        m_image.Append(bytes);
        return true;
    }
    bool EmitSlot(uint8_t code, uint8_t width, size_t& slot);
    bool EmitNumber(uint32_t value) {
        size_t n = 0;
        const uint64_t code = NumberCode(value, n);
        if (!Room(n)) {
            return false;
        }
        m_image.AppendPacked(code, n);
        return true;
    }
    // Checks flat tag j as an operand of the kind given, up to maximum.
    bool CheckOperand(size_t j, int32_t kind, int64_t maximum) {
        return cmpl_CheckOperand(m_filePath, (*m_pFlat)[j], m_pFlat->FileTagOf(j), kind, m_messages,
                                 maximum);
    }
    bool ConditionError(const Tag& directive);
    // Reports text at the file's tag that flat tag i is or came from, and fails.
    bool Error(std::string text, size_t i);

    const std::string& m_filePath;
    ReferenceTable& m_references;
    const NameIndex<ReferenceTable> m_referenceIndex;
    MessageList& m_messages;
    CompileSettings& m_settings;
    CodeImage m_image;
    FlatTags* m_pFlat = nullptr;
    size_t m_nCurrent = 0;  // the flat tag being compiled
    std::vector<Condition> m_conditions;
    std::vector<Use> m_uses;
    std::vector<const Tag*> m_labels;  // per reference: the file's tag where its label was last placed
    CodeBlocks m_blocks;
};
