#include "library/library_trust.h"
#include "texts/library_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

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

void PrintTo(const TrustCase &c, std::ostream *out)
{
    *out << c.name;
}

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
    EXPECT_EQ(trustText(commandTrust(entry, *slotByNumber(17))), QString::fromUtf8(GetParam().powerOn));
    EXPECT_EQ(trustText(entryTrust(entry)), QString::fromUtf8(GetParam().entry));
}

constexpr auto kWorks = MarkResult::Works;
constexpr auto kFails = MarkResult::Fails;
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
    EXPECT_EQ(commandTrust(entry, *slotByNumber(17)).level, Trust::Level::Failed);
}

} // namespace
} // namespace velmora
