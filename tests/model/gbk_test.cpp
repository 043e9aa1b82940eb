// The GBK conversions every text of the tool depends on, fixed byte for byte,
// so that the iconv and the code-page-936 builds cannot drift apart.

#include "model/gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::gbk::decode;
using velmora::gbk::encode;

struct RoundTrip {
    const char *what;
    std::u16string text;
    std::string bytes;
};

class GbkRoundTrip : public testing::TestWithParam<RoundTrip> { };

TEST_P(GbkRoundTrip, EncodesAndDecodesTheSameBytes)
{
    const RoundTrip &c = GetParam();
    EXPECT_EQ(encode(c.text), c.bytes) << c.what;
    EXPECT_EQ(decode(c.bytes), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, GbkRoundTrip,
    testing::Values(
        RoundTrip { "empty", u"", "" },
        RoundTrip { "ASCII, control characters included", u"AD BD\r\n\t~\x7f", "AD BD\r\n\t~\x7f" },
        RoundTrip { "Chinese", u"中文", "\xD6\xD0\xCE\xC4" },
        RoundTrip { "a window text", u"配置.qdx", "\xC5\xE4\xD6\xC3.qdx" },
        RoundTrip { "full-width space", u"\u3000", "\xA1\xA1" },
        RoundTrip { "0x80 is the euro sign", u"\u20AC", "\x80" },
        RoundTrip { "second byte below 0x80", u"\u4E02", "\x81\x40" },
        RoundTrip { "highest second byte", u"\u9FA5", "\xFD\x9B" },
        RoundTrip { "mixed with ASCII between", u"a中b\u20ACc", "a\xD6\xD0" "b\x80" "c" }));

TEST(Gbk, WhatGbkCannotHoldBecomesAQuestionMark)
{
    const struct {
        const char *what;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        { "emoji (a surrogate pair) is one character", u"a\U0001F600b", "a?b" },
        { "Korean syllable", u"\uD55C", "?" },
        { "no best fit: n-tilde is not n", u"ma\u00F1ana", "ma?ana" },
        { "lone high surrogate", std::u16string(u"x") + char16_t(0xD800) + u"y", "x?y" },
        { "lone low surrogate", std::u16string(1, char16_t(0xDC00)), "?" },
        { "high surrogate at the end", std::u16string(u"中") + char16_t(0xD83D), "\xD6\xD0?" },
        { "the rest of the run survives", u"中\uD55C文", "\xD6\xD0?\xCE\xC4" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(encode(c.text), c.bytes) << c.what;
}

TEST(Gbk, BytesThatStartNoCharacterBecomeOneReplacementEach)
{
    const struct {
        const char *what;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        { "lone lead byte at the end", "AB\xD6", u"AB\uFFFD" },
        { "lead byte before ASCII below 0x40", "\xD6" "1", u"\uFFFD" "1" },
        { "lead byte before 0x7F", "\xD6\x7F", u"\uFFFD\x7F" },
        { "lead byte before 0xFF", "\xD6\xFF", u"\uFFFD\uFFFD" },
        { "0xFF alone", "\xFF", u"\uFFFD" },
        { "the next character is read afresh", "\xD6\x7F\xD6\xD0", u"\uFFFD\x7F中" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.bytes), c.text) << c.what;
}

TEST(Gbk, LongTextsConvertWhole)
{
    // Longer than one converter call takes at a time, with a character on
    // every boundary.
    std::u16string text;
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        text += i % 3 == 0 ? u"中" : u"文";
        bytes += i % 3 == 0 ? "\xD6\xD0" : "\xCE\xC4";
    }
    EXPECT_EQ(encode(text), bytes);
    EXPECT_EQ(decode(bytes), text);
}

} // namespace
