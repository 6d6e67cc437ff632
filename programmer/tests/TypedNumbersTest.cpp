/*
 * Checks the two number parsers. ParseLineSpeed accepts a leading number only when it is a rate
 * the line supports, and otherwise leaves its output untouched. ParseAddress returns the leading
 * unsigned number, or zero.
 */
#include <gtest/gtest.h>

#include "programmer/TypedNumbers.h"

using namespace kestova;

namespace {

TEST(ParseLineSpeed, TakesALeadingNumberTheLineSupports)
{
    const struct {
        const char* text;
        bool ok;
        uint32_t rate;
    } cases[] = {
        {"115200", true, 115200}, {"9600", true, 9600},   {"  300", true, 300},   {"+1200", true, 1200},
        {"4800 baud", true, 4800}, {"230400", true, 230400}, {"110", true, 110},
        {"", false, 0},           {"fast", false, 0},     {"0", false, 0},        {"-9600", false, 0},
        {"12345", false, 0},      {"4294967296", false, 0}, {"99999999999999999999", false, 0},
        {"baud 9600", false, 0},
    };
    // 0, 12345 and numbers past 32 bits parse as digits but are refused, as is text before the
    // number.
    for (const auto& c : cases) {
        // 7 is a marker: a refused text must leave the rate as it was.
        uint32_t rate = 7;
        EXPECT_EQ(ParseLineSpeed(c.text, rate), c.ok) << c.text;
        EXPECT_EQ(rate, c.ok ? c.rate : 7u) << c.text;
    }
}

TEST(ParseAddress, ReadsAnUnsignedNumberOrGivesZero)
{
    const struct {
        const char* text;
        uint32_t number;
    } cases[] = {
        {"0", 0},      {"5", 5},          {"300", 300},        {" 44", 44},     {"+7", 7},
        {"12abc", 12}, {"abc", 0},        {"", 0},             {"-5", 0},       {" - 5", 0},
        {"4294967296", 0}, {"4294967340", 44},
    };
    // Numbers past 32 bits wrap rather than fail: 4294967296 gives 0, and 4294967340 gives
    // 4294967340 - 4294967296 = 44.
    for (const auto& c : cases)
        EXPECT_EQ(ParseAddress(c.text), c.number) << c.text;
}

}  // namespace
