// velmora-cli's library commands on real files: a settings folder of the
// test's own holds the user's library, configuration files are written and
// read back byte for byte.

#include "cli/cli_run.h"
#include "config/file_locations.h"
#include "library/library_folder.h"
#include "library/library_import.h"
#include "library/library_store.h"
#include "model/gbk_text.h"
#include "support/recording_console.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace velmora {
namespace {

using test::RecordingConsole;

// Returns an empty array when the file cannot be opened, so a missing file compares as empty; the
// tests use QFile::exists where absence itself matters.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate makes a shorter text fully replace a longer one. A failed ASSERT here only returns from
// this helper.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Each test gets its own empty settings folder, where the user's library file is looked for, and a
// separate folder for configuration and export files.
class CliLibrary : public testing::Test {
protected:
    // The console's recorded text is cleared first, so each run's output is checked on its own.
    // The returned exit status is 0 on success and 1 on a refusal in these tests.
    int run(const QStringList &arguments)
    {
        console.outText.clear();
        console.errText.clear();
        cli::CliContext context;
        context.console = &console;
        context.settingsFolder = settings.path();
        // The hook, if set, runs inside the command between its read and its write; a null hook
        // means nothing happens meanwhile.
        context.betweenReadAndWrite = meanwhile;
        return cli::runCli(arguments, context);
    }
    QString path(const char *name) const { return files.filePath(QString::fromUtf8(name)); }
    // The tests check this file's existence and exact bytes to prove whether a command wrote the
    // library.
    QString libraryFile() const { return settings.filePath(QStringLiteral("设备库.json")); }
    // A configuration file in the GBK INI layout, with lines the program
    // never writes, which a library apply must leave as they are.
    QString configurationFile(const char *projectorOn)
    {
        const QString file = path("site.mbqdx");
        QByteArray text
            = toGbk(QStringLiteral("; 现场 A\r\n[串口配置]\r\n端口号 = 3 \r\n波特率=9600\r\n\r\n[投影机]\r\n"
                                   "投影机开=%1\r\nHDMI1=53 4F 55 52 43 45 20 33 30 0D\r\n"
                                   "[播放器]\r\n播放器开=23 50 4F 4E 0D\r\n播放器关=23504F460D\r\n上=zz\r\n")
                        .arg(QString::fromUtf8(projectorOn)));
        writeAll(file, text);
        return file;
    }

    QTemporaryDir settings;
    QTemporaryDir files;
    RecordingConsole console;
    // Runs between a command's read of a file and its change of it: another
    // program at work meanwhile.
    std::function<void()> meanwhile;
};

// Without --yes, apply exits 1, lists each differing slot as old → new on stderr, and leaves the
// file byte for byte as it was.
TEST_F(CliLibrary, ApplyListsDifferentCommandsAndChangesNothingWithoutYes)
{
    const QString file = configurationFile("AA BB");
    const QByteArray before = readAll(file);
    EXPECT_EQ(
        run({ QStringLiteral("library"), QStringLiteral("apply"), QStringLiteral("epson-escvp21"), file }),
        1);
    EXPECT_TRUE(console.errText.contains(QStringLiteral("投影机 电源开：AA BB → 50 57 52 20 4F 4E 0D")))
        << console.errText.toStdString();
    EXPECT_EQ(readAll(file), before);
}

// The expected bytes show the rules: 投影机开 is rewritten on its own line, HDMI1 is untouched because
// its bytes already match, and the slots the file lacked go at the end of [投影机] before [播放器]. The
// comment, spacing, CRLFs and the other section stay as they were.
TEST_F(CliLibrary, ApplyWithYesChangesOnlyTheGroupsSlotsAndKeepsEveryOtherByte)
{
    const QString file = configurationFile("AA BB");
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("apply"), QStringLiteral("epson-escvp21"), file,
                  QStringLiteral("--yes") }),
        0)
        << console.errText.toStdString();
    const QByteArray after = readAll(file);
    // HDMI1 held the same bytes: its line stays; the others change in place
    // or are added at the end of the section.
    const QByteArray expected
        = toGbk(QStringLiteral("; 现场 A\r\n[串口配置]\r\n端口号 = 3 \r\n波特率=9600\r\n\r\n[投影机]\r\n"
                               "投影机开=50 57 52 20 4F 4E 0D\r\nHDMI1=53 4F 55 52 43 45 20 33 30 0D\r\n"
                               "投影机关=50 57 52 20 4F 46 46 0D\r\nHDMI2=53 4F 55 52 43 45 20 41 30 0D\r\n"
                               "[播放器]\r\n播放器开=23 50 4F 4E 0D\r\n播放器关=23504F460D\r\n上=zz\r\n"));
    EXPECT_EQ(after, expected) << fromGbk(after).toStdString();
    // Apply does not change the port's line settings; it only reports the rate the projector port
    // should run at.
    EXPECT_TRUE(console.outText.contains(QStringLiteral("投影机端口的波特率应为 9600")))
        << console.outText.toStdString();
}

TEST_F(CliLibrary, ApplyOfAnEntryWhoseLineAPortCannotRunSaysSo)
{
    // The empty power-on slot means the file differs from the entry. The entry needs even parity
    // (偶校验), which is reported on stderr, yet apply still succeeds and prints the rate 38400.
    const QString file = configurationFile("");
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("apply"), QStringLiteral("sony-vpl-serial"),
                  file, QStringLiteral("--yes") }),
        0);
    EXPECT_TRUE(console.errText.contains(QStringLiteral("偶校验"))) << console.errText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("38400")));
}

TEST_F(CliLibrary, SaveMakesAnEntryThatListShowAndANewRevisionFind)
{
    const QString file = configurationFile("");
    // Saves the 播放器 group under a maker and two models; the repeated --model option gives one
    // entry with both.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("save"), file, QStringLiteral("--group"),
                  QStringLiteral("播放器"), QStringLiteral("--maker"), QStringLiteral("Oppo"),
                  QStringLiteral("--model"), QStringLiteral("UDP-203"), QStringLiteral("--model"),
                  QStringLiteral("UDP-205") }),
        0)
        << console.errText.toStdString();
    // The box that holds no command is named, not stored.
    EXPECT_TRUE(console.errText.contains(QStringLiteral("播放器 上"))) << console.errText.toStdString();
    // Reads the user's library straight from the file, bypassing the program, to check what was
    // stored.
    const auto library = loadUserLibrary(fsPath(libraryFile()));
    ASSERT_TRUE(library.ok());
    ASSERT_EQ(library.value().entries.size(), 1U);
    const DeviceEntry saved = library.value().entries[0];
    EXPECT_EQ(saved.models, QStringList({ QStringLiteral("UDP-203"), QStringLiteral("UDP-205") }));
    // Only two commands are kept from the section: the power-on and power-off lines. The "上=zz"
    // line holds no bytes and is named instead of stored.
    EXPECT_EQ(saved.commands.size(), 2U);
    // The unspaced "23504F460D" from the file is stored in the spaced form.
    EXPECT_EQ(saved.commands[1].hex, QStringLiteral("23 50 4F 46 0D"));

    // List with a group and search text gives the user's entry, tagged 我的 ("mine"), before the
    // matching starter entry, tagged 内置.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("list"), QStringLiteral("--group"),
                  QStringLiteral("播放器"), QStringLiteral("oppo") }),
        0);
    const QStringList lines = console.outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << console.outText.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("我的  ") + saved.id));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("内置  oppo-bdp")));

    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("show"), saved.id }), 0);
    // Show prints each command's hex, its ASCII reading with CR as <CR>, and the word 参考.
    EXPECT_TRUE(console.outText.contains(QStringLiteral("电源关  23 50 4F 46 0D  #POF<CR>  参考")))
        << console.outText.toStdString();

    // Saving again with --id of an existing entry makes revision 2. Since no --model is given, the
    // models stay as saved.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("save"), file, QStringLiteral("--group"),
                  QStringLiteral("播放器"), QStringLiteral("--id"), saved.id }),
        0)
        << console.errText.toStdString();
    const auto revised = loadUserLibrary(fsPath(libraryFile()));
    ASSERT_TRUE(revised.ok());
    ASSERT_EQ(revised.value().entries.size(), 1U);
    EXPECT_EQ(revised.value().entries[0].revision, 2);
    EXPECT_EQ(revised.value().entries[0].models, saved.models);
}

// The starter set found as an installer would look for it: by a model on
// the label (in a family's pattern or range), by a maker's Chinese name. An
// empty result says so on the error output, with the nearest entries.
TEST_F(CliLibrary, ListFindsByLabelAndMakerNameAndSaysWhenNothingMatches)
{
    // Each case gives the search text, the ids expected on stdout in order, and a message expected
    // on stderr ("" meaning stderr stays empty).
    struct Case {
        const char *text;
        const char *ids; // the entries listed, in order
        const char *said; // on the error output
    };
    const std::vector<Case> cases {
        { "UDP-203", "oppo-bdp", "" },
        { "ＵＤＰ－２０３", "oppo-bdp", "" },
        { "vpl-vw270", "sony-vpl-serial", "" },
        { "索尼", "sony-vpl-serial", "" },
        { "爱普生", "epson-escvp21", "" },
        { "雅马哈", "yamaha-ynca", "" },
        { "明基", "benq-star-hash", "" },
        { "VPL-VW250", "", "没有与“VPL-VW250”相符的条目。最接近的：\n  内置  sony-vpl-serial" },
        { "zzzz", "", "没有与“zzzz”相符的条目，也没有相近的。" },
    };
    for (const Case &c : cases) {
        // Every search exits 0, even with no match; the "nothing found" text goes only to stderr.
        ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("list"), QString::fromUtf8(c.text) }), 0);
        QStringList ids;
        for (const QString &line : console.outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ids << line.mid(4).section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(ids.join(QLatin1Char(' ')), QString::fromUtf8(c.ids)) << c.text;
        EXPECT_TRUE(console.errText.contains(QString::fromUtf8(c.said)))
            << c.text << console.errText.toStdString();
        // stderr must be empty exactly when the case expects no message.
        EXPECT_EQ(console.errText.isEmpty(), *c.said == '\0') << c.text;
    }
}

// A range written the wrong way round does not make the library unreadable:
// the entry is listed by the text as written, and shown with why it is no
// range.
TEST_F(CliLibrary, AModelThatIsNoRangeIsReadAndSaidToBeNone)
{
    // Writes a user library directly, with one copied starter entry whose only model is a range
    // whose first number is larger than its second.
    LibraryContent mine;
    DeviceEntry entry = *starterLibrary().find(QStringLiteral("sony-vpl-serial"));
    entry.id = QStringLiteral("mine");
    entry.models = QStringList { QStringLiteral("VPL-VW995…VPL-VW260") };
    mine.entries.push_back(entry);
    ASSERT_TRUE(writeLibraryFile(fsPath(libraryFile()), mine));
    // The reversed range is matched as plain text, case-insensitively here, and still finds the
    // entry first.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("list"), QStringLiteral("vw995…vpl") }), 0);
    EXPECT_TRUE(console.outText.startsWith(QStringLiteral("我的  mine"))) << console.outText.toStdString();
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("show"), QStringLiteral("mine") }), 0);
    EXPECT_TRUE(console.outText.contains(
        QStringLiteral("注意：型号“VPL-VW995…VPL-VW260”不是有效的范围（前一个数字大于后一个），按原文查找")))
        << console.outText.toStdString();
}

TEST_F(CliLibrary, ExportThenImportShowsEachChangeAndAppliesOnlyWithYes)
{
    // Exports two starter entries to a file in the test's files folder.
    const QString exported = path("mine.json");
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("export"), QStringLiteral("oppo-bdp"),
                  QStringLiteral("epson-escvp21"), QStringLiteral("--output"), exported }),
        0)
        << console.errText.toStdString();
    // Import without --yes only reports: each entry as new, a hint naming --yes, and no library
    // file created.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("import"), exported }), 0);
    EXPECT_TRUE(console.outText.contains(QStringLiteral("新条目 oppo-bdp"))) << console.outText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("--yes")));
    EXPECT_FALSE(QFile::exists(libraryFile()));

    ASSERT_EQ(
        run({ QStringLiteral("library"), QStringLiteral("import"), exported, QStringLiteral("--yes") }), 0);
    // The bytes after the real import; the later import without --yes must leave them exactly so.
    const QByteArray imported = readAll(libraryFile());
    EXPECT_TRUE(imported.contains("\"id\": \"oppo-bdp\""));

    // A colleague's revision with one command changed.
    QByteArray changed = readAll(exported);
    // Both edits match the export's exact text layout. If the layout changes, replace finds
    // nothing and the later expectations fail rather than this step.
    changed.replace(
        "\"revision\": 1,\n      \"date\": \"2026-12-13\",\n      \"author\": \"\",\n      \"group\": "
        "\"播放器\"",
        "\"revision\": 2,\n      \"date\": \"2026-12-13\",\n      \"author\": \"\",\n      \"group\": "
        "\"播放器\"");
    changed.replace("\"暂停\": {\"hex\": \"23 50 41 55 0D\"", "\"暂停\": {\"hex\": \"23 53 54 50 0D\"");
    writeAll(exported, changed);
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("import"), exported }), 0);
    // A second import without --yes shows the revision change, each changed command as old → new,
    // and the untouched entry as 相同, then writes nothing.
    EXPECT_TRUE(console.outText.contains(QStringLiteral("有变化 oppo-bdp（修订 1 → 2）")))
        << console.outText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("  * 暂停：23 50 41 55 0D → 23 53 54 50 0D")));
    EXPECT_TRUE(console.outText.contains(QStringLiteral("相同 epson-escvp21")));
    EXPECT_EQ(readAll(libraryFile()), imported);
    ASSERT_EQ(
        run({ QStringLiteral("library"), QStringLiteral("import"), exported, QStringLiteral("--yes") }), 0);
    EXPECT_TRUE(readAll(libraryFile()).contains("\"暂停\": {\"hex\": \"23 53 54 50 0D\""));
}

// Another program changes a slot between apply's read of the file and its
// write: the slot is named and the file keeps the other program's text.
TEST_F(CliLibrary, ApplyRefusesWhenASlotChangedSinceTheFileWasRead)
{
    const QString file = configurationFile("AA BB");
    QByteArray changed;
    // Runs inside apply after it has read the file: another program puts CC DD into the power-on
    // slot apply is about to change.
    meanwhile = [&] {
        changed = readAll(file).replace(
            toGbk(QStringLiteral("投影机开=AA BB")), toGbk(QStringLiteral("投影机开=CC DD")));
        writeAll(file, changed);
    };
    // Apply with --yes exits 1, names the slot and the value now in the file, and leaves the other
    // program's bytes in place.
    EXPECT_EQ(run({ QStringLiteral("library"), QStringLiteral("apply"), QStringLiteral("epson-escvp21"), file,
                  QStringLiteral("--yes") }),
        1);
    EXPECT_TRUE(console.errText.contains(QStringLiteral("投影机 电源开"))) << console.errText.toStdString();
    EXPECT_TRUE(console.errText.contains(QStringLiteral("CC DD"))) << console.errText.toStdString();
    EXPECT_EQ(readAll(file), changed);
}

// An import of revision 5 lands between save's read and its lock: the save
// must not put revision 3 over it and say it succeeded.
TEST_F(CliLibrary, SaveRefusesWhenTheEntryChangedSinceItWasRead)
{
    const QString file = configurationFile("");
    // The user's copy is at revision 2; the save below works from what it reads here.
    LibraryContent mine;
    DeviceEntry oppo = *starterLibrary().find(QStringLiteral("oppo-bdp"));
    oppo.revision = 2;
    mine.entries.push_back(oppo);
    ASSERT_TRUE(writeLibraryFile(fsPath(libraryFile()), mine));
    QByteArray imported;
    // Between save's read and its write, a colleague's revision 5 with a note lands through the
    // library's own update path; its bytes are kept to compare against.
    meanwhile = [&] {
        DeviceEntry newer = oppo;
        newer.revision = 5;
        newer.notes << QStringLiteral("from a colleague");
        ASSERT_TRUE(updateUserLibrary(fsPath(libraryFile()), putEntry(newer)).ok());
        imported = readAll(libraryFile());
    };
    // The save exits 1 with a conflict against revision 5, shows the note side by side with "你的"
    // (yours), and suggests --keep-both on stderr.
    EXPECT_EQ(run({ QStringLiteral("library"), QStringLiteral("save"), file, QStringLiteral("--group"),
                  QStringLiteral("播放器"), QStringLiteral("--id"), QStringLiteral("oppo-bdp") }),
        1);
    // Shown command by command against the base it read, never written over.
    EXPECT_TRUE(console.outText.contains(QStringLiteral("冲突 oppo-bdp：设备库中已是修订 5")))
        << console.outText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("from a colleague ｜ 你的 ")))
        << console.outText.toStdString();
    EXPECT_TRUE(console.errText.contains(QStringLiteral("--keep-both"))) << console.errText.toStdString();
    EXPECT_EQ(readAll(libraryFile()), imported);

    // Run again, it saves the next of what is there now.
    meanwhile = nullptr;
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("save"), file, QStringLiteral("--group"),
                  QStringLiteral("播放器"), QStringLiteral("--id"), QStringLiteral("oppo-bdp") }),
        0)
        << console.errText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("修订 6"))) << console.outText.toStdString();
}

TEST_F(CliLibrary, ExportThroughALinkWritesTheLinkedFile)
{
    namespace fs = std::filesystem;
    const QString shared = path("shared.json");
    writeAll(shared, "{}");
    const QString link = path("link.json");
    std::error_code error;
    // Creating a link can fail, for example without the right to make one; the test then skips.
    fs::create_symlink(fsPath(shared), fsPath(link), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("export"), QStringLiteral("oppo-bdp"),
                  QStringLiteral("--output"), link }),
        0)
        << console.errText.toStdString();
    // The link stays a link, and the export lands in the file it points to.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fsPath(link))));
    EXPECT_TRUE(readAll(shared).contains("\"id\": \"oppo-bdp\""));
}

// An entry's texts reach the terminal as text: an escape sequence a file
// carries (written as \u001b, which JSON allows) is shown by its code.
TEST_F(CliLibrary, ShowPrintsAnEntrysControlCharactersAsCodes)
{
    LibraryContent mine;
    DeviceEntry strange = *starterLibrary().find(QStringLiteral("oppo-bdp"));
    // A maker name holding terminal escape sequences and a BEL, stored through the library file as
    // a user would receive it.
    strange.maker = QStringLiteral("\x1b]0;owned\x07\x1b[2JOppo");
    mine.entries.push_back(strange);
    ASSERT_TRUE(writeLibraryFile(fsPath(libraryFile()), mine));
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("show"), QStringLiteral("oppo-bdp") }), 0);
    // No raw ESC may reach the output; each control character appears as \x with two uppercase hex
    // digits.
    EXPECT_FALSE(console.outText.contains(QChar(0x1b)));
    EXPECT_TRUE(console.outText.contains(QStringLiteral("\\x1B]0;owned\\x07\\x1B[2JOppo")))
        << console.outText.toStdString();
}

// velmora-cli itself, several at once on one library folder: the
// programs race for real, each with its own lock and re-read.
class CliLibraryPrograms : public CliLibrary {
protected:
    // Starts every command line together and gives each one's exit status.
    std::vector<int> runTogether(const std::vector<QStringList> &lines)
    {
        // Every process is started before any is waited on, so the runs overlap. Each gets only
        // its arguments; the shared library is named with --library.
        std::vector<std::unique_ptr<QProcess>> programs;
        for (const QStringList &arguments : lines) {
            programs.push_back(std::make_unique<QProcess>());
            programs.back()->start(QStringLiteral(VELMORA_CLI_PROGRAM), arguments);
        }
        std::vector<int> statuses;
        // Results come back in the order of lines. outputs gains each program's stdout then stderr
        // at the same index, and is never cleared between calls. A crash counts as -1.
        for (const auto &program : programs) {
            EXPECT_TRUE(program->waitForFinished(60000));
            outputs << QString::fromUtf8(program->readAllStandardOutput() + program->readAllStandardError());
            statuses.push_back(program->exitStatus() == QProcess::NormalExit ? program->exitCode() : -1);
        }
        return statuses;
    }
    // A configuration with only a 播放器 section, its power-on bytes chosen by the caller.
    QString playerFile(const char *name, const char *powerOn)
    {
        const QString file = path(name);
        writeAll(file,
            toGbk(QStringLiteral("[播放器]\r\n播放器开=%1\r\n播放器关=23504F460D\r\n")
                      .arg(QString::fromUtf8(powerOn))));
        return file;
    }
    // The shared library folder; the tests do not create it before the first save.
    QString folder() const { return files.filePath(QStringLiteral("team")); }
    QStringList outputs;
};

// Four saves of different models at once must all exit 0 and leave four entries in four files of
// the folder, so no save overwrote another.
TEST_F(CliLibraryPrograms, SavingDifferentEntriesOfAFolderAtOnceLosesNothing)
{
    std::vector<QStringList> lines;
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = QStringLiteral("site%1.mbqdx").arg(i).toUtf8();
        lines.push_back({ QStringLiteral("library"), QStringLiteral("save"),
            playerFile(name.constData(), "01"), QStringLiteral("--group"), QStringLiteral("播放器"),
            QStringLiteral("--maker"), QStringLiteral("Oppo"), QStringLiteral("--model"),
            QStringLiteral("UDP-20%1").arg(i), QStringLiteral("--library"), folder() });
    }
    EXPECT_EQ(runTogether(lines), std::vector<int>(4, 0)) << outputs.join(QLatin1Char('\n')).toStdString();
    const auto library = loadUserLibrary(fsPath(folder()));
    ASSERT_TRUE(library.ok());
    EXPECT_EQ(library.value().entries.size(), 4U);
    EXPECT_EQ(readLibraryFolder(fsPath(folder())).files.size(), 4U);
}

TEST_F(CliLibraryPrograms, SavingOneEntryFromOneRevisionAtOnceGivesTheSecondAConflict)
{
    // An in-process save creates revision 1; its id is then read back from the folder.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("save"), playerFile("first.mbqdx", "01"),
                  QStringLiteral("--group"), QStringLiteral("播放器"), QStringLiteral("--maker"),
                  QStringLiteral("Oppo"), QStringLiteral("--model"), QStringLiteral("UDP-203"),
                  QStringLiteral("--library"), folder() }),
        0)
        << console.errText.toStdString();
    const QString id = loadUserLibrary(fsPath(folder())).value().entries[0].id;
    // Two installers, each with revision 1 applied, each changing 播放器开.
    const auto line = [&](const char *file, const char *powerOn) {
        return QStringList { QStringLiteral("library"), QStringLiteral("save"), playerFile(file, powerOn),
            QStringLiteral("--group"), QStringLiteral("播放器"), QStringLiteral("--id"), id,
            QStringLiteral("--base"), QStringLiteral("1"), QStringLiteral("--library"), folder() };
    };
    const std::vector<int> statuses = runTogether({ line("a.mbqdx", "AA"), line("b.mbqdx", "BB") });
    ASSERT_EQ(statuses.size(), 2U);
    ASSERT_EQ(std::count(statuses.begin(), statuses.end(), 0), 1)
        << outputs.join(QLatin1Char('\n')).toStdString();
    // Exactly one exit status is 0; the other index is the loser.
    const std::size_t loser = statuses[0] == 0 ? 1 : 0;
    EXPECT_EQ(statuses[loser], 1);
    EXPECT_TRUE(outputs[int(loser)].contains(QStringLiteral("冲突 %1").arg(id)))
        << outputs[int(loser)].toStdString();
    const auto after = loadUserLibrary(fsPath(folder()));
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(after.value().entries.size(), 1U);
    const DeviceEntry winner = after.value().entries[0];
    // The winner's save is revision 2 on base 1, and its first command holds its own power-on
    // bytes.
    EXPECT_EQ(winner.revision, 2);
    EXPECT_EQ(winner.base, 1);
    EXPECT_EQ(winner.commands[0].hex, loser == 0 ? QStringLiteral("BB") : QStringLiteral("AA"));

    // The loser keeps both: a second entry, the winner's revision as it was.
    QStringList again = line(loser == 0 ? "a.mbqdx" : "b.mbqdx", loser == 0 ? "AA" : "BB");
    again << QStringLiteral("--keep-both");
    ASSERT_EQ(run(again), 0) << console.errText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("已另存为条目 %1-2").arg(id)))
        << console.outText.toStdString();
    const auto both = loadUserLibrary(fsPath(folder()));
    ASSERT_TRUE(both.ok());
    ASSERT_EQ(both.value().entries.size(), 2U);
    EXPECT_EQ(*both.value().find(id), winner);

    // Or takes its own bytes over the winner's, as the next revision.
    QStringList take = line(loser == 0 ? "a.mbqdx" : "b.mbqdx", loser == 0 ? "AA" : "BB");
    // The same rerun with --take on the power-on command puts the loser's bytes over the winner's
    // as revision 3 on base 2.
    take << QStringLiteral("--take") << QStringLiteral("电源开=yours");
    ASSERT_EQ(run(take), 0) << console.errText.toStdString();
    const DeviceEntry taken = *loadUserLibrary(fsPath(folder())).value().find(id);
    EXPECT_EQ(taken.revision, 3);
    EXPECT_EQ(taken.base, 2);
    EXPECT_EQ(taken.commands[0].hex, loser == 0 ? QStringLiteral("AA") : QStringLiteral("BB"));
}

TEST_F(CliLibrary, CheckExitsNonZeroWithFindingsForScriptsAndHooks)
{
    // The built-in starter library from the program's resources serves as a file with no findings.
    QFile starter(QStringLiteral(":/velmora/library/starter.json"));
    ASSERT_TRUE(starter.open(QIODevice::ReadOnly));
    writeAll(path("clean.json"), starter.readAll());
    EXPECT_EQ(run({ QStringLiteral("library"), QStringLiteral("check"), path("clean.json") }), 0)
        << console.outText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("没有发现问题")));

    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("team")));
    writeAll(path("team/a.json"), readAll(path("clean.json")));
    writeAll(path("team/b.json"), "{\n  \"format\": \"velmora-device-library\",\n  \"version\": 1,,\n}\n");
    // Checking the folder reports the file, the line and one finding, and exits 1.
    EXPECT_EQ(run({ QStringLiteral("library"), QStringLiteral("check"), path("team") }), 1);
    EXPECT_TRUE(console.outText.contains(QStringLiteral("b.json：无法读取：第 3 行")))
        << console.outText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("发现 1 个问题"))) << console.outText.toStdString();
    // list still shows the other file's entries, and says which file it left out.
    EXPECT_EQ(
        run({ QStringLiteral("library"), QStringLiteral("list"), QStringLiteral("--library"), path("team"),
            QStringLiteral("--group"), QStringLiteral("播放器"), QStringLiteral("oppo") }),
        0);
    EXPECT_TRUE(console.outText.startsWith(QStringLiteral("我的  oppo-bdp")))
        << console.outText.toStdString();
    EXPECT_TRUE(console.errText.contains(QStringLiteral("b.json"))) << console.errText.toStdString();
}

struct Refusal {
    const char *name;
    QStringList arguments;
    const char *said;
};

class CliLibraryRefusal : public CliLibrary, public testing::WithParamInterface<Refusal> { };

// Every case must exit 1, say its reason on stderr and leave no library file behind.
TEST_P(CliLibraryRefusal, SaysWhyAndChangesNothing)
{
    writeAll(path("broken.json"), "{\"format\": \"velmora-device-library\", \"version\": 1, \"entries\": [}");
    QStringList arguments;
    // Arguments ending in ".json" are mapped into the files folder; other arguments, such as
    // "x.mbqdx", pass as written.
    for (const QString &argument : GetParam().arguments)
        arguments << (argument.endsWith(QLatin1String(".json")) ? path(argument.toUtf8().constData())
                                                                : argument);
    EXPECT_EQ(run(arguments), 1);
    EXPECT_TRUE(console.errText.contains(QString::fromUtf8(GetParam().said)))
        << console.errText.toStdString();
    EXPECT_FALSE(QFile::exists(libraryFile()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliLibraryRefusal,
    testing::Values(Refusal { "noSubcommand", { QStringLiteral("library") }, "缺少子命令" },
        Refusal { "unknownSubcommand", { QStringLiteral("library"), QStringLiteral("remove") },
            "未知的子命令“remove”" },
        Refusal { "brokenImport",
            { QStringLiteral("library"), QStringLiteral("import"), QStringLiteral("broken.json") },
            "第 1 行第 " },
        Refusal { "unknownId",
            { QStringLiteral("library"), QStringLiteral("show"), QStringLiteral("nothing") },
            "没有编号为“nothing”的条目" },
        Refusal { "exportWithoutOutput",
            { QStringLiteral("library"), QStringLiteral("export"), QStringLiteral("oppo-bdp") }, "--output" },
        Refusal { "unknownGroup",
            { QStringLiteral("library"), QStringLiteral("list"), QStringLiteral("--group"),
                QStringLiteral("电视") },
            "电视" },
        Refusal { "deleteOfAStarterEntry",
            { QStringLiteral("library"), QStringLiteral("delete"), QStringLiteral("oppo-bdp"),
                QStringLiteral("--yes") },
            "内置条目，只读" },
        Refusal { "renameOfAStarterEntry",
            { QStringLiteral("library"), QStringLiteral("rename"), QStringLiteral("oppo-bdp"),
                QStringLiteral("--maker"), QStringLiteral("X"), QStringLiteral("--yes") },
            "library copy oppo-bdp" },
        Refusal { "renameWithoutAName",
            { QStringLiteral("library"), QStringLiteral("rename"), QStringLiteral("oppo-bdp") }, "--maker" },
        Refusal { "copyOntoAStarterId",
            { QStringLiteral("library"), QStringLiteral("copy"), QStringLiteral("oppo-bdp"),
                QStringLiteral("--id"), QStringLiteral("epson-escvp21"), QStringLiteral("--yes") },
            "已有编号为“epson-escvp21”" },
        Refusal { "unknownParity",
            { QStringLiteral("library"), QStringLiteral("save"), QStringLiteral("x.mbqdx"),
                QStringLiteral("--parity"), QStringLiteral("E") },
            "--parity" },
        Refusal { "extraOperand",
            { QStringLiteral("library"), QStringLiteral("show"), QStringLiteral("a"), QStringLiteral("b") },
            "多余的参数“b”" }),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// An entry whose command a test send found not working: apply names it with
// the date it was marked and fills it in only with --yes.
TEST_F(CliLibrary, ApplyOfACommandMarkedNotWorkingNeedsYesAndSaysWhenItWasMarked)
{
    LibraryContent mine;
    // Marks the starter entry's HDMI2 command as failing, with the bytes it had when marked, in a
    // user copy with the same id.
    DeviceEntry epson = *starterLibrary().find(QStringLiteral("epson-escvp21"));
    // slotByLabel and command are dereferenced directly; the starter entry is assumed to have an
    // HDMI2 slot.
    const EntryCommand &hdmi2 = *epson.command(*slotByLabel(DeviceGroup::Projector, QStringLiteral("HDMI2")));
    epson.log.push_back({ QStringLiteral("2026-12-10"), QStringLiteral("HDMI2"), MarkResult::Fails, {}, {},
        {}, hdmi2.hex, {} });
    mine.entries.push_back(epson);
    ASSERT_TRUE(writeLibraryFile(fsPath(libraryFile()), mine));
    const QString file = configurationFile("");
    const QByteArray before = readAll(file);
    // Without --yes, apply exits 1, names HDMI2 with the day it was marked, and leaves the file
    // unchanged.
    EXPECT_EQ(
        run({ QStringLiteral("library"), QStringLiteral("apply"), QStringLiteral("epson-escvp21"), file }),
        1);
    EXPECT_TRUE(console.errText.contains(QStringLiteral("HDMI2（2026-12-10 标记为无效）")))
        << console.errText.toStdString();
    EXPECT_EQ(readAll(file), before);

    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("apply"), QStringLiteral("epson-escvp21"), file,
                  QStringLiteral("--yes") }),
        0)
        << console.errText.toStdString();
    // With --yes it succeeds and marks only HDMI2 as 无效 (not working), not the other slots.
    EXPECT_TRUE(console.outText.contains(
        QStringLiteral("投影机 HDMI2：53 4F 55 52 43 45 20 41 30 0D  无效（2026-12-10 标记）")))
        << console.outText.toStdString();
    EXPECT_FALSE(console.outText.contains(QStringLiteral("电源开：50 57 52 20 4F 4E 0D  无效")));
    // The log shows the bytes the mark was made on.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("show"), QStringLiteral("epson-escvp21") }), 0);
    EXPECT_TRUE(console.outText.contains(
        QStringLiteral("2026-12-10  HDMI2  无效  试发 53 4F 55 52 43 45 20 41 30 0D")))
        << console.outText.toStdString();
}

// The line a device needs goes with the entry: given, kept by a new
// revision, and said when assumed.
TEST_F(CliLibrary, SaveStoresTheLineGivenKeepsItInARevisionAndSaysWhatItAssumed)
{
    const QString file = configurationFile("");
    // Every save here targets the 播放器 group of the same configuration file.
    const auto saveArgs = [&](const QStringList &more) {
        return QStringList { QStringLiteral("library"), QStringLiteral("save"), file,
            QStringLiteral("--group"), QStringLiteral("播放器") }
        + more;
    };
    // Returns a default LineSettings when the library cannot be read or lacks the id, so a missing
    // entry fails the comparisons below.
    const auto stored = [&](const QString &id) {
        const auto library = loadUserLibrary(fsPath(libraryFile()));
        return library.ok() && library.value().find(id) ? library.value().find(id)->line : LineSettings {};
    };
    ASSERT_EQ(run(saveArgs({ QStringLiteral("--maker"), QStringLiteral("Oppo"), QStringLiteral("--model"),
                  QStringLiteral("UDP-203") })),
        0);
    // With no line options the save reports the 9600 8-N-1 it assumed.
    EXPECT_TRUE(console.outText.contains(QStringLiteral("未给出线路设置，按 9600 8-N-1 存入")))
        << console.outText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("线路 9600 8-N-1")));

    // Given a rate and parity, the save reports no assumption, shows 8-E-1 and warns about even
    // parity.
    ASSERT_EQ(run(saveArgs({ QStringLiteral("--maker"), QStringLiteral("Sony"), QStringLiteral("--model"),
                  QStringLiteral("VPL-VW270"), QStringLiteral("--rate"), QStringLiteral("38400"),
                  QStringLiteral("--parity"), QStringLiteral("even") })),
        0)
        << console.errText.toStdString();
    EXPECT_FALSE(console.outText.contains(QStringLiteral("未给出线路设置")));
    EXPECT_TRUE(console.outText.contains(QStringLiteral("线路 38400 8-E-1")))
        << console.outText.toStdString();
    EXPECT_TRUE(console.outText.contains(QStringLiteral("偶校验"))) << "a device port cannot run it: said";
    const auto library = loadUserLibrary(fsPath(libraryFile()));
    ASSERT_TRUE(library.ok());
    ASSERT_EQ(library.value().entries.size(), 2U);
    // The second entry saved, read back by position.
    const QString sony = library.value().entries[1].id;
    // Starts from the defaults, so only rate and parity differ from a plain entry.
    LineSettings expected;
    expected.baud = 38400;
    expected.parity = Parity::Even;
    EXPECT_EQ(stored(sony), expected);

    // A revision keeps the line; what is given again changes only that.
    ASSERT_EQ(run(saveArgs({ QStringLiteral("--id"), sony })), 0) << console.errText.toStdString();
    EXPECT_EQ(stored(sony), expected);
    ASSERT_EQ(run(saveArgs({ QStringLiteral("--id"), sony, QStringLiteral("--stop-bits"),
                  QStringLiteral("1.5"), QStringLiteral("--data-bits"), QStringLiteral("7") })),
        0);
    // 1.5 stop bits are stored as three halves.
    expected.stopBitHalves = 3;
    expected.dataBits = 7;
    EXPECT_EQ(stored(sony), expected);
    EXPECT_TRUE(console.outText.contains(QStringLiteral("线路 38400 7-E-1.5")))
        << console.outText.toStdString();
}

// Delete, rename and copy of one's own entries: what is done is shown
// first, and a confirmation (a terminal's answer or --yes) comes before it.
TEST_F(CliLibrary, DeleteRenameAndCopyAskFirstAndTouchOnlyTheUsersEntry)
{
    // Re-reads the file on each call and gives an empty library when it cannot be read, so find
    // returns nullptr.
    const auto library = [&] {
        const auto loaded = loadUserLibrary(fsPath(libraryFile()));
        return loaded.ok() ? loaded.value() : LibraryContent {};
    };
    // A copy of a starter entry is the user's own.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("copy"), QStringLiteral("oppo-bdp"),
                  QStringLiteral("--id"), QStringLiteral("mine"), QStringLiteral("--yes") }),
        0)
        << console.errText.toStdString();
    ASSERT_NE(library().find(QStringLiteral("mine")), nullptr);
    EXPECT_EQ(library().find(QStringLiteral("mine"))->revision, 1);
    EXPECT_EQ(library().find(QStringLiteral("mine"))->commands,
        starterLibrary().find(QStringLiteral("oppo-bdp"))->commands);
    // Without a terminal and without --yes nothing is done.
    const QByteArray before = readAll(libraryFile());
    // The recording console is not a terminal, so without --yes the delete exits 1, names --yes,
    // and leaves the file byte for byte.
    EXPECT_EQ(run({ QStringLiteral("library"), QStringLiteral("delete"), QStringLiteral("mine") }), 1);
    EXPECT_TRUE(console.errText.contains(QStringLiteral("--yes"))) << console.errText.toStdString();
    EXPECT_EQ(readAll(libraryFile()), before);

    // Rename changes maker, models and id at once. The entry goes to revision 2, and the old id
    // disappears.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("rename"), QStringLiteral("mine"),
                  QStringLiteral("--maker"), QStringLiteral("OPPO Digital"), QStringLiteral("--model"),
                  QStringLiteral("UDP-203"), QStringLiteral("--id"), QStringLiteral("oppo-udp"),
                  QStringLiteral("--yes") }),
        0)
        << console.errText.toStdString();
    EXPECT_EQ(library().find(QStringLiteral("mine")), nullptr);
    const LibraryContent afterRename = library();
    const DeviceEntry *renamed = afterRename.find(QStringLiteral("oppo-udp"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->maker, QStringLiteral("OPPO Digital"));
    EXPECT_EQ(renamed->models, QStringList { QStringLiteral("UDP-203") });
    EXPECT_EQ(renamed->revision, 2) << "a colleague's copy takes the new name on import";

    // A copy given only a new model gets an id built from maker and model in lower case with
    // dashes, followed by a suffix; the test checks only the prefix.
    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("copy"), QStringLiteral("oppo-udp"),
                  QStringLiteral("--model"), QStringLiteral("UDP-205"), QStringLiteral("--yes") }),
        0);
    ASSERT_EQ(library().entries.size(), 2U);
    EXPECT_TRUE(library().entries[1].id.startsWith(QStringLiteral("oppo-digital-udp-205-")))
        << library().entries[1].id.toStdString();
    EXPECT_EQ(library().entries[1].models, QStringList { QStringLiteral("UDP-205") });
    // Renaming onto an id that already exists is refused with exit 1.
    EXPECT_EQ(run({ QStringLiteral("library"), QStringLiteral("rename"), QStringLiteral("oppo-udp"),
                  QStringLiteral("--id"), library().entries[1].id, QStringLiteral("--yes") }),
        1);
    EXPECT_TRUE(console.errText.contains(QStringLiteral("已有编号"))) << console.errText.toStdString();

    ASSERT_EQ(run({ QStringLiteral("library"), QStringLiteral("delete"), QStringLiteral("oppo-udp"),
                  QStringLiteral("--yes") }),
        0);
    EXPECT_EQ(library().find(QStringLiteral("oppo-udp")), nullptr);
    EXPECT_EQ(library().entries.size(), 1U);
}

TEST_F(CliLibrary, OnATerminalTheAnswerDecides)
{
    LibraryContent mine;
    DeviceEntry oppo = *starterLibrary().find(QStringLiteral("oppo-bdp"));
    oppo.id = QStringLiteral("mine");
    mine.entries.push_back(oppo);
    ASSERT_TRUE(writeLibraryFile(fsPath(libraryFile()), mine));
    const QByteArray before = readAll(libraryFile());
    // A console built with true stands for a terminal here. Each delete prompt takes the next of
    // its answers.
    RecordingConsole terminal(true);
    cli::CliContext context;
    context.console = &terminal;
    context.settingsFolder = settings.path();
    const QStringList del { QStringLiteral("library"), QStringLiteral("delete"), QStringLiteral("mine") };
    terminal.answers = QStringList { QStringLiteral("n") };
    // "n" refuses with exit 1 after asking on stderr, and the file keeps its bytes.
    EXPECT_EQ(cli::runCli(del, context), 1);
    EXPECT_TRUE(terminal.errText.contains(QStringLiteral("删除条目 mine？")))
        << terminal.errText.toStdString();
    EXPECT_EQ(readAll(libraryFile()), before);
    terminal.answers = QStringList { QStringLiteral("y") };
    EXPECT_EQ(cli::runCli(del, context), 0) << terminal.errText.toStdString();
    EXPECT_FALSE(readAll(libraryFile()).contains("\"id\": \"mine\""));
}

// Another program revised the entry between the delete's read and its
// write: the delete is refused, the revision stays.
TEST_F(CliLibrary, DeleteOfAnEntryChangedMeanwhileIsRefused)
{
    LibraryContent mine;
    DeviceEntry oppo = *starterLibrary().find(QStringLiteral("oppo-bdp"));
    oppo.id = QStringLiteral("mine");
    mine.entries.push_back(oppo);
    ASSERT_TRUE(writeLibraryFile(fsPath(libraryFile()), mine));
    // Runs between the delete's read and its write, putting revision 3 of the same entry into the
    // library.
    meanwhile = [&] {
        DeviceEntry newer = oppo;
        newer.revision = 3;
        ASSERT_TRUE(updateUserLibrary(fsPath(libraryFile()), putEntry(newer)).ok());
    };
    EXPECT_EQ(run({ QStringLiteral("library"), QStringLiteral("delete"), QStringLiteral("mine"),
                  QStringLiteral("--yes") }),
        1);
    // The refusal names the revision now stored, and the entry remains in the file.
    EXPECT_TRUE(console.errText.contains(QStringLiteral("第 3 版"))) << console.errText.toStdString();
    EXPECT_TRUE(readAll(libraryFile()).contains("\"id\": \"mine\""));
}

} // namespace
} // namespace velmora
