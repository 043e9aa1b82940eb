// velmora-cli as a program against velmora-sim on a pseudo-terminal: the
// simulator's verdict (--expect) and its printed table say what arrived.
// The commands' refusals and messages are tested in this process
// (cli_run_test.cpp); here the built program meets the simulator in real
// time.

#include "config/configuration.h"
#include "model/slot_table.h"
#include "support/cpu_time.h"
#include "support/record_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace velmora;

namespace {

// The default wait in milliseconds for a child to print an expected text, such as the simulator's
// readiness line.
constexpr int kStartMs = 10000;

// Goes through UTF-16 so that names like "影院 1.mbqdx", with Chinese characters and a space, reach
// saveConfiguration whole.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// A child process whose stdout and stderr build up in two strings as they arrive. The strings only
// grow while events are processed, which the QTest::qWaitFor calls below do.
class Program {
public:
    explicit Program(const QString &path)
        : m_path(path)
    {
        // Kept apart so that out() and err() can be asserted on separately.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
            [this] { m_out += QString::fromUtf8(m_process.readAllStandardOutput()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
            [this] { m_err += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    // A child still running at the end of a test is killed, so it does not outlive the test or
    // hold the pseudo-terminal.
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QStringList &arguments) { m_process.start(m_path, arguments); }
    // Looks in both streams, since a message may go to either. Returns false after timeoutMs.
    bool waitForOutput(const QString &text, int timeoutMs = kStartMs)
    {
        return QTest::qWaitFor([&] { return m_out.contains(text) || m_err.contains(text); }, timeoutMs);
    }
    // The exit status, or -1 when it did not end in time or crashed.
    int finish(int timeoutMs = 30000)
    {
        // Polls while processing events, so output printed just before the exit is still
        // collected.
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        // A crash or a kill gives -1 rather than whatever exit code QProcess reports for it.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }
    const QString &out() const { return m_out; }
    const QString &err() const { return m_err; }

private:
    QString m_path;
    QProcess m_process;
    QString m_out;
    QString m_err;
};

// dir is declared first, so it is destroyed last, after both programs' destructors have killed any
// child still running in it.
class CliProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The simulator on its own pseudo-terminal; the device's path.
    QString startSimulator(const QStringList &extra = {})
    {
        // The simulator keeps its state in the test's temporary directory, so runs never share it.
        sim.start(QStringList { QStringLiteral("--program-dir"), dir.path() } + extra);
        if (!sim.waitForOutput(QStringLiteral("waiting for the tool")))
            return {};
        // The device path is taken from the simulator's "controller on <path>," line. If no such
        // line appears, the result is empty, and callers assert on that.
        const auto match
            = QRegularExpression(QStringLiteral("controller on (\\S+),")).match(sim.out() + sim.err());
        return match.hasMatch() ? match.captured(1) : QString();
    }
    // Starts velmora-cli and blocks until it exits, returning finish()'s status, which is -1 on a
    // hang or crash.
    int runCli(const QStringList &arguments, int timeoutMs = 30000)
    {
        cli.start(arguments);
        return cli.finish(timeoutMs);
    }
    QString saveFile(const char *name, const Configuration &values)
    {
        const QString file = path(name);
        EXPECT_TRUE(saveConfiguration(fsPath(file), values));
        return file;
    }
    // The value of a line of the simulator's last printed table.
    QString tableLine(const QString &label) const
    {
        // Uses the last "label: " so the latest table wins. For "data interval: 2A (42)" it
        // returns "2A (42)": the rest of that line, trimmed.
        const QString all = sim.out() + sim.err();
        const auto at = all.lastIndexOf(label + QStringLiteral(": "));
        return at < 0 ? QString() : all.mid(at + label.size() + 2).section(QLatin1Char('\n'), 0, 0).trimmed();
    }

    QTemporaryDir dir;
    Program sim { QStringLiteral(VELMORA_SIM_PROGRAM) };
    Program cli { QStringLiteral(VELMORA_CLI_PROGRAM) };
};

// Every fifth numbered slot gets ten bytes and the rest are empty, plus a handshake. The record's
// 16 counts the handshake together with the 15 slots that the timing line names.
TEST_F(CliProgramTest, WriteArrivesComplete)
{
    Configuration values;
    values.portNumber = "7"; // the file's port is not the one used: --device wins
    values.baudRate = "9600";
    for (const CommandSlot &slot : SlotTable::numbered())
        values.commands[slot] = slot.number % 5 == 0 ? "01 02 03 04 05 06 07 08 09 0A" : "";
    values.commands[SlotTable::handshake()] = "AD BD";
    const QString file = saveFile("影院 1.mbqdx", values);
    // With --expect the simulator compares the table it receives with this file, and its exit
    // status is the verdict.
    const QString device = startSimulator({ QStringLiteral("--expect"), file });
    ASSERT_FALSE(device.isEmpty()) << sim.err().toStdString();

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runCli({ QStringLiteral("write"), file, QStringLiteral("--device"), device,
                  QStringLiteral("--record"), path("bench.csv") }),
        0)
        << cli.err().toStdString();
    std::printf("write of 15 slots: %lld ms\n", static_cast<long long>(clock.elapsed()));
    const auto record = test::recordLines(path("bench.csv"));
    // One bench line, because one device was given.
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].value(test::kResult), QStringLiteral("完成"));
    EXPECT_EQ(record[0].value(test::kSlots), QStringLiteral("16"));
    EXPECT_TRUE(cli.out().contains(QStringLiteral("写入完成")));
    // --expect: 0 when the controller's table equals the file's texts.
    EXPECT_EQ(sim.finish(10000), 0) << sim.out().toStdString();
}

// A command line without its port, plus the label and value the simulator's table must show for
// it.
struct SettingCase {
    const char *name;
    QStringList arguments;
    const char *label; // of the simulator's table
    const char *value;
};

// Reuses the fixture's programs and temporary directory for each row.
class CliSettingTest : public CliProgramTest, public ::testing::WithParamInterface<SettingCase> { };

TEST_P(CliSettingTest, ReachesTheController)
{
    const QString device = startSimulator();
    ASSERT_FALSE(device.isEmpty());
    // --no-record keeps these rows from writing a bench record.
    EXPECT_EQ(runCli(GetParam().arguments
                  + QStringList { QStringLiteral("--device"), device, QStringLiteral("--no-record") }),
        0)
        << cli.err().toStdString();
    // The label's line may arrive after the heading, so the test polls for it before comparing.
    ASSERT_TRUE(sim.waitForOutput(QStringLiteral("controller table:")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !tableLine(QString::fromUtf8(GetParam().label)).isEmpty(); }, 5000));
    EXPECT_EQ(tableLine(QString::fromUtf8(GetParam().label)), QString::fromUtf8(GetParam().value))
        << sim.out().toStdString();
}

// The interval shows in the table as hex with its decimal, 2A being 42. For rates, only the
// player's value is checked.
INSTANTIATE_TEST_SUITE_P(Commands, CliSettingTest,
    ::testing::Values(SettingCase { "interval", { QStringLiteral("interval"), QStringLiteral("2A") },
                          "data interval", "2A (42)" },
        SettingCase { "rates",
            { QStringLiteral("rates"), QStringLiteral("--sequencer"), QStringLiteral("19200"),
                QStringLiteral("--projector"), QStringLiteral("38400"), QStringLiteral("--player"),
                QStringLiteral("115200"), QStringLiteral("--amplifier"), QStringLiteral("9600") },
            "player port rate", "115200" }),
    [](const auto &info) { return std::string(info.param.name); });

// Every slot holds three bytes, so the write is still running when the simulator is killed.
TEST_F(CliProgramTest, UnpluggedMidWriteExitsThreeAtOnce)
{
    Configuration values;
    values.baudRate = "9600";
    for (const CommandSlot &slot : SlotTable::numbered())
        values.commands[slot] = "01 02 03";
    const QString file = saveFile("long.mbqdx", values);
    const QString device = startSimulator();
    ASSERT_FALSE(device.isEmpty());

    cli.start(
        { QStringLiteral("write"), file, QStringLiteral("--device"), device, QStringLiteral("--no-record") });
    // A few slots in, the controller goes: the simulator's end of the line closes.
    ASSERT_TRUE(sim.waitForOutput(QStringLiteral("SLOT 05")));
    // Killing the simulator closes its end of the pseudo-terminal while the tool is mid-write.
    sim.kill();
    QElapsedTimer clock;
    clock.start();
    const int status = cli.finish(10000);
    // Exit status 3 is what this test expects when the line drops mid-write, as opposed to the 2
    // that a missing device gives in the options tests.
    EXPECT_EQ(status, 3) << cli.err().toStdString();
    // 70 slots of 200 ms pauses were still owed; none is waited out.
    std::printf("from the unplug to the exit: %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(cli.err().contains(QStringLiteral("数据未能送达控制器"))) << cli.err().toStdString();
}

// Three simulated controllers on one bench: each applies the whole table
// at COMMIT, and the record holds one line per controller. (The simulators
// stay on after END: one that exits at once may close its line before the
// tool has seen END leave.)
TEST_F(CliProgramTest, ThreeControllersAtOnce)
{
    // Every eighth numbered slot holds a command, giving 9. The handshake stays empty and is not
    // counted.
    Configuration values;
    values.baudRate = "9600";
    for (const CommandSlot &slot : SlotTable::numbered())
        values.commands[slot] = slot.number % 8 == 0 ? "0A 0B 0C" : "";
    const QString file = saveFile("bench.mbqdx", values);
    std::vector<std::unique_ptr<Program>> sims;
    QStringList arguments { QStringLiteral("write"), file, QStringLiteral("--record"), path("bench.csv") };
    // Each simulator takes a different --port number and adds its own --device argument, so one
    // write addresses all three.
    for (int n = 1; n <= 3; ++n) {
        auto &sim = *sims.emplace_back(std::make_unique<Program>(QStringLiteral(VELMORA_SIM_PROGRAM)));
        sim.start(
            { QStringLiteral("--program-dir"), dir.path(), QStringLiteral("--port"), QString::number(n) });
        ASSERT_TRUE(sim.waitForOutput(QStringLiteral("waiting for the tool")));
        const auto match
            = QRegularExpression(QStringLiteral("controller on (\\S+),")).match(sim.out() + sim.err());
        ASSERT_TRUE(match.hasMatch());
        arguments << QStringLiteral("--device") << match.captured(1);
    }
    EXPECT_EQ(runCli(arguments), 0) << cli.err().toStdString();
    for (auto &sim : sims) {
        // Each controller must log exactly the 9 filled slots and apply them at COMMIT.
        EXPECT_TRUE(sim->waitForOutput(QStringLiteral("END  -- session closed"))) << sim->out().toStdString();
        EXPECT_EQ(sim->out().count(QStringLiteral("SLOT ")), 9) << sim->out().toStdString();
        EXPECT_TRUE(
            sim->out().contains(QStringLiteral("COMMIT  -- applied: command table (9 slots hold a command)")))
            << sim->out().toStdString();
    }
    EXPECT_EQ(cli.out().count(QStringLiteral("写入完成")), 3) << cli.out().toStdString();
    const auto record = test::recordLines(path("bench.csv"));
    ASSERT_EQ(record.size(), 3u);
    for (const QStringList &line : record) {
        EXPECT_EQ(line.value(test::kResult), QStringLiteral("完成"));
        EXPECT_EQ(line.value(test::kSlots), QStringLiteral("9"));
        // All three lines carry the same hash, because the same file went to each controller.
        EXPECT_EQ(line.value(test::kHash), record[0].value(test::kHash));
    }
}

} // namespace
