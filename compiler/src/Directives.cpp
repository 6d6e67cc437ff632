#include <algorithm>

#include "CodeGenerator.h"
#include "Numbers.h"
#include "Texts.h"

namespace {

// Longest title the programmer can split from the code: it reads at most 20 bytes
// for the program name.
constexpr size_t kMaxTitleBytes = 20;

}  // namespace

bool CodeGenerator::Directive(size_t& i) {
    const Tag& tag = (*m_pFlat)[i];
    if (tag.strText.size() < 2) {
        return Error(FormatText(texts::kUnfinishedDirective, {tag.strText}), i);
    }
    const uint8_t width = m_settings.nAddrWidth;
    switch (tag.strText[1]) {
    case '.':
        ++i;
        return Emit({0xFF});
    case 'F':
        // The include step has compiled the file; only its name follows.
        i += (*m_pFlat)[i + 1].nKind == TAG_END ? 1 : 2;
        return true;
    case 'S':
        return Event(i);
    case 'M':
        return Pair(i);
    case 'I': {
        ++i;
        size_t slot = 0;
        if (!EmitSlot(0x44, width, slot)) {
            return false;
        }
        m_conditions.push_back({slot, width, -1, 0, &m_pFlat->FileTagOf(i - 1)});
        return true;
    }
    case 'e': {
        ++i;
        size_t slot = 0;
        if (!EmitSlot(0x42, width, slot)) {
            return false;
        }
        if (m_conditions.empty() || m_conditions.back().nElseSlot >= 0) {
            return ConditionError(m_pFlat->FileTagOf(i - 1));
        }
        m_conditions.back().nElseSlot = static_cast<ptrdiff_t>(slot);
        m_conditions.back().nElseWidth = width;
        return true;
    }
    case 'i': {
        ++i;
        if (m_conditions.empty()) {
            return ConditionError(m_pFlat->FileTagOf(i - 1));
        }
        const Condition condition = m_conditions.back();
        m_conditions.pop_back();
        if (condition.nElseSlot < 0) {
            m_image.Patch(condition.nIfSlot, m_image.Size(), condition.nIfWidth);
        } else {
            const auto elseSlot = static_cast<size_t>(condition.nElseSlot);
            m_image.Patch(condition.nIfSlot, elseSlot + condition.nElseWidth, condition.nIfWidth);
            m_image.Patch(elseSlot, m_image.Size(), condition.nElseWidth);
        }
        return true;
    }
    default:
        return Error(FormatText(texts::kUnknownDirective, {tag.strText}), i);
    }
}

// #S n: the event's code starts here; its slot in the event table points at it.
bool CodeGenerator::Event(size_t& i) {
    const Tag& directive = m_pFlat->FileTagOf(i);
    const Tag& operand = (*m_pFlat)[i + 1];
    if (!CheckOperand(i + 1, TAG_NUMBER, EventMaximum())) {
        return false;
    }
    i += 2;
    const uint8_t width = m_settings.nAddrWidth;
    const size_t slot = static_cast<size_t>(FullValue(operand.strText)) * width;
    if (m_image.Read(slot, width) != 0) {
        m_messages.Add(FormatText(texts::kEventRedefined, {directive.strText}), directive.nStart,
                       directive.nEnd, m_filePath);
    }
    m_image.Patch(slot, m_image.Size(), width);
    return true;
}

// The highest event number: within ##V's count, and with its slot inside the
// table ##V reserved (a wider ##A after ##V makes fewer slots fit).
int64_t CodeGenerator::EventMaximum() const {
    int64_t maximum = int64_t{m_settings.nEventCount} - 1;
    if (m_settings.nAddrWidth > 0) {
        maximum = std::min(maximum, int64_t{m_settings.nEventTableSize} / m_settings.nAddrWidth - 1);
    }
    return maximum;
}

// #M a b: one operand of nPairWidth bytes, a × (nPairBase + 1) + b.
bool CodeGenerator::Pair(size_t& i) {
    const auto width = static_cast<unsigned>(m_settings.nPairWidth);
    const int64_t maximum = static_cast<int64_t>((uint64_t{1} << (8 * width)) - 1);
    const Tag& first = (*m_pFlat)[i + 1];
    if (!CheckOperand(i + 1, TAG_NUMBER, maximum)) {
        return false;
    }
    const Tag& second = (*m_pFlat)[i + 2];
    if (!CheckOperand(i + 2, TAG_NUMBER, maximum)) {
        return false;
    }
    i += 3;
    const uint64_t value = FullValue(first.strText) * (uint64_t(m_settings.nPairBase) + 1) +
                           FullValue(second.strText);
    if (!Room(1 + size_t{width})) {
        return false;
    }
    m_image.Append({0x40});
    m_image.AppendLittleEndian(value, width);
    return true;
}

bool CodeGenerator::Setting(size_t& i) {
    const Tag& tag = (*m_pFlat)[i];
    if (tag.strText.size() < 3) {
        return Error(FormatText(texts::kUnfinishedDirective, {tag.strText}), i);
    }
    const Tag& operand = (*m_pFlat)[i + 1];
    const auto number = [&](int64_t maximum, auto&& apply) {
        if (!CheckOperand(i + 1, TAG_NUMBER, maximum)) {
            return false;
        }
        i += 2;
        apply(static_cast<int32_t>(FullValue(operand.strText)));
        return true;
    };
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
        i = (*m_pFlat)[next].nKind == TAG_STRING ? next + 1 : i + 1;
        return true;
    }
    default:
        return Error(FormatText(texts::kUnknownDirective, {tag.strText}), i);
    }
}

bool CodeGenerator::Title(size_t& i) {
    const Tag& operand = (*m_pFlat)[i + 1];
    if (!CheckOperand(i + 1, TAG_STRING, 0)) {
        return false;
    }
    i += 2;
    m_settings.strTitle = Unquoted(operand);
    if (m_settings.strTitle.size() > kMaxTitleBytes) {
        const Tag& origin = m_pFlat->FileTagOf(i - 1);
        m_messages.Add(std::string(texts::kTitleTooLong), origin.nStart, origin.nEnd, m_filePath);
    }
    return true;
}

// ##V n: the code so far is replaced by an empty event table. Whatever pointed
// into the discarded code goes with it: operand slots waiting for a label,
// labels already placed, and conditionals still open.
void CodeGenerator::ReserveEventTable(int32_t count) {
    m_settings.nEventCount = count;
    m_settings.nEventTableSize = count * m_settings.nAddrWidth;
    m_image.Reset(static_cast<size_t>(m_settings.nEventTableSize));
    m_uses.clear();
    m_conditions.clear();
    for (ReferenceRecord& reference : m_references) {
        reference.strUses.clear();
        reference.nCodePos = -1;
    }
}

