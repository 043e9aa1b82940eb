/*
 * Tests how trust is derived from an entry's verification log alone: commandTrust for one slot and
 * entryTrust for the whole entry, both rendered by trustText. It also covers addMark,
 * withProvenCommand and hasModel. Each case builds a projector entry with two commands and adds
 * its marks through addMark in log order.
 */
#include "library/library_trust.h"
#include "texts/library_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// A mark as a case writes it; projectorWith turns it into a VerificationMark, with the hex going
// into the seventh field.
struct MarkRow {
    const char *date;
    const char *command;
    MarkResult result;
    const char *hex = ""; // the bytes the mark says it sent; "" when it does not say
};

struct TrustCase {
    const char *name;
    std::vector<MarkRow> log;
    const char *powerOn; // the trust of 电源开 in words
    const char *entry;
};

// Lets gtest print a case by its name.
void PrintTo(const TrustCase &c, std::ostream *out)
{
    *out << c.name;
}

// Slot 17 holds "01" and slot 18 holds "02"; the marks name commands by text, and slot 17 is the
// one the powerOn column reports.
DeviceEntry projectorWith(const std::vector<MarkRow> &log)
{
    DeviceEntry entry;
    entry.group = DeviceGroup::Projector;
    entry.commands.push_back({ slotByNumber(17), QStringLiteral("01"), {}, {}, {}, {} });
    entry.commands.push_back({ slotByNumber(18), QStringLiteral("02"), {}, {}, {}, {} });
    for (const MarkRow &row : log)
        addMark(entry,
            { QString::fromUtf8(row.date), QString::fromUtf8(row.command), row.result, {}, {}, {},
                QString::fromUtf8(row.hex), {} });
    return entry;
}

class TrustFromLog : public testing::TestWithParam<TrustCase> { };

TEST_P(TrustFromLog, IsDerivedFromTheMarksAlone)
{
    const DeviceEntry entry = projectorWith(GetParam().log);
    // Slot 17 counts only its own marks, while the entry counts marks for any command.
    EXPECT_EQ(trustText(commandTrust(entry, *slotByNumber(17))), QString::fromUtf8(GetParam().powerOn));
    EXPECT_EQ(trustText(entryTrust(entry)), QString::fromUtf8(GetParam().entry));
}

constexpr auto kWorks = MarkResult::Works;
constexpr auto kFails = MarkResult::Fails;
// The latest mark decides: a fail after a works gives the failed text, and a works after a fail
// gives verified. "Latest" goes by date, not log order, and a timestamp is shown by its day. Hex
// "0 1" counts as "01", so spaces are ignored; marks naming other bytes are ignored even when they
// fail.
INSTANTIATE_TEST_SUITE_P(Cases, TrustFromLog,
    testing::Values(TrustCase { "noMarks", {}, "参考", "参考" },
        TrustCase { "oneWorks", { { "2026-12-01", "电源开", kWorks } }, "已验证 1 次（最近 2026-12-01）",
            "已验证 1 次（最近 2026-12-01）" },
        TrustCase { "otherCommandOnly", { { "2026-12-01", "电源关", kWorks } }, "参考",
            "已验证 1 次（最近 2026-12-01）" },
        TrustCase { "worksTwiceOverCommands",
            { { "2026-12-01", "电源开", kWorks }, { "2026-12-05T10:00:00+08:00", "电源关", kWorks },
                { "2026-12-03", "电源开", kWorks } },
            "已验证 2 次（最近 2026-12-03）", "已验证 3 次（最近 2026-12-05）" },
        TrustCase { "lastFails", { { "2026-12-01", "电源开", kWorks }, { "2026-12-02", "电源开", kFails } },
            "无效（2026-12-02）", "无效（2026-12-02）" },
        TrustCase { "failsThenWorks",
            { { "2026-12-01", "电源开", kFails }, { "2026-12-02", "电源开", kWorks } },
            "已验证 1 次（最近 2026-12-02）", "已验证 1 次（最近 2026-12-02）" },
        TrustCase { "marksOfTheSameBytesCount",
            { { "2026-12-01", "电源开", kWorks, "01" }, { "2026-12-02", "电源开", kWorks, "0 1" } },
            "已验证 2 次（最近 2026-12-02）", "已验证 2 次（最近 2026-12-02）" },
        TrustCase { "marksOfOtherBytesDoNotCount",
            { { "2026-12-01", "电源开", kWorks, "FF" }, { "2026-12-02", "电源开", kFails, "FE" } }, "参考",
            "参考" },
        TrustCase { "otherCommandFails",
            { { "2026-12-01", "电源开", kWorks }, { "2026-12-02", "电源关", kFails } },
            "已验证 1 次（最近 2026-12-01）", "无效（2026-12-02）" }),
    [](const testing::TestParamInfo<TrustCase> &info) { return std::string(info.param.name); });

TEST(TrustFromLog, AMarkIsAppendedToTheLog)
{
    DeviceEntry entry = projectorWith({ { "2026-12-01", "电源开", kWorks } });
    addMark(entry,
        { QStringLiteral("2026-12-02"), QStringLiteral("电源开"), kFails, QStringLiteral("EH-TW7100"),
            QStringLiteral("/dev/ttyUSB0"), QStringLiteral("3A"), QStringLiteral("01"), {} });
    ASSERT_EQ(entry.log.size(), 2U);
    EXPECT_EQ(entry.log[1].model, QStringLiteral("EH-TW7100"));
    EXPECT_EQ(entry.log[1].reply, QStringLiteral("3A"));
    // The appended mark is the newest and fails, so slot 17 becomes Failed.
    EXPECT_EQ(commandTrust(entry, *slotByNumber(17)).level, Trust::Level::Failed);
}

TEST(ProvenBytes, BecomeTheCommandAsANewRevisionWhoseTrustIsTheirsAlone)
{
    // Only the first mark's bytes match the command's "01", so before the change one mark counts.
    // withProvenCommand sets "0A 0B", revision 4 becomes 5, and then only the second mark counts.
    DeviceEntry entry = projectorWith({ { "2026-12-01", "电源开", MarkResult::Works, "01" },
        { "2026-12-13", "电源开", MarkResult::Works, "0A 0B" } });
    entry.revision = 4;
    entry.commands.front().notation = QStringLiteral("PWR");
    // Before: the proven bytes are not the command's, so only the first mark counts.
    EXPECT_EQ(
        trustText(commandTrust(entry, *slotByNumber(17))), QStringLiteral("已验证 1 次（最近 2026-12-01）"));
    const DeviceEntry next
        = withProvenCommand(entry, *slotByNumber(17), QStringLiteral("0A 0B"), QStringLiteral("2026-12-14"));
    EXPECT_EQ(next.revision, 5);
    EXPECT_EQ(next.date, QStringLiteral("2026-12-14"));
    EXPECT_EQ(next.command(*slotByNumber(17))->hex, QStringLiteral("0A 0B"));
    EXPECT_TRUE(next.command(*slotByNumber(17))->notation.isEmpty())
        << "the manual's writing was of the old bytes";
    EXPECT_EQ(next.log, entry.log) << "every mark stays";
    ASSERT_EQ(next.notes.size(), 1);
    // The single note added mentions the old bytes "01".
    EXPECT_TRUE(next.notes.front().contains(QStringLiteral("01"))) << next.notes.front().toStdString();
    EXPECT_EQ(
        trustText(commandTrust(next, *slotByNumber(17))), QStringLiteral("已验证 1 次（最近 2026-12-13）"));
    // Other slots keep exactly the trust they had.
    EXPECT_EQ(commandTrust(next, *slotByNumber(18)), commandTrust(entry, *slotByNumber(18)));
    // A slot the entry had no command for gets one.
    const DeviceEntry added
        = withProvenCommand(entry, *slotByNumber(25), QStringLiteral("0C"), QStringLiteral("2026-12-14"));
    // Slot 25 was absent, so it is appended and the command count goes from 2 to 3.
    ASSERT_NE(added.command(*slotByNumber(25)), nullptr);
    EXPECT_EQ(added.commands.size(), 3U);
}

TEST(ProvenBytes, AModelIsKnownWhateverItsCaseSpacesHyphensOrWidth)
{
    // Matching ignores case, spaces, hyphens and full width. "20x" stands for one more character,
    // so "UDP-203" matches but "UDP-2030" does not. A "…" range admits numbers between its ends,
    // so VW270 matches while VW27 and VW1000 do not.
    DeviceEntry entry;
    entry.models = QStringList { QStringLiteral("EH-TW7100"), QStringLiteral("EB-X9"),
        QStringLiteral("UDP-20x"), QStringLiteral("VPL-VW260…VPL-VW995") };
    for (const char *typed :
        { "EH-TW7100", "eh tw7100", "EHTW7100", "ＥＨ－ＴＷ７１００", "UDP-203", "vpl-vw270", "VPL-VW270ES" })
        EXPECT_TRUE(hasModel(entry, QString::fromUtf8(typed))) << typed;
    for (const char *typed : { "EH-TW7000", "TW7100", "", "UDP-2030", "UDP", "VPL-VW1000", "VPL-VW27" })
        EXPECT_FALSE(hasModel(entry, QString::fromUtf8(typed))) << typed;
}

} // namespace
} // namespace velmora
