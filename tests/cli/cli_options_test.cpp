// velmora-cli's command line: what each argument list means, the message
// for each that means nothing, and the exit status and output the program
// gives for them.

#include "cli/cli_options.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace velmora::cli;

namespace {

// Splits on single spaces and drops the empty pieces, so "" becomes an empty argument list (the
// no_command row) and no argument in these tables can hold a space.
QStringList split(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// One command line and its verdict: a refusal whose message must match exactly, or an acceptance
// that `check` can then inspect.
struct LineCase {
    const char *name;
    const char *line;
    const char *error; // the whole message (UTF-8); nullptr: the line is accepted
    // Runs only on an accepted line. Refused rows pass {}, and an accepted row could also leave it
    // empty so that only the acceptance is tested.
    std::function<void(const CliOptions &)> check;
};

class LineTest : public ::testing::TestWithParam<LineCase> { };

// Refused rows stop after comparing the message. Accepted rows hand the parsed options to the
// row's check.
TEST_P(LineTest, Parses)
{
    const LineCase &c = GetParam();
    // The result converts to bool and carries either value() or reason(). The branches below read
    // only the side that the conversion says is present.
    const auto parsed = parseCommandLine(split(c.line));
    if (c.error) {
        // Asserts, so an unexpectedly accepted line never reaches reason().
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.reason().message.toStdString(), c.error);
        return;
    }
    // On an unexpected refusal the parser's own message is printed, which names the argument it
    // stopped at.
    ASSERT_TRUE(parsed) << parsed.reason().message.toStdString();
    if (c.check)
        c.check(parsed.value());
}

// Ports as the options give them: numbers for --port, texts for --device.
std::vector<PortGiven> portsGiven(std::initializer_list<std::variant<int, const char *>> given)
{
    // Builds the list in the order given, because the parser keeps ports and devices in
    // command-line order (several_ports, ports_and_devices_mixed). An int becomes a port number
    // with no device text; a string becomes a device text with no number.
    std::vector<PortGiven> ports;
    for (const auto &port : given) {
        if (std::holds_alternative<int>(port))
            ports.push_back({ std::get<int>(port), {} });
        else
            ports.push_back({ std::nullopt, QString::fromUtf8(std::get<const char *>(port)) });
    }
    return ports;
}

// A nullopt topic is the general help, which "help" and "--help" alone give. A command is the
// topic of "help write" or "rates --help".
void isHelp(const CliOptions &o, std::optional<Command> topic)
{
    EXPECT_EQ(o.command, Command::Help);
    EXPECT_EQ(o.helpTopic, topic);
}

// Each row's name becomes the test's name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Accepted, LineTest,
    ::testing::Values(LineCase { "write_file_alone", "write room.mbqdx", nullptr,
                          [](const CliOptions &o) {
                              // These are the defaults for a bare write. rate is unset rather than
                              // zero, binding starts at 0, and every switch is off.
                              EXPECT_EQ(o.command, Command::Write);
                              EXPECT_EQ(o.file, QStringLiteral("room.mbqdx"));
                              EXPECT_TRUE(o.ports.empty());
                              EXPECT_TRUE(o.record.isEmpty());
                              EXPECT_FALSE(o.noRecord);
                              EXPECT_TRUE(o.log.isEmpty());
                              EXPECT_FALSE(o.rate);
                              EXPECT_EQ(o.binding, 0);
                              EXPECT_FALSE(o.allowEmpty);
                          } },
        LineCase { "write_an_empty_table", "write --allow-empty room.mbqdx", nullptr,
            [](const CliOptions &o) { EXPECT_TRUE(o.allowEmpty); } },
        LineCase { "options_before_and_after_the_command",
            "--rate 115200 --binding 功放 write --port 3 room.mbqdx", nullptr,
            [](const CliOptions &o) {
                // Options before the command word still count. --binding 功放 gives 3, its place
                // counted from 0 in the list the binding refusal names (时序器、投影机、播放器、功放).
                EXPECT_EQ(o.command, Command::Write);
                EXPECT_EQ(o.file, QStringLiteral("room.mbqdx"));
                EXPECT_EQ(o.ports, portsGiven({ 3 }));
                EXPECT_EQ(o.rate, 115200);
                EXPECT_EQ(o.binding, 3);
            } },
        LineCase { "values_after_equals", "write --port=3 --rate=19200 --binding=投影机 room.mbqdx", nullptr,
            [](const CliOptions &o) {
                // With "=" the value is joined to the option, and 投影机 gives 1 by the same
                // counting.
                EXPECT_EQ(o.ports, portsGiven({ 3 }));
                EXPECT_EQ(o.rate, 19200);
                EXPECT_EQ(o.binding, 1);
            } },
        LineCase { "short_options", "write -p 3 -r 19200 room.mbqdx", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.ports, portsGiven({ 3 }));
                EXPECT_EQ(o.rate, 19200);
                EXPECT_EQ(o.file, QStringLiteral("room.mbqdx"));
            } },
        LineCase { "short_options_with_joined_values", "erase -p3 -r19200", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.ports, portsGiven({ 3 }));
                EXPECT_EQ(o.rate, 19200);
            } },
        LineCase { "short_device", "listen -d /dev/ttyUSB0", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.ports, portsGiven({ "/dev/ttyUSB0" })); } },
        LineCase { "double_dash_ends_the_options", "write -p 2 -- -room.mbqdx", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.ports, portsGiven({ 2 }));
                EXPECT_EQ(o.file, QStringLiteral("-room.mbqdx"));
            } },
        LineCase { "rates_by_item",
            "rates --player 115200 --sequencer 9600 --amplifier 38400 --projector 19200", nullptr,
            [](const CliOptions &o) {
                // Each rate is kept as its place in the offered list 9600, 19200, 38400, 115200.
                // So 9600 gives 0, 19200 gives 1, 38400 gives 2 and 115200 gives 3, whatever order
                // the options came in.
                EXPECT_EQ(o.rates, (velmora::DevicePorts<int> { .sequencer = 0, .projector = 1, .player = 3, .amplifier = 2 }));
            } },
        LineCase { "interval_item", "interval FE --device /dev/ttyUSB0", nullptr,
            [](const CliOptions &o) {
                // The interval stays text, checked but not turned into a number. --device can
                // follow the operand.
                EXPECT_EQ(o.interval, QStringLiteral("FE"));
                EXPECT_EQ(o.ports, portsGiven({ "/dev/ttyUSB0" }));
            } },
        // The window's list upper-cases what is typed.
        LineCase { "interval_lower_case", "interval 0a", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.interval, QStringLiteral("0A")); } },
        LineCase { "listen_for_seconds", "listen --seconds 5", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.seconds, 5); } },
        // A bench: every port given runs, in the order given.
        LineCase { "several_ports", "write room.mbqdx -p 3 --port 4 -p5", nullptr,
            [](const CliOptions &o) {
                // -p 3, --port 4 and -p5 are one option in three spellings, and each one adds a
                // port.
                EXPECT_EQ(o.ports, portsGiven({ 3, 4, 5 }));
            } },
        LineCase { "ports_and_devices_mixed", "erase --device /dev/ttyUSB1 -p 2 -d /dev/ttyUSB0", nullptr,
            [](const CliOptions &o) {
                // Devices and numbered ports share one list, in the order they were typed.
                EXPECT_EQ(o.ports, portsGiven({ "/dev/ttyUSB1", 2, "/dev/ttyUSB0" }));
            } },
        LineCase { "record_elsewhere_and_log", "interval 64 --record bench.csv --log line.log", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.record, QStringLiteral("bench.csv"));
                EXPECT_EQ(o.log, QStringLiteral("line.log"));
            } },
        LineCase {
            "no_record", "erase --no-record", nullptr, [](const CliOptions &o) { EXPECT_TRUE(o.noRecord); } },
        LineCase { "listen_logs", "listen --log line.log", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.log, QStringLiteral("line.log")); } },
        LineCase { "help_alone", "help", nullptr, [](const CliOptions &o) { isHelp(o, std::nullopt); } },
        LineCase {
            "help_option_alone", "--help", nullptr, [](const CliOptions &o) { isHelp(o, std::nullopt); } },
        LineCase {
            "help_command", "help write", nullptr, [](const CliOptions &o) { isHelp(o, Command::Write); } },
        LineCase {
            "command_help", "rates --help", nullptr, [](const CliOptions &o) { isHelp(o, Command::Rates); } },
        LineCase { "command_short_help", "interval -h", nullptr,
            [](const CliOptions &o) { isHelp(o, Command::Interval); } },
        // Asking for help is answered even on a line that is wrong otherwise.
        LineCase { "help_wins_over_errors", "write --bogus --port x -h", nullptr,
            [](const CliOptions &o) { isHelp(o, Command::Write); } },
        LineCase { "ports", "ports", nullptr,
            [](const CliOptions &o) {
                // Without --format the list is plain text.
                EXPECT_EQ(o.command, Command::Ports);
                EXPECT_FALSE(o.tsv);
            } },
        LineCase { "ports_tsv", "ports --format tsv", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.command, Command::Ports);
                EXPECT_TRUE(o.tsv);
            } },
        LineCase { "hex_text_alone", "hex <STX>PON<ETX>", nullptr,
            [](const CliOptions &o) {
                // The defaults for hex: mixed notation, no checksum. Angle-bracket names stay in
                // the text as typed.
                EXPECT_EQ(o.command, Command::Hex);
                EXPECT_EQ(o.text, QStringLiteral("<STX>PON<ETX>"));
                EXPECT_EQ(o.input, velmora::InputNotation::Mixed);
                EXPECT_FALSE(o.checksum);
            } },
        LineCase { "hex_with_checksum_range", "hex 0102 --input hex --checksum crc16-modbus --from 2 --to=3",
            nullptr,
            [](const CliOptions &o) {
                // --from with a space and --to with "=" both give plain integers.
                EXPECT_EQ(o.input, velmora::InputNotation::Hex);
                EXPECT_EQ(o.checksum, velmora::ChecksumKind::Crc16Modbus);
                EXPECT_EQ(o.from, 2);
                EXPECT_EQ(o.to, 3);
            } },
        LineCase { "send_on_a_port", "send 0D --port 3 --rate 19200 --seconds 5", nullptr,
            [](const CliOptions &o) {
                // send takes the bytes as text, the same way hex does, plus a port, a rate and a
                // listening time.
                EXPECT_EQ(o.command, Command::Send);
                EXPECT_EQ(o.text, QStringLiteral("0D"));
                EXPECT_EQ(o.ports, portsGiven({ 3 }));
                EXPECT_EQ(o.rate, 19200);
                EXPECT_EQ(o.seconds, 5);
            } },
        LineCase { "send_on_a_device", "send 0D -d /dev/ttyUSB1", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.ports, portsGiven({ "/dev/ttyUSB1" })); } },
        LineCase { "show_file", "show room.mbqdx", nullptr,
            [](const CliOptions &o) {
                EXPECT_EQ(o.command, Command::Show);
                EXPECT_EQ(o.file, QStringLiteral("room.mbqdx"));
            } },
        LineCase { "library_operands_and_options",
            "library save a.mbqdx --group 投影机 --maker Epson --model EH-TW7100 --model EH-TW9400", nullptr,
            [](const CliOptions &o) {
                // The sub-command word is the first operand. --group 投影机 gives 1. --model can
                // repeat and collects in order, unlike --binding, which refuses a second value.
                EXPECT_EQ(o.command, Command::Library);
                EXPECT_EQ(o.operands, QStringList({ QStringLiteral("save"), QStringLiteral("a.mbqdx") }));
                EXPECT_EQ(o.group, 1);
                EXPECT_EQ(o.maker, QStringLiteral("Epson"));
                EXPECT_EQ(o.models, QStringList({ QStringLiteral("EH-TW7100"), QStringLiteral("EH-TW9400") }));
            } },
        LineCase { "library_export_many", "library export a b c -o out.json", nullptr,
            [](const CliOptions &o) {
                // Four operands: "export" and the three names. -o gives the output file.
                EXPECT_EQ(o.operands.size(), 4);
                EXPECT_EQ(o.output, QStringLiteral("out.json"));
            } },
        LineCase { "version", "--version", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.command, Command::Version); } },
        LineCase { "short_version", "erase -V", nullptr,
            [](const CliOptions &o) { EXPECT_EQ(o.command, Command::Version); } }),
    [](const auto &info) { return std::string(info.param.name); });

// Every message is compared whole, as UTF-8. When options and command are both wrong, these rows
// pin which of the two is reported.
INSTANTIATE_TEST_SUITE_P(Refused, LineTest,
    ::testing::Values(
        LineCase { "no_command", "",
            "缺少命令（write、erase、interval、rates、listen、ports、hex、send、show、library 或 help）",
            {} },
        LineCase { "options_but_no_command", "--port 3",
            "缺少命令（write、erase、interval、rates、listen、ports、hex、send、show、library 或 help）",
            {} },
        LineCase { "unknown_command", "flash", "未知命令“flash”", {} },
        LineCase { "library_group_unknown", "library list --group 电视",
            "选项 --group 的取值“电视”不是可选的设备组（时序器、投影机、播放器、功放 或 扩展）", {} },
        LineCase { "yes_elsewhere", "erase --yes", "命令 erase 不接受选项 --yes", {} },
        LineCase { "ports_unknown_format", "ports --format csv",
            "选项 --format 的取值“csv”不是可选的输出格式（text 或 tsv）", {} },
        LineCase { "unknown_option", "erase --force", "未知选项 --force", {} },
        LineCase { "unknown_option_with_value", "erase --force=yes", "未知选项 --force", {} },
        LineCase { "unknown_short_option", "erase -x", "未知选项 -x", {} },
        LineCase { "unknown_letter_in_a_group", "erase -xp3", "未知选项 -x", {} },
        LineCase { "value_joined_to_a_short_option", "erase -p3 -rx", "选项 -r 的取值“x”不是正整数", {} },
        LineCase { "nameless_option", "erase --=5", "未知选项 --=5", {} },
        LineCase { "write_without_file", "write", "缺少配置文件", {} },
        LineCase { "two_files", "write a.mbqdx b.mbqdx", "多余的参数“b.mbqdx”", {} },
        LineCase { "operand_of_no_command", "erase now", "多余的参数“now”", {} },
        LineCase {
            "port_and_device", "listen --port 1 --device /dev/ttyS0", "--port 与 --device 只能选一个", {} },
        LineCase { "short_port_and_device", "listen -d /dev/ttyS0 -p1", "-p 与 -d 只能选一个", {} },
        LineCase { "same_port_twice", "write a.mbqdx -p 3 -p 4 --port 3", "--port 3 给了两次", {} },
        LineCase { "same_device_twice", "erase -d /dev/ttyS0 -d /dev/ttyS0", "-d /dev/ttyS0 给了两次", {} },
        LineCase { "record_and_no_record", "erase --record a.csv --no-record",
            "--record 与 --no-record 只能选一个", {} },
        LineCase { "listen_is_not_recorded", "listen --no-record", "命令 listen 不接受选项 --no-record", {} },
        LineCase { "port_zero", "erase --port 0", "选项 --port 的取值“0”不是正整数", {} },
        LineCase { "port_after_equals", "erase --port=abc", "选项 --port 的取值“abc”不是正整数", {} },
        LineCase { "short_port_as_given", "erase -p COM3", "选项 -p 的取值“COM3”不是正整数", {} },
        LineCase { "port_with_sign", "erase --port +3", "选项 --port 的取值“+3”不是正整数", {} },
        LineCase {
            "port_too_large", "erase --port 99999999999", "选项 --port 的取值“99999999999”不是正整数", {} },
        LineCase { "option_without_value", "erase --rate", "选项 --rate 缺少取值", {} },
        LineCase {
            "switch_given_a_value", "write --allow-empty=1 a.mbqdx", "选项 --allow-empty 不接受取值", {} },
        LineCase {
            "switch_of_another_command", "erase --allow-empty", "命令 erase 不接受选项 --allow-empty", {} },
        LineCase { "short_option_without_value", "erase -r", "选项 -r 缺少取值", {} },
        LineCase { "empty_value", "write --device= a.mbqdx", "选项 --device 缺少取值", {} },
        LineCase { "repeated_option", "write a.mbqdx --binding 功放 --binding 播放器",
            "选项 --binding 只能给一次，却给了“功放”和“播放器”", {} },
        LineCase { "repeated_option_in_two_spellings", "listen -p 1 --port 2",
            "选项 --port 只能给一次，却给了“1”和“2”", {} },
        LineCase { "repeated_rate_of_a_port",
            "rates --sequencer 9600 --sequencer=19200 --projector 9600 --player "
            "9600 --amplifier 9600",
            "选项 --sequencer 只能给一次，却给了“9600”和“19200”", {} },
        LineCase { "interval_missing", "interval", "缺少数据间隔（00 到 FE）", {} },
        LineCase {
            "interval_ff_is_no_item", "interval FF", "数据间隔“FF”不是 00 到 FE 之间的两位十六进制数", {} },
        LineCase {
            "interval_ff_lower_case", "interval ff", "数据间隔“ff”不是 00 到 FE 之间的两位十六进制数", {} },
        LineCase {
            "interval_three_digits", "interval 064", "数据间隔“064”不是 00 到 FE 之间的两位十六进制数", {} },
        LineCase { "interval_not_hex", "interval 0g", "数据间隔“0g”不是 00 到 FE 之间的两位十六进制数", {} },
        LineCase { "rates_incomplete", "rates --sequencer 9600",
            "命令 rates 缺少选项 --projector、--player、--amplifier", {} },
        LineCase { "rate_not_offered",
            "rates --sequencer 4800 --projector 9600 --player 9600 --amplifier 9600",
            "选项 --sequencer 的取值“4800”不是可设置的波特率（9600、19200、38400 或 115200）", {} },
        LineCase { "binding_unknown", "write a.mbqdx --binding 电视",
            "选项 --binding 的取值“电视”不是可选的设备端口（时序器、投影机、播放器 或 功放）", {} },
        LineCase { "option_of_another_command", "erase --seconds 3", "命令 erase 不接受选项 --seconds", {} },
        LineCase { "seconds_beyond_the_timer", "listen --seconds 2147484",
            "选项 --seconds 的取值“2147484”不是 0 到 2147483 之间的整数", {} },
        LineCase { "hex_without_text", "hex", "缺少要转换的文本", {} },
        LineCase { "hex_checksum_unknown", "hex 01 --checksum crc32",
            "选项 --checksum 的取值“crc32”不是可用的校验算法（sum8、neg8、xor8、or8 或 crc16-modbus）", {} },
        LineCase { "hex_input_unknown", "hex 01 --input ascii",
            "选项 --input 的取值“ascii”不是可用的写法（mixed 或 hex）", {} },
        LineCase {
            "hex_range_without_checksum", "hex 01 --to 1", "选项 --to 只能与 --checksum 一起使用", {} },
        LineCase {
            "hex_range_from_zero", "hex 01 --checksum sum8 --from 0", "选项 --from 的取值“0”不是正整数", {} },
        LineCase { "hex_takes_no_port", "hex 01 --port 1", "命令 hex 不接受选项 --port", {} },
        // Device bytes go to no port by default: it might be the controller's.
        LineCase { "send_without_port", "send 0D", "命令 send 缺少选项 --port 或 --device", {} },
        LineCase { "send_without_bytes", "send -p 2", "缺少要发送的十六进制字节", {} },
        LineCase { "send_port_and_device", "send 0D -p 2 -d /dev/ttyS0", "-p 与 -d 只能选一个", {} },
        LineCase { "show_without_file", "show", "缺少配置文件", {} },
        LineCase { "show_takes_no_port", "show a.mbqdx -p 1", "命令 show 不接受选项 -p", {} },
        LineCase { "help_on_unknown_command", "help flash", "未知命令“flash”", {} },
        LineCase { "help_on_two_commands", "help write erase", "多余的参数“erase”", {} }),
    [](const auto &info) { return std::string(info.param.name); });

// The words --checksum takes are the core's names, in the core's order.
TEST(ChecksumOption, TakesTheCoresNames)
{
    // Compared by position, so a reordered table of checksum kinds fails here, even if the same
    // set of names is still accepted.
    const auto words = findOption(OptionId::Checksum).words;
    ASSERT_EQ(words.size(), velmora::kChecksumKinds.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(words[i], velmora::checksumName(velmora::kChecksumKinds[i]));
}

// The program itself: exit status, and what goes to stdout and stderr.
struct ProgramCase {
    // The row's name doubles as the test's name.
    const char *name;
    const char *line; // "@" stands for a device that does not exist
    // These rows use 0 for help, version and successful hex, 1 for a refused line or bad hex text,
    // and 2 where an accepted line fails at the port.
    int status;
    const char *out; // the start of stdout
    const char *err; // the whole of stderr; nullptr: not compared
};

// Runs the built program as a child process, so the stream and exit-status handling in main is
// covered, not just the parser.
class ProgramTest : public ::testing::TestWithParam<ProgramCase> { };

// Each row starts a fresh process with its own temporary directory, so the device path that "@"
// becomes never exists.
TEST_P(ProgramTest, Answers)
{
    // Without a program to run, for example in a cross build, every row is skipped rather than
    // failed.
    const QString program = qEnvironmentVariable("VELMORA_CLI_PROGRAM");
    if (program.isEmpty())
        GTEST_SKIP() << "VELMORA_CLI_PROGRAM is not set (cross build)";
    const ProgramCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList arguments = split(c.line);
    // Replaces every "@" inside each argument, so "--device=@" works as well as "-d @".
    arguments.replaceInStrings(QStringLiteral("@"), dir.filePath(QStringLiteral("no-such-device")));

    QProcess cli;
    cli.start(program, arguments);
    // A hang is given 30 s, then the row fails without reading the output.
    ASSERT_TRUE(cli.waitForFinished(30000));
    // A crash fails the row here, before its exit code could be mistaken for a real status.
    ASSERT_EQ(cli.exitStatus(), QProcess::NormalExit);
    const std::string out = QString::fromUtf8(cli.readAllStandardOutput()).toStdString();
    const std::string err = QString::fromUtf8(cli.readAllStandardError()).toStdString();
    EXPECT_EQ(cli.exitCode(), c.status) << err;
    // Only a prefix of stdout is compared, so an empty expected prefix leaves stdout unchecked. A
    // shorter stdout than the prefix gives a shorter substring and fails.
    EXPECT_EQ(out.substr(0, std::string(c.out).size()), c.out) << out;
    // A null err skips stderr. An empty string demands that stderr be empty.
    if (c.err) {
        EXPECT_EQ(err, c.err);
    }
}

// Refused lines end with a second line pointing to help: the command's own help once the command
// is known, --help otherwise. Faults in hex text carry no such line.
INSTANTIATE_TEST_SUITE_P(Lines, ProgramTest,
    ::testing::Values(ProgramCase { "overview", "--help", 0, "用法：velmora-cli 命令 [参数] [选项]\n", "" },
        ProgramCase { "help_command", "help rates", 0, "用法：velmora-cli rates --sequencer R", "" },
        ProgramCase { "command_help", "-p 3 interval --help", 0, "用法：velmora-cli interval HH", "" },
        ProgramCase { "version", "-V", 0, "velmora-cli " VELMORA_VERSION "\n", "" },
        ProgramCase {
            "unknown_command", "flash", 1, "", "velmora-cli: 未知命令“flash”\n用法见 velmora-cli --help\n" },
        ProgramCase { "refused_value", "erase --port=abc", 1, "",
            "velmora-cli: 选项 --port 的取值“abc”不是正整数\n用法见 velmora-cli help erase\n" },
        ProgramCase { "repeated_option", "write a.mbqdx --binding 功放 --binding 功放", 1, "",
            "velmora-cli: 选项 --binding 只能给一次，却给了“功放”和“功放”\n用法见 velmora-cli help write\n" },
        // Accepted: the line gets as far as the port.
        ProgramCase {
            "lower_case_interval_reaches_the_port", "interval 0a --device=@ --no-record", 2, "", nullptr },
        ProgramCase { "short_device_reaches_the_port", "erase -d @ --no-record", 2, "", nullptr },
        ProgramCase { "hex_prints_the_box_text", "hex PWON<CR>", 0, "50 57 4F 4E 0D\n", "" },
        ProgramCase { "hex_names_the_fault", "hex PWR<CE>", 1, "",
            "velmora-cli: 第 4–7 个字符“<CE>”：不认识的控制字符名称（可用 <CR> <LF> <STX> <ETX> <ESC> "
            "等；“<”本身写成 \\x3C）\n" },
        ProgramCase { "send_to_a_missing_device", "send 0D --device @", 2, "", nullptr }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
