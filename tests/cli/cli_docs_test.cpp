// velmora-cli's help, manual page and bash completion: what the shell
// offers at each point of a line, that troff takes the page without a
// warning, and that the help fits a terminal and its examples are valid.

#include "cli/cli_docs.h"
#include "cli/cli_help.h"
#include "cli/cli_options.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace velmora::cli;

namespace {

// One row of the completion table: the name doubles as the gtest case name and must be unique, and
// "offered" is compared as a sorted set, so its order is free; "@" in it is replaced by the
// temporary folder just as in the typed line.
struct CompletionCase {
    const char *name;
    const char *line; // what is typed before Tab; "@" stands for a folder of files
    std::vector<const char *> offered;
};

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {
protected:
    // Skips the whole case when bash is not on PATH; every other setup failure aborts it through
    // the ASSERTs.
    void SetUp() override
    {
        bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        if (bash.isEmpty())
            GTEST_SKIP() << "no bash";
        ASSERT_TRUE(dir.isValid());
        // Three empty files with different endings. The configuration-file cases must offer only
        // a.mbqdx, b.qdx and the folder, while --log and --device must also reach c.txt.
        for (const char *name : { "a.mbqdx", "b.qdx", "c.txt" }) {
            QFile file(dir.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The subfolder is offered among configuration files and serves as the --library folder in
        // the library-id case.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // The program as the completion asks it for its ports: two numbered
        // ones and one that no number reaches.
        QFile program(dir.filePath(QStringLiteral("velmora-cli")));
        // The script answers only three argument shapes and exits 1 on anything else. The ports
        // listing has numbers 1, 12 and 0, and the cases expect only 1 and 12 to be offered.
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        // And the ids of its library's entries, of the one --library names.
        program.write("#!/bin/sh\n"
                      "if [ \"$1 $2 $3\" = 'library ids ' ]; then printf "
                      "'epson-escvp21\\nsony-vpl-serial\\n'; exit; fi\n"
                      "if [ \"$1 $2 $3\" = 'library ids --library' ]; then printf 'team-a\\n'; exit; fi\n"
                      "[ \"$1 $2 $3\" = 'ports --format tsv' ] || exit 1\n"
                      "printf '1\\t/dev/ttyUSB0\\t1a86:7523\\tUSB Serial\\t\\t\\n'\n"
                      "printf '12\\t/dev/ttyUSB1\\t\\t\\t\\t/home/u/.config/velmora/ports/COM12\\n'\n"
                      "printf '0\\t/dev/ttyS0\\t\\t\\t\\t\\n'\n");
        program.close();
        // Without the owner's execute bit the cases whose line starts with "@/velmora-cli" could
        // not run this script as the program.
        ASSERT_TRUE(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
        // The completion text is written out so the bash command line can source it by path as $1.
        script = dir.filePath(QStringLiteral("velmora-cli.bash"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bashCompletion().toUtf8());
    }

    // The words as bash hands them to the completion: "--x=y" is three words.
    QStringList words(const char *line) const
    {
        // Example: "velmora-cli write --binding=播" becomes velmora-cli, write, --binding, =, 播; a
        // trailing space leaves an empty last word, which stands for an empty current word.
        QString typed = QString::fromUtf8(line);
        typed.replace(QLatin1Char('@'), dir.path());
        QStringList list;
        for (const QString &word : typed.split(QLatin1Char(' '))) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            // Only words starting with "-" are split, and only when "=" is not their first
            // character, so a file operand containing "=" stays one word.
            if (word.startsWith(QLatin1Char('-')) && equals > 0)
                list << word.left(equals) << QStringLiteral("=") << word.mid(equals + 1);
            else
                list << word;
        }
        // For "--port=" the split leaves "--port", "=", "". The empty word is dropped so that
        // COMP_CWORD points at "=", as in bash.
        if (list.size() > 1 && list.last().isEmpty() && list[list.size() - 2] == QStringLiteral("="))
            list.removeLast(); // "--x=" then Tab: the current word is "="
        return list;
    }

    // Found in SetUp; when empty the case is skipped before any other member is used.
    QString bash;
    // Removed with the test, so each case starts without the files of the previous one.
    QTemporaryDir dir;
    QString script;
};

TEST_P(CompletionTest, Offers)
{
    const CompletionCase &c = GetParam();
    // In the -c script, $0 is "bash" and $1 is the completion script. After shift, the remaining
    // arguments become COMP_WORDS and COMP_CWORD is the index of the last one. --norc and
    // --noprofile keep the user's own shell setup out of the result.
    QProcess shell;
    shell.start(bash,
        QStringList { QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"),
            QStringLiteral("source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _velmora_cli; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\""),
            QStringLiteral("bash"), script }
            + words(c.line));
    // The process is waited on for at most ten seconds; a hang fails the case instead of blocking
    // the suite.
    ASSERT_TRUE(shell.waitForFinished(10000));
    // Anything the completion prints to stderr, such as a bash error in the sourced script, fails
    // the case even when the offered words match.
    EXPECT_EQ(shell.readAllStandardError(), QByteArray());
    // With an empty COMPREPLY, printf still prints one newline. SkipEmptyParts turns that into an
    // empty list, which is what the cases expecting {} compare with.
    QStringList offered
        = QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered.sort();
    QStringList expected;
    for (const char *word : c.offered)
        expected << QString::fromUtf8(word).replace(QLatin1Char('@'), dir.path());
    expected.sort();
    // Both sides are joined into one string so a failure shows the whole offered and expected
    // lists.
    EXPECT_EQ(offered.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
}

// The lambda turns each row's name into the case name, so names must be valid gtest identifiers;
// several are non-ASCII only in their lines, not in their names.
INSTANTIATE_TEST_SUITE_P(Lines, CompletionTest,
    ::testing::Values(CompletionCase { "commands", "velmora-cli ",
                          { "write", "erase", "interval", "rates", "listen", "ports", "hex", "send", "show",
                              "library", "help" } },
        CompletionCase { "command_prefix", "velmora-cli in", { "interval" } },
        CompletionCase { "help_topic", "velmora-cli help l", { "library", "listen" } },
        CompletionCase { "options_of_the_command", "velmora-cli erase --",
            { "--port", "--device", "--rate", "--record", "--no-record", "--log", "--help", "--version" } },
        CompletionCase { "log_any_file", "velmora-cli listen --log @/c", { "@/c.txt" } },
        // The 3 is the value of --port, not the command.
        CompletionCase {
            "command_after_an_option_value", "velmora-cli --port 3 rates --s", { "--sequencer" } },
        CompletionCase {
            "command_after_a_value_with_equals", "velmora-cli -p=3 listen --s", { "--seconds" } },
        CompletionCase {
            "binding_names", "velmora-cli write --binding ", { "时序器", "投影机", "播放器", "功放" } },
        CompletionCase { "binding_name_after_equals", "velmora-cli write --binding=播", { "播放器" } },
        CompletionCase { "port_rates", "velmora-cli rates --player 1", { "19200", "115200" } },
        CompletionCase { "no_guess_for_a_number", "velmora-cli listen --seconds ", {} },
        CompletionCase { "port_numbers_from_the_program", "@/velmora-cli erase --port ", { "1", "12" } },
        CompletionCase { "port_number_prefix", "@/velmora-cli write a.mbqdx -p 1", { "1", "12" } },
        CompletionCase { "port_number_after_equals", "@/velmora-cli send 0D --port=12", { "12" } },
        CompletionCase { "configuration_files", "velmora-cli write @/", { "@/a.mbqdx", "@/b.qdx", "@/sub" } },
        CompletionCase { "file_after_options", "velmora-cli -r 9600 write @/a", { "@/a.mbqdx" } },
        CompletionCase { "one_file_only", "velmora-cli write @/a.mbqdx @/", {} },
        CompletionCase { "device_any_file", "velmora-cli erase --device @/c", { "@/c.txt" } },
        CompletionCase { "no_options_after_double_dash", "velmora-cli write -- --", {} },
        CompletionCase { "checksum_names", "velmora-cli hex 0D --checksum ",
            { "sum8", "neg8", "xor8", "or8", "crc16-modbus" } },
        CompletionCase { "input_words", "velmora-cli hex --input h", { "hex" } },
        CompletionCase {
            "show_configuration_files", "velmora-cli show @/", { "@/a.mbqdx", "@/b.qdx", "@/sub" } },
        CompletionCase { "send_takes_port_and_seconds", "velmora-cli send 0D --s", { "--seconds" } },
        CompletionCase { "library_subcommands", "velmora-cli library ",
            { "list", "show", "export", "import", "apply", "save", "delete", "rename", "copy", "check",
                "ids" } },
        CompletionCase {
            "library_entry_ids", "@/velmora-cli library show ", { "epson-escvp21", "sony-vpl-serial" } },
        CompletionCase {
            "library_ids_after_ids", "@/velmora-cli library export epson-escvp21 s", { "sony-vpl-serial" } },
        CompletionCase { "library_apply_id_then_file", "@/velmora-cli library apply x @/a", { "@/a.mbqdx" } },
        CompletionCase { "library_ids_of_the_chosen_library", "@/velmora-cli library --library=@/sub apply t",
            { "team-a" } },
        CompletionCase {
            "library_id_option", "@/velmora-cli library save a.mbqdx --id e", { "epson-escvp21" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ManualPage, TroffTakesItWithoutWarning)
{
    // Skipped when groff is not installed.
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        GTEST_SKIP() << "no groff";
    QProcess troff;
    // -ww: every warning, among them lines that cannot be broken.
    troff.start(groff,
        { QStringLiteral("-Kutf8"), QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
            QStringLiteral("-z") });
    ASSERT_TRUE(troff.waitForStarted());
    // "1.02" is only the version string placed in the page.
    troff.write(manualPage(QStringLiteral("1.02")).toUtf8());
    // Closing stdin gives groff its end of input; without it waitForFinished would run out its ten
    // seconds.
    troff.closeWriteChannel();
    ASSERT_TRUE(troff.waitForFinished(10000));
    EXPECT_EQ(troff.exitCode(), 0);
    EXPECT_EQ(troff.readAllStandardError().toStdString(), "");
}

struct TopicCase {
    const char *name;
    // An empty optional asks for the overview help; a command asks for that command's help.
    std::optional<Command> topic;
};

class HelpTest : public ::testing::TestWithParam<TopicCase> { };

// Every line, blank ones included, is measured with displayWidth rather than its QString length,
// since the help mixes Chinese and ASCII.
TEST_P(HelpTest, FitsEightyColumns)
{
    const QStringList lines = helpText(GetParam().topic).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        EXPECT_LE(displayWidth(line), 80) << line.toStdString();
}

// This one instantiation also drives BreaksNoWordOrOption below, so both checks run over the
// overview and every listed command.
INSTANTIATE_TEST_SUITE_P(Topics, HelpTest,
    ::testing::Values(TopicCase { "overview", std::nullopt }, TopicCase { "write", Command::Write },
        TopicCase { "erase", Command::Erase }, TopicCase { "interval", Command::Interval },
        TopicCase { "rates", Command::Rates }, TopicCase { "listen", Command::Listen },
        TopicCase { "ports", Command::Ports }, TopicCase { "hex", Command::Hex },
        TopicCase { "send", Command::Send }, TopicCase { "show", Command::Show },
        TopicCase { "library", Command::Library }, TopicCase { "help", Command::Help }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ManualPage, ExamplesAreValidLines)
{
    // QProcess::splitCommand handles quoting the way a shell would, so quoted arguments in an
    // example reach the parser as single words.
    for (const ExampleRow &example : exampleRows()) {
        const QStringList words = QProcess::splitCommand(QString::fromUtf8(example.commandLine));
        // The first word must be the program's name; only the words after it are given to
        // parseCommandLine.
        ASSERT_EQ(words.first(), QStringLiteral("velmora-cli"));
        const auto parsed = parseCommandLine(words.mid(1));
        // On failure the example line and the parser's reason are both printed.
        EXPECT_TRUE(parsed) << example.commandLine << ": " << parsed.reason().message.toStdString();
    }
}

} // namespace

namespace {

// The text with "|" wherever a line may end.
std::string marked(const QString &text)
{
    // lineBreaks gives one flag per character of the text: a set flag at i means a line may end
    // before character i, so the "|" goes right before it. Example: in "默认 9600" the flag at "9"
    // yields "默认 |9600".
    const std::vector<bool> breaks = lineBreaks(text);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (breaks[std::size_t(i)])
            out += QLatin1Char('|');
        out += text[i];
    }
    return out.toStdString();
}

struct BreakCase {
    const char *name;
    const char *text;
    const char *breaks; // the text with "|" where a line may end
};

class LineBreakTest : public ::testing::TestWithParam<BreakCase> { };

// Compares the whole marked string, so an extra break and a missing break fail alike.
TEST_P(LineBreakTest, BetweenWordsOnly)
{
    EXPECT_EQ(marked(QString::fromUtf8(GetParam().text)), GetParam().breaks);
}

// Chinese breaks between words (not inside 波特率 or 功放), never before
// a closing or after an opening mark; an option, a path or a number stays
// whole, dashes and slashes included.
INSTANTIATE_TEST_SUITE_P(Lines, LineBreakTest,
    ::testing::Values(
        BreakCase { "terms_stay_whole", "串口的波特率，默认 9600", "串口|的|波特率，|默认 |9600" },
        BreakCase { "binding_names", "设备端口：时序器、投影机、播放器 或 功放；默认 时序器",
            "设备端口：|时序器、|投影机、|播放器 |或 |功放；|默认 |时序器" },
        BreakCase { "options_whole", "[--record 文件 | --no-record] [--log 文件]",
            "[--record |文件 || |--no-record] |[--log |文件]" },
        BreakCase { "option_spellings", "写成 --port=3、-p 3 或 -p3。", "写成 |--port=3、|-p |3 |或 |-p3。" },
        BreakCase { "paths_whole", "如 /dev/ttyUSB0 或 COM3；write、erase",
            "如 |/dev/ttyUSB0 |或 |COM3；|write、|erase" },
        BreakCase { "quoted_button", "与窗口程序的“写入数据”相同", "与|窗口程序|的“写入数据”相同" },
        BreakCase { "brackets", "crc16-modbus（低字节在前）", "crc16-modbus|（低|字节|在|前）" }),
    [](const auto &info) { return std::string(info.param.name); });

// No line of the help ends inside a word of the list or an option, nor
// starts with a closing mark.
TEST_P(HelpTest, BreaksNoWordOrOption)
{
    // Checks each pair of neighbouring lines of the wrapped help, trimmed of indentation; pairs
    // with a blank line are skipped, since a paragraph end is no wrap.
    const QStringList lines = helpText(GetParam().topic).split(QLatin1Char('\n'));
    // Full-width closing punctuation that must never begin a line.
    static const QString closing = QStringLiteral("，。、；：？！）》」』】”’");
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString before = lines[i].trimmed();
        const QString after = lines[i + 1].trimmed();
        if (before.isEmpty() || after.isEmpty())
            continue;
        // The next line must not start with closing punctuation.
        EXPECT_FALSE(closing.contains(after.front())) << after.toStdString();
        // The line must not end with "-" or "[", which would mean an option such as "--no-record"
        // or a bracketed group was cut.
        EXPECT_FALSE(before.back() == QLatin1Char('-') || before.back() == QLatin1Char('['))
            << before.toStdString();
        // Tries every join of the last one to three characters before the break with the first one
        // to three after it. Example: "波" then "特率" forms "波特率", which isChineseWord accepts, so
        // that wrap fails.
        for (qsizetype left = 1; left <= 3 && left <= before.size(); ++left) {
            for (qsizetype right = 1; right <= 3 && right <= after.size(); ++right) {
                const QString across = before.right(left) + after.left(right);
                EXPECT_FALSE(isChineseWord(across)) << across.toStdString() << " split between\n"
                                                    << before.toStdString() << "\n"
                                                    << after.toStdString();
            }
        }
    }
}

} // namespace
