/*
 * Checks textToInt and textNumber together on GBK text. Each row gives the text, the integer
 * textToInt must return and whether textNumber must find a number at all. The rows cover ASCII and
 * full-width digits, signs and spaces, text after the digits, input with no digits, and values
 * past the int range, which clamp to its ends.
 */
#include "model/text_to_int.h"
#include "support/gbk.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;

namespace {

struct Case {
    const char *name;
    std::string text; // GBK
    int expected;
    // Rows that set this false also expect 0, so textToInt alone cannot tell "0" from "abc"; only
    // textNumber can.
    bool holdsNumber = true; // else the box reads as 0 for want of digits
};

class TextToIntTest : public ::testing::TestWithParam<Case> { };

TEST_P(TextToIntTest, Reads)
{
    EXPECT_EQ(textToInt(GetParam().text), GetParam().expected);
    EXPECT_EQ(textNumber(GetParam().text).has_value(), GetParam().holdsNumber);
}

// "com_prefix" shows that letters before the digits are not skipped. The int minimum is written
// -2147483647 - 1 because the literal 2147483648 does not fit an int before it is negated.
INSTANTIATE_TEST_SUITE_P(Cases, TextToIntTest,
    ::testing::Values(Case { "digit", "3", 3 }, Case { "zero", "0", 0 },
        Case { "full_width_digit", test::gbk("３"), 3 },
        Case { "full_width_number", test::gbk("１２３"), 123 }, Case { "leading_space", " 12", 12 },
        Case { "leading_full_width_space", test::gbk("　12"), 12 }, Case { "leading_tab", "\t7", 7 },
        Case { "trailing_letters", "3abc", 3 }, Case { "com_prefix", "COM3", 0, false },
        Case { "letters", "abc", 0, false }, Case { "empty", "", 0, false }, Case { "negative", "-2", -2 },
        Case { "full_width_minus", test::gbk("－４"), -4 }, Case { "plus", "+9600", 9600 },
        Case { "sign_only", "-", 0, false }, Case { "space_after_sign", "- 2", 0, false },
        Case { "chinese_stops", test::gbk("9中"), 9 }, Case { "lone_lead_byte", "5\xB0", 5 },
        Case { "saturates_high", "99999999999", 2147483647 },
        Case { "saturates_low", "-99999999999", -2147483647 - 1 },
        Case { "int_min", "-2147483648", -2147483647 - 1 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
