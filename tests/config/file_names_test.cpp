// Names given as bytes (a command-line argument on Linux) reach the file
// system as those bytes, whether or not they are UTF-8; text that is UTF-8
// reads as itself.

#include "config/file_locations.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;

namespace {

struct NameCase {
    const char *name;
    std::string bytes;
    bool utf8;
};

class BytesNameTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(BytesNameTest, RoundTrip)
{
    const NameCase &c = GetParam();
    const QString text = textOfBytes(c.bytes);
    EXPECT_EQ(fsPath(text).native(), c.bytes);
    if (c.utf8) {
        EXPECT_EQ(text, QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())));
    } else {
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << "a byte was replaced";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, BytesNameTest,
    ::testing::Values(NameCase { "ascii", "room/plain.mbqdx", true },
        NameCase { "utf8_chinese", "\xE5\xAE\xA2\xE5\x8E\x85.mbqdx", true },
        NameCase { "gbk", "\xBF\xCD\xCC\xFC.mbqdx", false }, NameCase { "ff_fe", "a\xFF\xFE", false },
        NameCase { "cut_sequence", "x\xE5\xAE", false }, NameCase { "overlong_slash", "\xC0\xAF", false },
        NameCase { "encoded_surrogate", "\xED\xB3\x80", false },
        NameCase { "four_byte", "\xF0\x9F\x98\x80", true }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
