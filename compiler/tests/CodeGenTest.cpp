// Code generation: profile text to code image bytes and messages.

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Each case gives a name, the profile text, the expected code image as hex bytes and any expected
// messages. A nullptr image goes with the cases that expect an error.
TEST(CodeGen, WorkedExamples) {
    test::CheckCodeCases({
        {"no code", "", ""},
        {"empty event table", "##V 3", "00 00 00 00 00 00"},
        {"title, table and one event", "##T \"abc\" ##V 2 #S 0 7 #.", "04 00 00 00 81 07 FF"},
        {"event with a macro", "##V 4 #S 1 5 + X #. X { 300 }",
         "00 00 08 00 00 00 00 00 81 05 01 82 2C 01 FF"},
        {"if and else", "##V 4 #S 0 #I 1 #e 2 #i",
         "08 00 00 00 00 00 00 00 44 10 00 81 01 42 12 00 81 02"},
        {"nested conditionals", "#I #I 1 #i #e 2 #i", "44 0B 00 44 08 00 81 01 42 0D 00 81 02"},
    });
}

TEST(CodeGen, Values) {
    // 255 fits one byte after 81, 256 and 65535 take two little-endian bytes after 82, and 65536
    // takes four after 84. 4294967296 wraps to 0, so it takes the one-byte form. Strings are
    // emitted as code page 1251 bytes plus a NUL. ##G consumes the string after it, so only the
    // second string appears.
    test::CheckCodeCases({
        {"number widths", "255 256 65535 65536 4294967295",
         "81 FF 82 00 01 82 FF FF 84 00 00 01 00 84 FF FF FF FF"},
        {"numbers wrap modulo 2^32", "4294967296 4294967297", "81 00 81 01"},
        {"leading zeros", "0007", "81 07"},
        {"negative number is an operator and a number", "-5", "02 81 05"},
        {"operators", "+ - & | ^ * / > < ? ( )", "01 02 03 04 06 07 08 09 0A 0B 0C 0D"},
        {"string", "\"Привет\"", "80 CF F0 E8 E2 E5 F2 00"},
        {"empty string", "\"\"", "80 00"},
        {"group emits nothing, a string elsewhere does", "##G \"g\" \"s\"", "80 73 00"},
        {"definitions produce no code", "A { 1 2 3 } 4", "81 04"},
        {"end of profile", "#.", "FF"},
    });
}

// With no ##V the table has no slots, so the range for #S is 0 to -1. In "event twice", slot 2
// ends as 0A 00, the offset of the second event's 81 02, while the first event's 81 01 stays in
// the image.
TEST(CodeGen, EventsAndPairs) {
    // #M packs its operands into the bytes after 40. 1 and 2 give 12 (1*16+2), and 20 and 0 give
    // 320, of which only the low byte 40 is kept. After ##M 2 ##m 59, 22 and 30 give 46 05,
    // little-endian 1350. Under ##A 1 the table slot is the single byte 01 and x is referenced as
    // 8A 05, its label being at 5. ##A 0 leaves an empty table and a bare 8A.
    test::CheckCodeCases({
        {"event without a table", "#S 0", nullptr,
         {"t.ev:3-3: Ошибка: числовой параметр вне допустимого диапазона (0 - -1)."}},
        {"event twice", "##V 4 #S 2 1 #S 2 2", "00 00 00 00 0A 00 00 00 81 01 81 02",
         {"t.ev:13-14: Предупреждение: '#S': множественное переопределение события."}},
        {"event number from a macro", "##V 2 E { 1 } #S E #.", "00 00 04 00 FF"},
        {"pair", "#M 1 2", "40 12"},
        {"pair operand above a byte", "#M 300 0", nullptr,
         {"t.ev:3-5: Ошибка: числовой параметр вне допустимого диапазона (0 - 255)."}},
        {"pair keeps the low bytes", "#M 20 0", "40 40"},
        {"pair of two bytes with base 59", "##M 2 ##m 59 #M 22 30", "40 46 05"},
        {"pair of no bytes", "##M 0 #M 0 0", "40"},
        {"pair operand missing", "#M 1", nullptr,
         {"t.ev:-1--1: Ошибка: ожидается числовой параметр."}},
        {"address width 1", "##A 1 ##V 1 #S 0 x 7 x: #.", "01 8A 05 81 07 FF"},
        {"address width 3", "##A 3 ##V 1 #S 0 #.", "03 00 00 FF"},
        {"address width 0", "##A 0 ##V 3 #S 2 x x: #.", "8A FF"},
    });
}

TEST(CodeGen, Macros) {
    // Each expansion of C gets its own target: the first 44 points to 05, where the second copy
    // starts, and the second to 0A, the end. With two x: labels, every use is patched to the later
    // one at offset 5, even the use between them.
    test::CheckCodeCases({
        {"conditional in a body at each use", "C { #I 1 #i } C C", "44 05 00 81 01 44 0A 00 81 01"},
        {"error in a body is shown at the use", "M { #Q } M", nullptr,
         {"t.ev:9-9: Ошибка: '#Q': неизвестная директива."}},
        {"condition error names the use", "E { #e } E", nullptr,
         {"t.ev:9-9: Ошибка: 'E': неверное использование оператора условия."}},
        {"reference used in a body", "J { x } J x: J", "8A 03 00 8A 03 00"},
        {"reference used before and after its label", "x 1 x: x", "8A 05 00 81 01 8A 05 00"},
        {"label declared twice uses the later", "x: 1 x x: 2", "81 01 8A 05 00 81 02"},
    });
}

TEST(CodeGen, DirectiveErrors) {
    test::CheckCodeCases({
        {"hash alone", "#", nullptr, {"t.ev:0-0: Ошибка: '#': незавершённая директива."}},
        {"unknown directive", "#Q", nullptr, {"t.ev:0-1: Ошибка: '#Q': неизвестная директива."}},
        {"setting without its letter", "##", nullptr, {"t.ev:0-1: Ошибка: '##': незавершённая директива."}},
        {"unknown setting", "##Q 1", nullptr, {"t.ev:0-2: Ошибка: '##Q': неизвестная директива."}},
        {"else without if", "#e", nullptr,
         {"t.ev:0-1: Ошибка: '#e': неверное использование оператора условия."}},
        {"end without if", "#i", nullptr,
         {"t.ev:0-1: Ошибка: '#i': неверное использование оператора условия."}},
        {"second else", "#I #e #e #i", nullptr,
         {"t.ev:6-7: Ошибка: '#e': неверное использование оператора условия."}},
        {"title must be a string", "##T 5", nullptr, {"t.ev:4-4: Ошибка: ожидается строковой параметр."}},
        {"width must be a number", "##A \"x\"", nullptr, {"t.ev:4-6: Ошибка: ожидается числовой параметр."}},
        {"operand missing at the end", "##A", nullptr, {"t.ev:-1--1: Ошибка: ожидается числовой параметр."}},
        {"comment is not skipped before an operand", "##A /* c */ 2", nullptr,
         {"t.ev:4-10: Ошибка: ожидается числовой параметр."}},
        {"brace reaching code generation", "X { 1 } X: X", nullptr,
         {"t.ev:-1--1: Ошибка: внутренняя ошибка компилятора. Просьба сообщить разработчикам."}},
    });
}

TEST(CodeGen, SettingRanges) {
    // Each bound is inclusive, so 5 exceeds 4 and 1048577 exceeds 1048576. In "largest values",
    // ##V 1 under ##A 4 gives one four-byte slot, 00 00 00 00, and the other settings emit
    // nothing.
    test::CheckCodeCases({
        {"##A", "##A 5", nullptr, {"t.ev:4-4: Ошибка: числовой параметр вне допустимого диапазона (0 - 4)."}},
        {"##M", "##M 5", nullptr, {"t.ev:4-4: Ошибка: числовой параметр вне допустимого диапазона (0 - 4)."}},
        {"##N", "##N 5", nullptr, {"t.ev:4-4: Ошибка: числовой параметр вне допустимого диапазона (0 - 4)."}},
        {"##L", "##L 1048577", nullptr,
         {"t.ev:4-10: Ошибка: числовой параметр вне допустимого диапазона (0 - 1048576)."}},
        {"##m", "##m 2147483648", nullptr,
         {"t.ev:4-13: Ошибка: числовой параметр вне допустимого диапазона (0 - 2147483647)."}},
        {"##V", "##V 65537", nullptr,
         {"t.ev:4-8: Ошибка: числовой параметр вне допустимого диапазона (0 - 65536)."}},
        {"largest values", "##A 4 ##M 4 ##N 4 ##L 1048576 ##m 2147483647 ##V 1", "00 00 00 00"},
    });
}

// Faults that would otherwise give a wrong image or report success wrongly.
TEST(CodeGen, Mends) {
    // 4294967298 would wrap to 2 and fit, yet it is reported against 0 - 65536, so ranges are
    // checked before wrapping. Under ##M 4, 4294967295 with 0 gives F0 FF FF FF, its product with
    // 16 cut to four bytes. A reference keeps the width it was reserved with: 8A 03 is one byte
    // though ##A 2 rules at x:. In the last pair, ##V 2 under ##A 1 reserves two bytes, which hold
    // only slot 0 once ##A 2 applies.
    test::CheckCodeCases({
        {"operator without a code", "1 ! 2", nullptr, {"t.ev:2-2: Ошибка: '!': недопустимый оператор."}},
        {"equals sign", "=", nullptr, {"t.ev:0-0: Ошибка: '=': недопустимый оператор."}},
        {"backslash from a macro, shown at the use", "B { \\ } B", nullptr,
         {"t.ev:8-8: Ошибка: '\\': недопустимый оператор."}},
        {"group name after a comment is consumed", "##G /* c */ \"g\" 5", "81 05"},
        {"event number beyond 2^32 is out of range, not wrapped", "##V 4294967298", nullptr,
         {"t.ev:4-13: Ошибка: числовой параметр вне допустимого диапазона (0 - 65536)."}},
        {"four-byte pair bound", "##M 4 #M 4294967296 0", nullptr,
         {"t.ev:9-18: Ошибка: числовой параметр вне допустимого диапазона (0 - 4294967295)."}},
        {"four-byte pair at its bound", "##M 4 #M 4294967295 0", "40 F0 FF FF FF"},
        {"huge operand", "#M 99999999999999999999999 0", nullptr,
         {"t.ev:3-25: Ошибка: числовой параметр вне допустимого диапазона (0 - 255)."}},
        {"title of 20 bytes", "##T \"12345678901234567890\"", ""},
        {"title of 21 bytes is warned", "##T \"123456789012345678901\"", "",
         {"t.ev:4-26: Предупреждение: название профиля длиннее 20 байт, программатор не сможет его выделить."}},
        {"conditional left open", "#I 1", nullptr,
         {"t.ev:0-1: Ошибка: '#I': неверное использование оператора условия."}},
        {"label before ##V is discarded with its code", "x: 1 ##V 2 #S 0 x #.", nullptr,
         {"t.ev:0-0: Ошибка: 'x': метка осталась в коде, отброшенном директивой ##V."}},
        {"label placed again after ##V", "x: ##V 1 #S 0 x: x", "02 00 8A 02 00"},
        {"use before ##V is not patched into the table", "##V 1 #S 0 x ##V 2 #S 0 x: 7 #.",
         "04 00 00 00 81 07 FF"},
        {"conditional open at ##V goes with the code", "##V 1 #I ##V 1 #i", nullptr,
         {"t.ev:15-16: Ошибка: '#i': неверное использование оператора условия."}},
        {"use patched at the width it was reserved with", "##A 1 ##V 1 #S 0 x ##A 2 x: #.", "01 8A 03 FF"},
        {"if and else patched at their own widths", "##A 1 #I ##A 2 #e #i", "44 05 42 05 00"},
        {"event slot beyond the table", "##A 1 ##V 2 ##A 2 #S 1 #.", nullptr,
         {"t.ev:21-21: Ошибка: числовой параметр вне допустимого диапазона (0 - 0)."}},
        {"event slot inside the table", "##A 1 ##V 2 ##A 2 #S 0 #.", "02 00 FF"},
    });
}

}  // namespace
