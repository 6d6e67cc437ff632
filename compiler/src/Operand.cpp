/*
 * Checks that an operand tag has the expected kind and, for a number, that it lies in 0..maximum,
 * reporting either failure at origin's span.
 */
#include "Numbers.h"
#include "Texts.h"
#include "compiler/Compile.h"

bool cmpl_CheckOperand(const std::string& filePath, const Tag& operand, const Tag& origin,
                       int32_t expectedKind, MessageList& messages, int64_t maximum) {
    if (operand.nKind != expectedKind) {
        messages.Add(std::string(expectedKind == TAG_NUMBER ? texts::kNumberExpected
                                                            : texts::kStringExpected),
                     origin.nStart, origin.nEnd, filePath);
        return false;
    }
    // FullValue saturates instead of wrapping, so a 25-digit number is out of range; a negative
    // maximum rejects every number.
    if (expectedKind == TAG_NUMBER &&
        (maximum < 0 || FullValue(operand.strText) > static_cast<uint64_t>(maximum))) {
        messages.Add(FormatText(texts::kOutOfRange, {"0", std::to_string(maximum)}), origin.nStart,
                     origin.nEnd, filePath);
        return false;
    }
    return true;
}
