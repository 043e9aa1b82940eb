// velmora-cli's command line: what each argument list means, and the
// message for each that means nothing.

#include "cli/cli_options.h"

#include <gtest/gtest.h>

using namespace velmora::cli;

namespace {

QStringList split(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct ParseCase {
    const char *name;
    const char *line;
    const char *error; // UTF-8 start of the message; nullptr: valid
    std::function<void(const CliOptions &)> check;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseTest, Parses)
{
    const ParseCase &c = GetParam();
    const ParsedCommandLine parsed = parseCommandLine(split(c.line));
    if (c.error) {
        EXPECT_TRUE(parsed.error.startsWith(QString::fromUtf8(c.error))) << parsed.error.toStdString();
        return;
    }
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    if (c.check)
        c.check(parsed.options);
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseTest,
    ::testing::Values(ParseCase { "write_file_alone", "write room.mbqdx", nullptr,
                          [](const CliOptions &o) {
                              EXPECT_EQ(o.command, Command::Write);
                              EXPECT_EQ(o.file, QStringLiteral("room.mbqdx"));
                              EXPECT_FALSE(o.port);
                              EXPECT_TRUE(o.device.isEmpty());
                              EXPECT_FALSE(o.rate);
                              EXPECT_EQ(o.binding, 0);
                          } },
        ParseCase { "options_in_any_order", "--rate 115200 --binding 功放 write --port 3 room.mbqdx", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.command, Command::Write);
                EXPECT_EQ(o.file, QStringLiteral("room.mbqdx"));
                EXPECT_EQ(o.port, 3);
                EXPECT_EQ(o.rate, 115200);
                EXPECT_EQ(o.binding, 3);
            } },
        ParseCase { "rates_by_item",
            "rates --player 115200 --sequencer 9600 --amplifier 38400 --projector 19200", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.rates, (std::array<int, 4> { 0, 1, 3, 2 }));
            } },
        ParseCase { "interval_item", "interval FE --device /dev/ttyUSB0", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.interval, QStringLiteral("FE"));
                EXPECT_EQ(o.device, QStringLiteral("/dev/ttyUSB0"));
            } },
        ParseCase { "listen_for_seconds", "listen --seconds 5", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.seconds, 5); } },
        ParseCase { "help_wins", "write --help", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.command, Command::Help); } },
        ParseCase { "version", "--version", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.command, Command::Version); } },
        ParseCase { "no_command", "", "缺少命令", {} },
        ParseCase { "unknown_command", "flash", "未知命令", {} },
        ParseCase { "unknown_option", "erase --force", "未知选项", {} },
        ParseCase { "write_without_file", "write", "缺少配置文件", {} },
        ParseCase { "two_files", "write a.mbqdx b.mbqdx", "多余的参数", {} },
        ParseCase { "port_and_device", "erase --port 1 --device /dev/ttyS0", "--port 与 --device", {} },
        ParseCase { "port_zero", "erase --port 0", "选项 --port 的取值", {} },
        ParseCase { "port_not_a_number", "erase --port COM3", "选项 --port 的取值", {} },
        ParseCase { "option_without_value", "erase --rate", "选项 --rate 缺少取值", {} },
        ParseCase { "interval_lower_case", "interval fe", "数据间隔", {} },
        ParseCase { "interval_ff_is_no_item", "interval FF", "数据间隔", {} },
        ParseCase { "interval_three_digits", "interval 064", "数据间隔", {} },
        ParseCase { "rates_incomplete", "rates --sequencer 9600", "rates 需要", {} },
        ParseCase { "rate_not_offered",
            "rates --sequencer 4800 --projector 9600 --player 9600 --amplifier 9600",
            "选项 --sequencer 的取值", {} },
        ParseCase { "binding_unknown", "write a.mbqdx --binding 电视", "选项 --binding 的取值", {} },
        ParseCase { "option_of_another_command", "erase --seconds 3", "此命令不接受选项 --seconds", {} }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
