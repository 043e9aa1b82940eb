// velmora's own options: --help and --version answer without a window and
// without a display; an option that is not the program's is refused before
// the window reads or writes anything, and -- lets a file name start with -.

#include "app/application.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct OptionCase {
    const char *name;
    std::vector<const char *> arguments;
    bool display; // offscreen platform; without it, no display at all
    int exitCode;
    const char *out; // contained in stdout (UTF-8)
    const char *err; // contained in stderr
};

class ProgramOptionsTest : public ::testing::TestWithParam<OptionCase> { };

TEST_P(ProgramOptionsTest, AnsweredWithoutTheWindow)
{
    const OptionCase &c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // A sanitizer build's program reads its options as the test does.
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS" }) {
        if (own.contains(QString::fromLatin1(name)))
            environment.insert(QString::fromLatin1(name), own.value(QString::fromLatin1(name)));
    }
    if (c.display) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/dev/null"));
    }
    QStringList arguments;
    for (const char *argument : c.arguments)
        arguments << QString::fromUtf8(argument);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(VELMORA_PROGRAM), arguments);
    ASSERT_TRUE(program.waitForStarted(10000));
    // A window that opened would wait for a close that never comes.
    const bool ended = program.waitForFinished(20000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "the window opened";
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << out.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Options, ProgramOptionsTest,
    ::testing::Values(
        OptionCase { "help_without_a_display", { "--help" }, false, 0, "用法：velmora [文件.mbqdx]", "" },
        OptionCase { "short_help", { "-h" }, false, 0, "--version", "" },
        OptionCase { "version_without_a_display", { "--version" }, false, 0, "velmora " VELMORA_VERSION "\n", "" },
        OptionCase { "help_after_a_file", { "a.mbqdx", "-V" }, false, 0, "velmora " VELMORA_VERSION, "" },
        OptionCase { "unknown_option", { "--verbose" }, true, 1, "", "未知的选项 --verbose" },
        OptionCase { "unknown_short_option", { "-x", "a.mbqdx" }, true, 1, "", "未知的选项 -x" },
        OptionCase { "unknown_option_without_a_display", { "--bogus" }, false, 1, "", "未知的选项 --bogus" },
        OptionCase { "unknown_option_after_a_qt_option", { "-style", "fusion", "--bogus" }, false, 1, "", "未知的选项 --bogus" }),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct SplitCase {
    const char *name;
    std::vector<const char *> arguments;
    std::vector<const char *> qtOptions;
    std::vector<const char *> files;
    const char *unknown;
};

QStringList texts(const std::vector<const char *> &words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

// What Qt gets and what is a file: Qt never sees what follows --, and a
// Qt option's value is not taken for a file.
TEST(ProgramCommandLineTest, QtGetsOnlyItsOwnOptions)
{
    const SplitCase cases[] = {
        { "file named like a Qt option", { "--", "-reverse" }, {}, { "-reverse" }, "" },
        { "everything after --", { "a.mbqdx", "--", "--help", "--" }, {}, { "a.mbqdx", "--help", "--" }, "" },
        { "Qt option and a file", { "-reverse", "a.mbqdx" }, { "-reverse" }, { "a.mbqdx" }, "" },
        { "Qt option with its value", { "-platform", "offscreen", "b.mbqdx" }, { "-platform", "offscreen" },
            { "b.mbqdx" }, "" },
        { "value after =, two dashes", { "--style=fusion", "c.mbqdx" }, { "--style=fusion" }, { "c.mbqdx" },
            "" },
        { "unknown option", { "--bogus", "a.mbqdx" }, {}, { "a.mbqdx" }, "--bogus" },
        { "a flag takes no value", { "-reverse=1" }, {}, {}, "-reverse=1" },
        { "a lone dash is a file", { "-" }, {}, { "-" }, "" },
    };
    for (const SplitCase &c : cases) {
        const velmora::ProgramCommandLine line = velmora::readCommandLine(texts(c.arguments));
        EXPECT_EQ(line.qtOptions, texts(c.qtOptions)) << c.name;
        EXPECT_EQ(line.files, texts(c.files)) << c.name;
        EXPECT_EQ(line.unknownOption, QString::fromUtf8(c.unknown)) << c.name;
        EXPECT_FALSE(line.help || line.version) << c.name;
    }
    EXPECT_TRUE(velmora::readCommandLine(texts({ "a.mbqdx", "-h" })).help);
    EXPECT_FALSE(velmora::readCommandLine(texts({ "--", "-V" })).version);
}

} // namespace
