/*
 * Compiles one file's tags into bytes appended to a shared code buffer. Flatten first expands
 * macro uses into a flat list of leaf tag pointers. CodeGenerator then walks that list with Step,
 * whose handlers each consume their tag and operands and emit bytes. Settings tags change the
 * CompileSettings that later emission reads, such as the address width. Forward targets are left
 * as zero slots: conditionals are patched when their closing directive arrives, and reference uses
 * are patched from label positions after the whole walk, so a label may follow its uses. Messages
 * point at the outermost file tag a tag came from; an error ends the walk, while a redefined event
 * or an overlong title only adds a message.
 */
#include <limits>

#include "TagWalk.h"
#include "Texts.h"
#include "compiler/Compile.h"
#include "compiler/NameIndex.h"

namespace {

// Appended to end each flat list so the walk stops on it, and used as the location when a label
// was never placed.
const Tag kEndTag;

// Longest title the programmer can split from the code: it reads at most 20 bytes
// for the program name.
constexpr size_t kMaxTitleBytes = 20;

// Returns 0 for any character without an operator byte; Step turns that 0 into a bad-operator
// error.
uint8_t OperatorCode(char c) {
    switch (c) {
    case '+': return 0x01;
    case '-': return 0x02;
    case '&': return 0x03;
    case '|': return 0x04;
    case '^': return 0x06;
    case '*': return 0x07;
    case '/': return 0x08;
    case '>': return 0x09;
    case '<': return 0x0A;
    case '?': return 0x0B;
    case '(': return 0x0C;
    case ')': return 0x0D;
    default: return 0;
    }
}

// The digits as a number modulo 2^32, as number tags are compiled.
uint32_t WrappedValue(std::string_view digits) {
    uint32_t value = 0;
    for (const char c : digits) {
        // Unsigned arithmetic wraps, so "4294967297" (2^32 + 1) yields 1.
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// The digits as a number at full precision, saturating far above any maximum.
uint64_t FullValue(std::string_view digits) {
    // Stops once value exceeds max/10 - 9, before value * 10 + 9 could overflow. Any string of 20
    // or more significant digits gives UINT64_MAX, which is above every maximum passed to
    // cmpl_CheckOperand here.
    constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max() / 10 - 9;
    uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10u + static_cast<uint64_t>(c - '0');
        if (value > kSaturated) {
            return std::numeric_limits<uint64_t>::max();
        }
    }
    return value;
}

std::string_view Unquoted(const Tag& tag) {
    const std::string_view text = tag.strText;
    // Drops the first and last characters, the quotes, and gives an empty view for text shorter
    // than 2. The view points into tag.strText.
    return text.size() < 2 ? std::string_view() : text.substr(1, text.size() - 2);
}

// The file's tags with every macro use replaced by its expansion, recursively,
// ended by an end tag.
void Flatten(const TagList& tags, std::vector<const Tag*>& flat) {
    // Frames form an explicit stack: each holds a tag list and the index of its next tag, and is
    // popped at that list's TAG_END.
    struct Frame {
        const TagList* pList;
        size_t nNext;
    };
    std::vector<Frame> stack{{&tags, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const Tag& tag = (*frame.pList)[frame.nNext];
        if (tag.nKind == TAG_END) {
            stack.pop_back();
            continue;
        }
        // nNext is advanced before the push because push_back can reallocate the stack and leave
        // frame dangling. Once the expansion is popped, the walk resumes at the tag after the
        // macro use.
        ++frame.nNext;
        if (tag.pExpansion) {
            stack.push_back({tag.pExpansion.get(), 0});
        } else {
            flat.push_back(&tag);
        }
    }
    flat.push_back(&kEndTag);
}

// Compiles one file's flat list into the shared code buffer.
class CodeGenerator {
public:
    // m_labels starts with one null entry per reference, and the name index is built over the
    // references as passed in.
    CodeGenerator(const std::string& filePath, ReferenceTable& references, MessageList& messages,
                  CompileSettings& settings, CodeBuffer& code)
        : m_filePath(filePath),
          m_references(references),
          m_referenceIndex(references),
          m_messages(messages),
          m_settings(settings),
          m_code(code),
          m_labels(references.size(), nullptr) {}

    bool Run(const TagList& tags) {
        Flatten(tags, m_flat);
        size_t i = 0;
        // On success Step always moves i forward, so the loop reaches the end tag; m_pCurrent
        // tells Reserve where to report overflow.
        while (m_flat[i]->nKind != TAG_END) {
            m_pCurrent = m_flat[i];
            if (!Step(i)) {
                return false;
            }
        }
        if (!m_conditions.empty()) {
            // A conditional left open is reported at the innermost one, the last pushed.
            return ConditionError(*m_conditions.back().pDirective);
        }
        return PatchReferences();
    }

private:
    // A conditional still open: its operand slots and the widths they were reserved with.
    struct Condition {
        size_t nIfSlot = 0;
        uint8_t nIfWidth = 0;
        ptrdiff_t nElseSlot = -1;
        uint8_t nElseWidth = 0;
        const Tag* pDirective = nullptr;
    };

    // An operand slot that takes a reference's label offset once the file is done.
    struct Use {
        size_t nReference = 0;
        size_t nSlot = 0;
        // The width in force when the slot was emitted, since ##A may change nAddrWidth before
        // patching.
        uint8_t nWidth = 0;
    };

    // Compiles the tag at i and moves i past what it consumed.
    bool Step(size_t& i) {
        const Tag& tag = *m_flat[i];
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
            // A string takes a leading byte, its unquoted bytes and a terminating zero, hence size
            // + 2: "ab" emits 4 bytes.
            if (!Reserve(text.size() + 2)) {
                return false;
            }
            m_code.push_back(0x80);
            m_code.insert(m_code.end(), text.begin(), text.end());
            m_code.push_back(0x00);
            return true;
        }
        case TAG_OPERATOR: {
            ++i;
            const uint8_t code = OperatorCode(tag.strText[0]);
            if (code == 0) {
                return Error(FormatText(texts::kBadOperator, {tag.strText}), tag);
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
            // Any other kind ends the walk with an internal error that has no location.
            m_messages.Add(std::string(texts::kInternalError), -1, -1, m_filePath);
            return false;
        }
    }

    bool Name(size_t& i) {
        const Tag& tag = *m_flat[i];
        // k >= 0 means the name is a reference; a following colon, with comments allowed between,
        // makes it a label, and anything else makes it a use.
        const ptrdiff_t k = m_referenceIndex.Find(tag.strText);
        if (k >= 0) {
            const size_t next = NextSignificant(i);
            if (m_flat[next]->nKind == TAG_COLON) {
                // A label records the current code offset. A later label of the same name
                // overwrites it, and m_labels keeps the tag for error messages.
                m_references[k].nCodePos = static_cast<int32_t>(m_code.size());
                m_labels[k] = &tag;
                i = next + 1;
                return true;
            }
            ++i;
            const uint8_t width = m_settings.nAddrWidth;
            // A use emits one byte and nAddrWidth zero bytes, and slot is the offset of the zeros:
            // with code size 10 and width 2, the byte goes at 10 and the slot is 11.
            if (!Emit({0x8A}) || !EmitZeros(width)) {
                return false;
            }
            const size_t slot = m_code.size() - width;
            std::string& uses = m_references[k].strUses;
            // strUses lists every slot offset as decimal text separated by spaces, for example "11
            // 27".
            if (!uses.empty()) {
                uses += ' ';
            }
            uses += std::to_string(slot);
            m_uses.push_back({static_cast<size_t>(k), slot, width});
            return true;
        }
        if (tag.pOrigin) {
            // Only a use can come from an expansion; a name the file does not know
            // would otherwise drop the code up to the next brace.
            return Error(FormatText(texts::kUndefinedName, {tag.strText}), tag);
        }
        // A macro definition: its name and body produce no code.
        while (m_flat[i]->nKind != TAG_END && m_flat[i]->nKind != TAG_CLOSE) {
            ++i;
        }
        if (m_flat[i]->nKind == TAG_CLOSE) {
            ++i;
        }
        return true;
    }

    bool Directive(size_t& i) {
        const Tag& tag = *m_flat[i];
        if (tag.strText.size() < 2) {
            return Error(FormatText(texts::kUnfinishedDirective, {tag.strText}), tag);
        }
        const uint8_t width = m_settings.nAddrWidth;
        // The second character picks the directive; text shorter than 2 was rejected above.
        switch (tag.strText[1]) {
        case '.':
            ++i;
            return Emit({0xFF});
        case 'F':
            // The include step has compiled the file; only its name follows.
            i += m_flat[i + 1]->nKind == TAG_END ? 1 : 2;
            return true;
        case 'S':
            return Event(i);
        case 'M':
            return Pair(i);
        case 'I': {
            ++i;
            if (!Emit({0x44}) || !EmitZeros(width)) {
                return false;
            }
            m_conditions.push_back({m_code.size() - width, width, -1, 0, &tag});
            return true;
        }
        case 'e': {
            ++i;
            if (!Emit({0x42}) || !EmitZeros(width)) {
                return false;
            }
            if (m_conditions.empty() || m_conditions.back().nElseSlot >= 0) {
                return ConditionError(tag);
            }
            m_conditions.back().nElseSlot = static_cast<ptrdiff_t>(m_code.size() - width);
            m_conditions.back().nElseWidth = width;
            return true;
        }
        case 'i': {
            ++i;
            if (m_conditions.empty()) {
                return ConditionError(tag);
            }
            const Condition condition = m_conditions.back();
            m_conditions.pop_back();
            if (condition.nElseSlot < 0) {
                Patch(condition.nIfSlot, m_code.size(), condition.nIfWidth);
            } else {
                const auto elseSlot = static_cast<size_t>(condition.nElseSlot);
                Patch(condition.nIfSlot, elseSlot + condition.nElseWidth, condition.nIfWidth);
                Patch(elseSlot, m_code.size(), condition.nElseWidth);
            }
            return true;
        }
        default:
            return Error(FormatText(texts::kUnknownDirective, {tag.strText}), tag);
        }
    }

    // #S n: the event's code starts here; its slot in the event table points at it.
    bool Event(size_t& i) {
        const Tag& directive = *m_flat[i];
        const Tag& operand = *m_flat[i + 1];
        if (!cmpl_CheckOperand(m_filePath, operand, TAG_NUMBER, m_messages, EventMaximum())) {
            return false;
        }
        i += 2;
        const uint8_t width = m_settings.nAddrWidth;
        // Slots are indexed by event number: width 2 and #S 3 give bytes 6 and 7 of the table.
        const size_t slot = static_cast<size_t>(FullValue(operand.strText)) * width;
        // A non-zero slot means the event already has code. The message is added, but compilation
        // continues and the new position overwrites the slot.
        if (Read(slot, width) != 0) {
            const Tag& origin = OutermostOrigin(directive);
            m_messages.Add(FormatText(texts::kEventRedefined, {origin.strText}), origin.nStart,
                           origin.nEnd, m_filePath);
        }
        Patch(slot, m_code.size(), width);
        return true;
    }

    // The highest event number: within ##V's count, and with its slot inside the
    // table ##V reserved (a wider ##A after ##V makes fewer slots fit).
    int64_t EventMaximum() const {
        // Example: ##A 2 then ##V 10 gives a 20-byte table, and a later ##A 4 lowers the maximum
        // from 9 to 20 / 4 - 1 = 4. A count of 0 gives -1, which rejects every operand.
        int64_t maximum = int64_t{m_settings.nEventCount} - 1;
        if (m_settings.nAddrWidth > 0) {
            maximum = std::min(maximum, int64_t{m_settings.nEventTableSize} / m_settings.nAddrWidth - 1);
        }
        return maximum;
    }

    // #M a b: one operand of nPairWidth bytes, a × (nPairBase + 1) + b.
    bool Pair(size_t& i) {
        const auto width = static_cast<unsigned>(m_settings.nPairWidth);
        // Each number must fit the operand width: width 2 allows 0 to 65535, and width 0 allows
        // only 0.
        const int64_t maximum = static_cast<int64_t>((uint64_t{1} << (8 * width)) - 1);
        const Tag& first = *m_flat[i + 1];
        if (!cmpl_CheckOperand(m_filePath, first, TAG_NUMBER, m_messages, maximum)) {
            return false;
        }
        const Tag& second = *m_flat[i + 2];
        if (!cmpl_CheckOperand(m_filePath, second, TAG_NUMBER, m_messages, maximum)) {
            return false;
        }
        i += 3;
        // Example: ##m 255, ##M 2 and #M 1 2 give 1 × 256 + 2 = 258, emitted after the leading
        // byte as 0x02 0x01.
        const uint64_t value = FullValue(first.strText) * (uint64_t(m_settings.nPairBase) + 1) +
                               FullValue(second.strText);
        if (!Emit({0x40}) || !Reserve(width)) {
            return false;
        }
        for (unsigned b = 0; b < width; ++b) {
            // Written lowest byte first; bits above width bytes are not emitted.
            m_code.push_back(static_cast<uint8_t>(value >> (8 * b)));
        }
        return true;
    }

    bool Setting(size_t& i) {
        const Tag& tag = *m_flat[i];
        if (tag.strText.size() < 3) {
            return Error(FormatText(texts::kUnfinishedDirective, {tag.strText}), tag);
        }
        const Tag& operand = *m_flat[i + 1];
        // Shared parser for the numeric settings: it checks that the operand is a number no larger
        // than maximum, consumes the setting and its operand, and passes the value on. Every
        // maximum fits in int32_t, so the cast keeps the value.
        const auto number = [&](int64_t maximum, auto&& apply) {
            if (!cmpl_CheckOperand(m_filePath, operand, TAG_NUMBER, m_messages, maximum)) {
                return false;
            }
            i += 2;
            apply(static_cast<int32_t>(FullValue(operand.strText)));
            return true;
        };
        // The third character picks the setting; shorter text was rejected above.
        switch (tag.strText[2]) {
        case 'A':
            return number(4, [&](int32_t n) { m_settings.nAddrWidth = static_cast<uint8_t>(n); });
        case 'L':
            return number(1048576, [&](int32_t n) { m_settings.nLength = n; });
        case 'M':
            return number(4, [&](int32_t n) { m_settings.nPairWidth = n; });
        case 'N':
            return number(4, [&](int32_t n) { m_settings.nValueN = static_cast<uint8_t>(n); });
        case 'm':
            return number(2147483647, [&](int32_t n) { m_settings.nPairBase = n; });
        case 'V':
            return number(65536, [&](int32_t n) { ReserveEventTable(n); });
        case 'T':
            return Title(i);
        case 'G': {
            // The group name was checked when groups were collected; comments may
            // stand before it, and it produces no code.
            const size_t next = NextSignificant(i);
            i = m_flat[next]->nKind == TAG_STRING ? next + 1 : i + 1;
            return true;
        }
        default:
            return Error(FormatText(texts::kUnknownDirective, {tag.strText}), tag);
        }
    }

    bool Title(size_t& i) {
        const Tag& operand = *m_flat[i + 1];
        if (!cmpl_CheckOperand(m_filePath, operand, TAG_STRING, m_messages, 0)) {
            return false;
        }
        i += 2;
        // The title is stored even when too long; the length is only reported, and the setting
        // still succeeds.
        m_settings.strTitle = Unquoted(operand);
        if (m_settings.strTitle.size() > kMaxTitleBytes) {
            const Tag& origin = OutermostOrigin(operand);
            m_messages.Add(std::string(texts::kTitleTooLong), origin.nStart, origin.nEnd, m_filePath);
        }
        return true;
    }

    // ##V n: the code so far is replaced by an empty event table. Whatever pointed
    // into the discarded code goes with it: operand slots waiting for a label,
    // labels already placed, and conditionals still open.
    void ReserveEventTable(int32_t count) {
        m_settings.nEventCount = count;
        m_settings.nEventTableSize = count * m_settings.nAddrWidth;
        // Example: ##V 10 at width 2 leaves 20 zero bytes, so code after it starts at offset 20.
        m_code.assign(static_cast<size_t>(m_settings.nEventTableSize), 0);
        m_uses.clear();
        m_conditions.clear();
        // m_labels is left as it is, so PatchReferences can point a discarded label's uses at
        // where the label stood.
        for (ReferenceRecord& reference : m_references) {
            reference.strUses.clear();
            reference.nCodePos = -1;
        }
    }

    bool PatchReferences() {
        for (const Use& use : m_uses) {
            const ReferenceRecord& reference = m_references[use.nReference];
            if (reference.nCodePos < 0) {
                // Every label is placed by the walk, so an unplaced one was discarded.
                const Tag* label = m_labels[use.nReference];
                // A reference used but never labelled has no tag, so the end tag's location is
                // used.
                const Tag& at = label ? OutermostOrigin(*label) : kEndTag;
                m_messages.Add(FormatText(texts::kLabelDiscarded, {reference.strName}), at.nStart,
                               at.nEnd, m_filePath);
                return false;
            }
            // The walk stops at the first unresolved use; resolved slots get the label's offset in
            // the use's width.
            Patch(use.nSlot, static_cast<uint32_t>(reference.nCodePos), use.nWidth);
        }
        return true;
    }

    size_t NextSignificant(size_t i) const {
        size_t j = i + 1;
        // Stops at the end tag, so the result is always a readable index.
        while (m_flat[j]->nKind != TAG_END && IsComment(m_flat[j]->nKind)) {
            ++j;
        }
        return j;
    }

    // Room for n more bytes within the bound on the code image.
    bool Reserve(size_t n) {
        // CMPL_MAX_CODE_BYTES bounds the whole buffer, including bytes already in it when this
        // file started.
        if (m_code.size() + n <= CMPL_MAX_CODE_BYTES) {
            return true;
        }
        return Error(FormatText(texts::kCodeTooLarge, {std::to_string(CMPL_MAX_CODE_BYTES)}),
                     *m_pCurrent);
    }

    bool Emit(std::initializer_list<uint8_t> bytes) {
        if (!Reserve(bytes.size())) {
            return false;
        }
        m_code.insert(m_code.end(), bytes);
        return true;
    }

    bool EmitZeros(size_t n) {
        if (!Reserve(n)) {
            return false;
        }
        m_code.resize(m_code.size() + n, 0);
        return true;
    }

    bool EmitNumber(uint32_t value) {
        // Uses the smallest of 1, 2 or 4 bytes, lowest first, after a leading byte that differs
        // per length: 300 (0x12C) gives 0x82 0x2C 0x01.
        if (value <= 0xFF) {
            return Emit({0x81, static_cast<uint8_t>(value)});
        }
        if (value <= 0xFFFF) {
            return Emit({0x82, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
        }
        return Emit({0x84, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
    }

    // Writes value little-endian in width bytes at offset, growing the buffer if needed.
    void Patch(size_t offset, uint64_t value, uint8_t width) {
        // Width 0 writes nothing, so a slot reserved at width 0 stays empty.
        if (width == 0) {
            return;
        }
        // An event slot can lie past the end of the code, so the buffer is zero-filled up to it.
        if (offset + width > m_code.size()) {
            m_code.resize(offset + width, 0);
        }
        for (uint8_t b = 0; b < width; ++b) {
            m_code[offset + b] = static_cast<uint8_t>(value >> (8 * b));
        }
    }

    uint64_t Read(size_t offset, uint8_t width) const {
        uint64_t value = 0;
        // Bytes past the end read as zero, so an event slot not yet in the buffer counts as free.
        for (uint8_t b = 0; b < width && offset + b < m_code.size(); ++b) {
            value |= uint64_t{m_code[offset + b]} << (8 * b);
        }
        return value;
    }

    bool ConditionError(const Tag& directive) {
        const Tag& origin = OutermostOrigin(directive);
        // The message names the directive as written in the file, not the expanded tag.
        return Error(FormatText(texts::kConditionMisuse, {origin.strText}), directive);
    }

    // Reports text at the outermost origin of tag and fails.
    bool Error(std::string text, const Tag& tag) {
        const Tag& origin = OutermostOrigin(tag);
        m_messages.Add(std::move(text), origin.nStart, origin.nEnd, m_filePath);
        return false;
    }

    const std::string& m_filePath;
    ReferenceTable& m_references;
    const NameIndex<ReferenceTable> m_referenceIndex;
    MessageList& m_messages;
    CompileSettings& m_settings;
    CodeBuffer& m_code;
    // The file's leaf tags after Flatten, ending in kEndTag.
    std::vector<const Tag*> m_flat;
    // The tag being compiled, which Reserve uses as its error location.
    const Tag* m_pCurrent = &kEndTag;
    std::vector<Condition> m_conditions;
    std::vector<Use> m_uses;
    std::vector<const Tag*> m_labels;  // per reference: where its label was last placed
};

}  // namespace

bool cmpl_GenerateCode(const std::string& filePath, const TagList& tags, ReferenceTable& references,
                       MessageList& messages, CompileSettings& settings, CodeBuffer& code) {
    CodeGenerator generator(filePath, references, messages, settings, code);
    return generator.Run(tags);
}

// Reports at the outermost origin, so a bad operand from a macro is marked at the file text.
// Strings get only the kind check. Numbers must lie in 0..maximum, and a negative maximum rejects
// every number: ##A 5 reports the range 0 to 4.
bool cmpl_CheckOperand(const std::string& filePath, const Tag& operand, int32_t expectedKind,
                       MessageList& messages, int64_t maximum) {
    const Tag& origin = OutermostOrigin(operand);
    if (operand.nKind != expectedKind) {
        messages.Add(std::string(expectedKind == TAG_NUMBER ? texts::kNumberExpected
                                                            : texts::kStringExpected),
                     origin.nStart, origin.nEnd, filePath);
        return false;
    }
    if (expectedKind == TAG_NUMBER &&
        (maximum < 0 || FullValue(operand.strText) > static_cast<uint64_t>(maximum))) {
        messages.Add(FormatText(texts::kOutOfRange, {"0", std::to_string(maximum)}), origin.nStart,
                     origin.nEnd, filePath);
        return false;
    }
    return true;
}
