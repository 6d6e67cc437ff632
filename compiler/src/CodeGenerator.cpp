/*
 * Compiles a file's tags into the code image while walking macro expansions lazily. FlatTags pulls
 * the walk's leaf tags on demand into a power-of-two ring indexed by absolute position. It stops
 * pulling at an expansion that CodeBlocks reports as met, so Run can copy that expansion's cached
 * bytes and skip its tags unwalked. CodeBlocks builds such caches only for expansions made of
 * numbers, operators and comments. Run compiles those tags directly, hands everything else to
 * Step, and after the walk reports open conditionals and patches reference slots; m_pFlat points
 * at Run's local FlatTags, so it is valid only during Run.
 */
#include "CodeGenerator.h"

#include <algorithm>
#include <array>

#include "Numbers.h"
#include "Texts.h"

namespace {

// Indexed by the character as unsigned char; every character not set stays 0.
constexpr std::array<uint8_t, 256> kOperatorCodes = [] {
    std::array<uint8_t, 256> codes{};
    codes['+'] = 0x01;
    codes['-'] = 0x02;
    codes['&'] = 0x03;
    codes['|'] = 0x04;
    codes['^'] = 0x06;
    codes['*'] = 0x07;
    codes['/'] = 0x08;
    codes['>'] = 0x09;
    codes['<'] = 0x0A;
    codes['?'] = 0x0B;
    codes['('] = 0x0C;
    codes[')'] = 0x0D;
    return codes;
}();

// The byte code of an operator character; 0 for one without.
uint8_t OperatorCode(char c) {
    return kOperatorCodes[static_cast<unsigned char>(c)];
}

}  // namespace

const FlatTags::Entry& FlatTags::Beyond(size_t i) {
    // Returned once the walk has ended: its tag and file tag are kEndTag and it starts no
    // expansion, so reads past the end see an end tag.
    static constexpr Entry kEnd{&kEndTag, &kEndTag, nullptr};
    while (i >= m_nCount) {
        if (!Pull()) {
            return kEnd;
        }
    }
    // The ring size is a power of two, so i & m_nMask is i modulo the size; absolute indices keep
    // growing while ring slots are reused.
    return m_ring[i & m_nMask];
}

// Appends the next tags of the walk, a few at a time; false once the walk is over.
bool FlatTags::Pull() {
    if (m_stack.empty()) {
        return false;
    }
    // Free slots are the ring size minus the live entries from m_nFirst to m_nCount.
    if (m_ring.size() - (m_nCount - m_nFirst) < kPullAtOnce) {
        // Room for what the walk looks ahead at and the tags pulled now.
        std::vector<Entry> ring(m_ring.size() * 2);
        // Each live entry moves to its slot under the new mask, since i & mask changes with the
        // size: index 9 sits in slot 1 of a ring of 8 and in slot 9 of a ring of 16.
        for (size_t j = m_nFirst; j < m_nCount; ++j) {
            ring[j & (ring.size() - 1)] = m_ring[j & m_nMask];
        }
        m_ring.swap(ring);
        m_nMask = m_ring.size() - 1;
    }
    const size_t mask = m_nMask;
    const size_t before = m_nCount;
    size_t count = m_nCount;
    // Local copies of the top frame's run and position, written back to the frame after the loop.
    const Tag* run = m_stack.back().pRun;
    size_t next = m_stack.back().nNext;
    // Appends at most kPullAtOnce leaf tags per call, which the room ensured above covers.
    while (count - before < kPullAtOnce) {
        const Tag& tag = run[next];
        if (tag.nKind == TAG_END) {
            m_stack.pop_back();
            // An expansion ended before its first tag starts nothing.
            m_pStarting = nullptr;
            if (m_stack.empty()) {
                break;
            }
            run = m_stack.back().pRun;
            next = m_stack.back().nNext;
            continue;
        }
        ++next;
        if (tag.pExpansion) {
            // next is already past the expansion tag, so the outer run resumes after it.
            Enter(tag, next);
            run = tag.pExpansion;
            next = 0;
            continue;
        }
        const Tag* starting = m_pStarting;
        m_pStarting = nullptr;
        // Each entry holds the tag, the file tag it stands for (the tag itself at the top level),
        // and the expansion starting at it, if any.
        m_ring[count++ & mask] = {&tag, m_stack.size() == 1 ? &tag : m_pFileTag, starting};
        if (starting && m_blocks.Meet(starting)) {
            // Stop here, so that the code generator can skip the rest unwalked.
            m_nBlockAt = count - 1;
            m_nBlockDepth = m_nStartingDepth;
            break;
        }
    }
    if (!m_stack.empty()) {
        // Saves the top frame's position for the next Pull.
        m_stack.back().nNext = next;
    }
    m_nCount = count;
    // Each path out of the loop with the walk still going has appended a tag, so false means the
    // walk is over.
    return count != before;
}

// The n tags from i are the expansion's leaf tags, so i + n is the index after it either way.
// Example: a block at 40 with 6 tags resumes at 46, and if the walk is still at 40, indices 41 to
// 45 are never produced.
size_t FlatTags::SkipExpansion(size_t i, size_t n) {
    if (i == m_nBlockAt && i + 1 == m_nCount) {
        // The walk is still at the expansion's first tag: leave the expansion.
        m_stack.resize(m_nBlockDepth);
        m_nCount = i + n;
        // m_nFirst moves to the new count, since no entry before it is live any more.
        m_nFirst = m_nCount;
        m_nBlockAt = SIZE_MAX;
    }
    return i + n;
}

bool CodeGenerator::Run(const TagList& tags) {
    FlatTags flat(tags, m_blocks);
    m_pFlat = &flat;
    size_t i = 0;
    // Numbers and operators, most of any profile, need no look ahead; they are
    // compiled straight from the expansions while they fit for sure.
    const auto compile = [this](const Tag& tag) {
        // 5 bytes is the longest number code, a leading byte and four value bytes.
        if (tag.nKind == TAG_NUMBER && m_image.Fits(5)) {
            EmitNumber(WrappedValue(tag.strText));
            return true;
        }
        if (tag.nKind == TAG_OPERATOR && OperatorCode(tag.strText[0]) != 0 && m_image.Fits(1)) {
            m_image.Append({OperatorCode(tag.strText[0])});
            return true;
        }
        // A comment is consumed with no code; any other tag returns false and ends the direct run.
        return IsComment(tag.nKind);
    };
    const auto known = [this](const CodeBlocks::Block& block) {
        if (!m_image.Fits(block.nBytes)) {
            return false;
        }
        m_image.Append(m_blocks.Bytes() + block.nOffset, block.nBytes);
        return true;
    };
    for (;;) {
        i = flat.CompileOn(i, compile, known);
        const FlatTags::Entry& entry = flat.At(i);
        const Tag& tag = *entry.pTag;
        if (entry.pExpansion) {
            // An expansion met before with only numbers and operators: its code at once.
            const CodeBlocks::Block* block = m_blocks.Find(entry.pExpansion);
            // A block that does not fit goes to Step, which reports the size error at this tag.
            if (block && known(*block)) {
                i = flat.SkipExpansion(i, block->nTags);
                flat.Release(i);
                continue;
            }
        }
        // m_nCurrent is where CodeTooLarge reports.
        m_nCurrent = i;
        if (tag.nKind == TAG_END) {
            break;
        }
        if (!Step(i)) {
            return false;
        }
        flat.Release(i);
    }
    if (!m_conditions.empty()) {
        return ConditionError(*m_conditions.back().pDirective);
    }
    return PatchReferences();
}

void CodeBlocks::Grow() {
    // The first call sizes the table at kFirstSlotBits, and later calls quadruple it up to
    // kMostSlotBits, each time dropping every block and all cached bytes. At the cap the table is
    // kept and only the new-block count resets.
    if (m_blocks.empty()) {
        m_nSlotBits = kFirstSlotBits;
    } else if (m_nSlotBits < kMostSlotBits) {
        m_nSlotBits += 2;
    } else {
        m_nNew = 0;
        return;
    }
    m_blocks.assign(size_t{1} << m_nSlotBits, Block{});
    m_bytes.clear();
    m_nNew = 0;
}

void CodeBlocks::Make(Block& block) {
    // bMade is set first, so an expansion found not plain, or too long, stays made with bPlain
    // false.
    block.bMade = true;
    if (m_bytes.size() > kBytesKept) {
        // Long ones come and go: start afresh rather than grow without end.
        m_bytes.clear();
        // Other blocks are reset because their offsets point into the cleared bytes; this block's
        // offset is set below.
        for (Block& other : m_blocks) {
            if (&other != &block) {
                other = Block{};
            }
        }
    }
    const size_t offset = m_bytes.size();
    uint32_t tags = 0;
    // Walks nested expansions with a stack of tag pointers, each run ended by TAG_END, in the same
    // order FlatTags produces.
    m_walk.assign(1, block.pExpansion);
    while (!m_walk.empty()) {
        const Tag* tag = m_walk.back();
        if (tag->nKind == TAG_END) {
            m_walk.pop_back();
            continue;
        }
        m_walk.back() = tag + 1;
        if (tag->pExpansion) {
            m_walk.push_back(tag->pExpansion);
            continue;
        }
        // Comments count toward nTags though they add no bytes, because each is an entry the flat
        // walk steps over.
        if (++tags > kMaxTags) {
            // The bytes appended for this block are dropped, and the block stays not plain.
            m_bytes.resize(offset);
            return;
        }
        if (tag->nKind == TAG_NUMBER) {
            size_t n = 0;
            // NumberCode gives the code and its length n, which is written low byte first.
            const uint64_t code = NumberCode(WrappedValue(tag->strText), n);
            for (size_t b = 0; b < n; ++b) {
                m_bytes.push_back(static_cast<uint8_t>(code >> (8 * b)));
            }
        } else if (tag->nKind == TAG_OPERATOR && OperatorCode(tag->strText[0]) != 0) {
            m_bytes.push_back(OperatorCode(tag->strText[0]));
        } else if (!IsComment(tag->nKind)) {
            m_bytes.resize(offset);
            return;
        }
    }
    block.bPlain = true;
    block.nTags = tags;
    block.nOffset = static_cast<uint32_t>(offset);
    block.nBytes = static_cast<uint32_t>(m_bytes.size() - offset);
}

bool CodeGenerator::Step(size_t& i) {
    const Tag& tag = (*m_pFlat)[i];
    switch (tag.nKind) {
    case TAG_COMMENT:
    case TAG_DOC_COMMENT:
    case TAG_LINE_COMMENT:
        ++i;
        return true;
    case TAG_NUMBER:
        ++i;
        return EmitNumber(WrappedValue(tag.strText));
    case TAG_STRING: {
        ++i;
        const std::string_view text = Unquoted(tag);
        if (!Room(text.size() + 2)) {
            return false;
        }
        m_image.Append({0x80});
        m_image.Append(text);
        m_image.Append({0x00});
        return true;
    }
    case TAG_OPERATOR: {
        ++i;
        const uint8_t code = OperatorCode(tag.strText[0]);
        if (code == 0) {
            // i has already moved past the operator, so i - 1 locates it.
            return Error(FormatText(texts::kBadOperator, {tag.strText}), i - 1);
        }
        return Emit({code});
    }
    case TAG_NAME:
        return Name(i);
    case TAG_DIRECTIVE:
        return Directive(i);
    case TAG_SETTING:
        return Setting(i);
    default:
        m_messages.Add(std::string(texts::kInternalError), -1, -1, m_filePath);
        return false;
    }
}

bool CodeGenerator::Name(size_t& i) {
    const Tag& tag = (*m_pFlat)[i];
    const ptrdiff_t k = m_referenceIndex.Find(tag.strText);
    if (k >= 0) {
        const size_t next = NextSignificant(i);
        if ((*m_pFlat)[next].nKind == TAG_COLON) {
            m_references[k].nCodePos = static_cast<int32_t>(m_image.Size());
            // The label keeps the file tag, so a discarded-label error points at the file text
            // even for a label from a macro.
            m_labels[k] = &m_pFlat->FileTagOf(i);
            i = next + 1;
            return true;
        }
        ++i;
        const uint8_t width = m_settings.nAddrWidth;
        size_t slot = 0;
        if (!EmitSlot(0x8A, width, slot)) {
            return false;
        }
        std::string& uses = m_references[k].strUses;
        if (!uses.empty()) {
            uses += ' ';
        }
        uses += std::to_string(slot);
        m_uses.push_back({static_cast<size_t>(k), slot, width});
        return true;
    }
    if (m_pFlat->Expanded(i)) {
        // Only a use can come from an expansion; a name the file does not know
        // would otherwise drop the code up to the next brace.
        return Error(FormatText(texts::kUndefinedName, {tag.strText}), i);
    }
    // A macro definition: its name and body produce no code.
    while ((*m_pFlat)[i].nKind != TAG_END && (*m_pFlat)[i].nKind != TAG_CLOSE) {
        ++i;
    }
    if ((*m_pFlat)[i].nKind == TAG_CLOSE) {
        ++i;
    }
    return true;
}

bool CodeGenerator::PatchReferences() {
    for (const Use& use : m_uses) {
        const ReferenceRecord& reference = m_references[use.nReference];
        if (reference.nCodePos < 0) {
            // Every label is placed by the walk, so an unplaced one was discarded.
            const Tag* label = m_labels[use.nReference];
            // m_labels already holds file tags, so no origin lookup is needed.
            const Tag& at = label ? *label : kEndTag;
            m_messages.Add(FormatText(texts::kLabelDiscarded, {reference.strName}), at.nStart,
                           at.nEnd, m_filePath);
            return false;
        }
        m_image.Patch(use.nSlot, static_cast<uint32_t>(reference.nCodePos), use.nWidth);
    }
    return true;
}

size_t CodeGenerator::NextSignificant(size_t i) const {
    size_t j = i + 1;
    while ((*m_pFlat)[j].nKind != TAG_END && IsComment((*m_pFlat)[j].nKind)) {
        ++j;
    }
    return j;
}

bool CodeGenerator::CodeTooLarge() {
    return Error(FormatText(texts::kCodeTooLarge, {std::to_string(CMPL_MAX_CODE_BYTES)}), m_nCurrent);
}

// An operand slot of width zero bytes after code; returns its offset.
bool CodeGenerator::EmitSlot(uint8_t code, uint8_t width, size_t& slot) {
    // Room for the code byte and the slot is checked together, so the code byte is never appended
    // without its slot.
    if (!Room(1 + size_t{width})) {
        return false;
    }
    m_image.Append({code});
    slot = m_image.Size();
    m_image.AppendZeros(width);
    return true;
}

// directive: the file's tag the directive is or came from.
bool CodeGenerator::ConditionError(const Tag& directive) {
    // The location is the given tag itself, with no origin lookup, unlike Error.
    m_messages.Add(FormatText(texts::kConditionMisuse, {directive.strText}), directive.nStart,
                   directive.nEnd, m_filePath);
    return false;
}

bool CodeGenerator::Error(std::string text, size_t i) {
    // Errors point at the file tag that entry i came from.
    const Tag& origin = m_pFlat->FileTagOf(i);
    m_messages.Add(std::move(text), origin.nStart, origin.nEnd, m_filePath);
    return false;
}

bool cmpl_GenerateCode(const std::string& filePath, const TagList& tags, ReferenceTable& references,
                       MessageList& messages, CompileSettings& settings, CodeBuffer& code) {
    CodeGenerator generator(filePath, references, messages, settings, code);
    return generator.Run(tags);
}
