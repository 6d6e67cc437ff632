/*
 * Checks the conversions between the device's code-page-1251 text and the window's UTF-8 text.
 * Toward the window, control bytes and bytes with no character become '?'. Toward the device, text
 * is encoded, cut to a length limit counted in characters, and unmappable or malformed input
 * becomes '?'.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programmer/DeviceText.h"
#include "programmer/Frame.h"

using namespace kestova;

namespace {

TEST(DeviceTextToDisplay, GivesUtf8WithoutControlCharacters)
{
    struct Case {
        const char* name;
        std::string device;
        std::string display;
    };
    // Literals such as "\xB9" "5" and "a\xFF" "b\xC3" are split so that the following character is
    // not read as another hex digit of the escape.
    const std::vector<Case> cases = {
        {"plain ASCII", "Lamp 2", "Lamp 2"},
        {"Cyrillic in code page 1251", "\xCB\xE0\xEC\xEF\xE0", "Лампа"},
        {"the number sign", "\xB9" "5", "№5"},
        {"a line break cannot start a forged log line", "x\r\n12:00:00 Programming ok. 5 bytes.",
         "x??12:00:00 Programming ok. 5 bytes."},
        {"terminal escapes and tabs", "\x1b[2J\tA\x7F", "?[2J?A?"},
        {"the byte with no character", "a\x98z", "a?z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceTextToDisplay(c.device), c.display) << c.name;
}

TEST(DisplayToDeviceText, GivesCodePage1251CutToLength)
{
    // Each "ж" takes two bytes in UTF-8, so the 70-letter input is 140 bytes long. The expected
    // device text is 69 single bytes, which shows the cut counts characters, not bytes.
    std::string cyrillic70;
    std::string expected69;
    for (int i = 0; i < 70; ++i) {
        cyrillic70 += "ж";
        if (i < 69)
            expected69 += '\xE6';
    }
    struct Case {
        const char* name;
        std::string display;
        std::string device;
    };
    const std::vector<Case> cases = {
        {"plain ASCII", "Hi", "Hi"},
        {"Cyrillic", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"the number sign", "№", "\xB9"},
        {"cut to 69 characters, not bytes", cyrillic70, expected69},
        {"characters the code page lacks", "日本", "??"},
        {"malformed UTF-8", "a\xFF" "b\xC3", "a?b?"},
    };
    // With MAX_TEXT_LENGTH as the limit, the 70-character input keeps only 69 characters. In the
    // malformed case, the lone \xFF and the truncated \xC3 at the end each become one '?'.
    for (const Case& c : cases)
        EXPECT_EQ(DisplayToDeviceText(c.display, MAX_TEXT_LENGTH), c.device) << c.name;
}

}  // namespace
