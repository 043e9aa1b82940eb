// The GBK conversions every text of the tool depends on, fixed byte for byte,
// so that the iconv and the code-page-936 builds cannot drift apart.

#include "model/gbk.h"

#include "model/gbk_cp936_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using velmora::gbk::decode;
using velmora::gbk::encode;

// what is only printed on failure; the instances are named by index.
struct RoundTrip {
    const char *what;
    std::u16string text;
    std::string bytes;
};

class GbkRoundTrip : public testing::TestWithParam<RoundTrip> { };

TEST_P(GbkRoundTrip, EncodesAndDecodesTheSameBytes)
{
    // Both directions are checked against the same bytes, so a row that is right only one way
    // still fails.
    const RoundTrip &c = GetParam();
    EXPECT_EQ(encode(c.text), c.bytes) << c.what;
    EXPECT_EQ(decode(c.bytes), c.text) << c.what;
}

// The rows cover ASCII and the single byte 0x80, trail bytes below and above 0x7F, and private-use
// characters inside and outside the user-defined areas. They also mix these with Chinese, so the
// converter must switch between one- and two-byte codes.
INSTANTIATE_TEST_SUITE_P(Table, GbkRoundTrip,
    testing::Values(RoundTrip { "empty", u"", "" },
        RoundTrip { "ASCII, control characters included", u"AD BD\r\n\t~\x7f", "AD BD\r\n\t~\x7f" },
        RoundTrip { "Chinese", u"中文", "\xD6\xD0\xCE\xC4" },
        RoundTrip { "a window text", u"配置.qdx", "\xC5\xE4\xD6\xC3.qdx" },
        RoundTrip { "full-width space", u"\u3000", "\xA1\xA1" },
        RoundTrip { "0x80 is the euro sign", u"\u20AC", "\x80" },
        RoundTrip { "second byte below 0x80", u"\u4E02", "\x81\x40" },
        RoundTrip { "highest second byte", u"\u9FA5", "\xFD\x9B" },
        RoundTrip { "mixed with ASCII between", u"a中b\u20ACc",
            "a\xD6\xD0"
            "b\x80"
            "c" },
        RoundTrip { "middle dot A1A4", u"\u00B7", "\xA1\xA4" },
        RoundTrip { "em dash A1AA", u"\u2014", "\xA1\xAA" },
        // Code page 936 gives the user-defined areas, and 255 other codes,
        // private-use characters.
        RoundTrip { "user-defined A140", u"\uE4C6", "\xA1\x40" },
        RoundTrip { "user-defined A7A0", u"\uE765", "\xA7\xA0" },
        RoundTrip { "user-defined AAA1", u"\uE000", "\xAA\xA1" },
        RoundTrip { "user-defined F8A1", u"\uE234", "\xF8\xA1" },
        RoundTrip { "user-defined FEFE", u"\uE4C5", "\xFE\xFE" },
        RoundTrip { "A2AB, private use outside the user-defined areas", u"\uE766", "\xA2\xAB" },
        RoundTrip { "A4FE, private use outside the user-defined areas", u"\uE77C", "\xA4\xFE" },
        RoundTrip { "FE80, private use, trail after 0x7F", u"\uE844", "\xFE\x80" },
        RoundTrip {
            "private use between Chinese", u"中\uE000文\uE4C5", "\xD6\xD0\xAA\xA1\xCE\xC4\xFE\xFE" }));

TEST(Gbk, WhatGbkCannotHoldBecomesAQuestionMark)
{
    // Each character GBK lacks becomes one '?'. A surrogate pair is one character, each lone
    // surrogate is one too, and the characters after it are still converted.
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
        // Code page 936 writes it as a lone 0xFF, which reads back as nothing.
        { "U+F8F5", u"中\uF8F5", "\xD6\xD0?" },
        { "private use beyond code page 936", u"\uE865\uE000", "?\xAA\xA1" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(encode(c.text), c.bytes) << c.what;
}

TEST(Gbk, BytesThatStartNoCharacterBecomeOneReplacementEach)
{
    // A lead byte whose next byte is no trail gives one U+FFFD, and that next byte is read again
    // on its own: "1" and 0x7F survive, and a second 0xFF gives its own replacement.
    const struct {
        const char *what;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        { "lone lead byte at the end", "AB\xD6", u"AB\uFFFD" },
        { "lead byte before ASCII below 0x40",
            "\xD6"
            "1",
            u"\uFFFD"
            "1" },
        { "lead byte before 0x7F", "\xD6\x7F", u"\uFFFD\x7F" },
        { "lead byte before 0xFF", "\xD6\xFF", u"\uFFFD\uFFFD" },
        { "0xFF alone", "\xFF", u"\uFFFD" },
        { "the next character is read afresh", "\xD6\x7F\xD6\xD0", u"\uFFFD\x7F中" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.bytes), c.text) << c.what;
}

// Every two-byte code, one lead byte per row: it reads as code page 936 on
// Windows reads it (the digests come from Wine, see the reference header),
// as one character, and writes back to the same two bytes, alone and
// among its neighbours.
class GbkEveryTwoByteCode : public testing::TestWithParam<LeadDigest> { };

TEST_P(GbkEveryTwoByteCode, ReadsAsCodePage936AndWritesBack)
{
    // There is one row per lead byte; trails run from 0x40 to 0xFE without 0x7F, 190 codes in all.
    const LeadDigest &row = GetParam();
    std::string all;
    std::u16string singles;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F)
            continue;
        const std::string code { static_cast<char>(row.lead), static_cast<char>(trail) };
        const std::u16string text = decode(code);
        // ASSERT because text[0] below needs exactly one unit; each code must decode alone to one
        // real character and encode back to itself.
        ASSERT_EQ(text.size(), 1u) << "trail " << trail;
        EXPECT_NE(text[0], u'\uFFFD') << "trail " << trail;
        EXPECT_EQ(encode(text), code) << "trail " << trail;
        all += code;
        singles += text;
    }
    // Decoding all 190 codes in one call must match decoding them one by one, and the result must
    // encode back whole.
    const std::u16string whole = decode(all);
    EXPECT_EQ(whole, singles);
    EXPECT_EQ(encode(whole), all);

    // 64-bit FNV-1a over every UTF-16 unit of the row, low byte first, so one number per lead byte
    // stands for the whole decoded row and is matched against kCp936Digests.
    std::uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (const char16_t unit : whole) {
        for (const unsigned byte : { unsigned(unit & 0xFF), unsigned(unit >> 8) }) {
            digest ^= byte;
            digest *= 1099511628211ull;
        }
    }
    EXPECT_EQ(digest, row.digest) << "lead byte differs from code page 936";
}

// Instance names are the lead byte in two upper-case hex digits, for example 81 for lead 0x81.
INSTANTIATE_TEST_SUITE_P(Lead, GbkEveryTwoByteCode, testing::ValuesIn(kCp936Digests),
    [](const testing::TestParamInfo<LeadDigest> &info) {
        char name[8];
        std::snprintf(name, sizeof name, "%02X", info.param.lead);
        return std::string(name);
    });

TEST(Gbk, LongTextsConvertWhole)
{
    // Longer than one converter call takes at a time, with a character on
    // every boundary.
    std::u16string text;
    std::string bytes;
    // 100000 characters make 200000 bytes. The i % 3 pattern places 中 and 文 unevenly, so a dropped
    // or shifted character anywhere shows in the comparison.
    for (int i = 0; i < 100000; ++i) {
        text += i % 3 == 0 ? u"中" : u"文";
        bytes += i % 3 == 0 ? "\xD6\xD0" : "\xCE\xC4";
    }
    EXPECT_EQ(encode(text), bytes);
    EXPECT_EQ(decode(bytes), text);
}

} // namespace
