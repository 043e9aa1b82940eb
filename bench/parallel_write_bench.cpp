// velmora-cli writing one table into several simulated controllers at
// once (velmora-sim on pseudo-terminals), against one write alone. Prints,
// for each number of controllers, the wall time of the whole command and
// its ratio to the single write, and how many simulators applied the whole
// table at COMMIT. Nothing is asserted about time.
// Usage: parallel_write_bench [commands] [controllers...]
//   commands: how many slots of the table hold a command (default 78, the whole table)
//   controllers: the bench sizes (default 1 3 8)

#include "config/configuration.h"
#include "model/slot_table.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

using namespace velmora;

namespace {

struct Simulator {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString device;
};

// Starts a simulator on port n; its device once it waits for the tool,
// empty when it did not start. It stays on after END (one that exits at
// once may close its line before the tool has seen END leave).
QString startSimulator(Simulator &sim, int n, const QString &folder)
{
    sim.process->setProcessChannelMode(QProcess::MergedChannels);
    sim.process->start(QStringLiteral(VELMORA_SIM_PROGRAM),
        { QStringLiteral("--port"), QString::number(n), QStringLiteral("--program-dir"), folder });
    QByteArray said;
    const QDeadlineTimer deadline(10000);
    while (!said.contains("waiting for the tool") && !deadline.hasExpired()) {
        sim.process->waitForReadyRead(100);
        said += sim.process->readAll();
    }
    const auto match
        = QRegularExpression(QStringLiteral("controller on (\\S+),")).match(QString::fromUtf8(said));
    sim.device = match.hasMatch() ? match.captured(1) : QString();
    return sim.device;
}

struct Run {
    qint64 wallMs = -1;
    int status = -1;
    int tablesMatched = 0;
};

Run writeOnce(int controllers, int commands, const QString &file, const QString &folder)
{
    Run run;
    std::vector<Simulator> sims(static_cast<std::size_t>(controllers));
    QStringList arguments { QStringLiteral("write"), file, QStringLiteral("--no-record") };
    for (int i = 0; i < controllers; ++i) {
        if (startSimulator(sims[std::size_t(i)], i + 1, folder).isEmpty()) {
            std::fprintf(stderr, "simulator %d did not start\n", i + 1);
            return run;
        }
        arguments << QStringLiteral("--device") << sims[std::size_t(i)].device;
    }
    QProcess cli;
    // Its progress, one line per frame, would drown the figures.
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(VELMORA_CLI_PROGRAM), arguments);
    cli.waitForFinished(-1);
    run.wallMs = clock.elapsed();
    run.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    const QByteArray applied = QStringLiteral("COMMIT  -- applied: command table (%1 slots hold a command)")
                                   .arg(commands)
                                   .toUtf8();
    for (Simulator &sim : sims) {
        QByteArray said;
        const QDeadlineTimer deadline(5000);
        while (!said.contains("END  -- session closed") && !deadline.hasExpired()) {
            sim.process->waitForReadyRead(100);
            said += sim.process->readAll();
        }
        if (said.contains(applied))
            ++run.tablesMatched;
        sim.process->kill();
        sim.process->waitForFinished(5000);
    }
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int commandCount = args.isEmpty() ? 78 : args.first().toInt();
    std::vector<int> sizes;
    for (const QString &arg : args.mid(1))
        sizes.push_back(arg.toInt());
    if (sizes.empty())
        sizes = { 1, 3, 8 };

    QTemporaryDir dir;
    Configuration values;
    values.baudRate = "9600";
    for (const CommandSlot &slot : SlotTable::numbered()) {
        if (slot.number <= commandCount)
            values.commands[slot] = "01 02 03 04 05 06 07 08";
    }
    const QString file = dir.filePath(QStringLiteral("bench.mbqdx"));
    if (!dir.isValid() || !saveConfiguration(std::filesystem::path(file.toStdU16String()), values)) {
        std::fprintf(stderr, "cannot write the table\n");
        return 1;
    }

    std::printf("one table of %d commands; wall time of velmora-cli from start to exit\n", commandCount);
    const Run single = writeOnce(1, commandCount, file, dir.path());
    std::printf("single write (one port): %lld ms, status %d, %d of 1 tables applied\n",
        static_cast<long long>(single.wallMs), single.status, single.tablesMatched);
    std::printf("%-12s %10s %8s %8s %s\n", "controllers", "wall ms", "ratio", "status", "tables applied");
    for (int size : sizes) {
        const Run run = writeOnce(size, commandCount, file, dir.path());
        std::printf("%-12d %10lld %8.3f %8d %d of %d\n", size, static_cast<long long>(run.wallMs),
            double(run.wallMs) / double(single.wallMs), run.status, run.tablesMatched, size);
    }
    return 0;
}
