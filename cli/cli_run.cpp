#include "cli/cli_run.h"

#include "cli/cli_help.h"
#include "cli/console.h"
#include "cli/parallel_run.h"
#include "cli/port_job.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "config/line_log.h"
#include "config/operation_record.h"
#include "config/settings_folder.h"
#include "model/gbk_text.h"
#include "model/text_to_int.h"
#include "protocol/controller_session.h"
#include "protocol/failure_texts.h"
#include "protocol/termination_request.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace velmora::cli {

namespace {

QString lines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The operations' messages and progress, on the terminal. No question is
// asked: running the command is the consent.
class TerminalFrontEnd : public OperationFrontEnd {
public:
    explicit TerminalFrontEnd(Console &console)
        : m_console(console)
        , m_bar(console.errIsTerminal())
    {
    }

    bool ask(const OperationMessage &message) override
    {
        if (message.role != MessageRole::Confirmation)
            tell(message);
        return true;
    }
    void tell(const OperationMessage &message) override
    {
        endBar();
        // After its closing message an operation only sets the bar back to
        // 0: drawn, it would be left on the prompt's line.
        m_closed = true;
        if (message.role == MessageRole::Completion)
            m_console.out(lines(message.text) + QLatin1Char('\n'));
        else if (message.role != MessageRole::Confirmation)
            error(message.text);
    }
    void setProgress(int position) override
    {
        m_position = position;
        if (m_bar && !m_closed)
            drawBar();
    }
    void setBusy(bool busy) override
    {
        if (busy)
            m_closed = false;
        else
            endBar();
    }

    // Every frame that goes out: a line of its own, or the bar's tail.
    void frame(const std::vector<std::uint8_t> &bytes, bool sent)
    {
        m_lastFrame = frameText(bytes, sent);
        if (m_bar)
            drawBar();
        else
            m_console.err(QStringLiteral("发送 ") + m_lastFrame + QLatin1Char('\n'));
    }

    void error(const QString &message)
    {
        endBar();
        m_console.err(QStringLiteral("velmora-cli: ") + lines(message) + QLatin1Char('\n'));
    }

    // A reply line on stdout; a bar on the same terminal is taken away
    // for it and drawn again below.
    void reply(const QString &line)
    {
        if (m_drawn)
            m_console.err(QStringLiteral("\r\x1b[K"));
        m_console.out(line + QLatin1Char('\n'));
        if (m_drawn)
            drawBar();
    }

private:
    void drawBar()
    {
        constexpr int kWidth = 30;
        const int filled = m_position * kWidth / 100;
        QString frame = m_lastFrame;
        if (frame.size() > 40)
            frame = frame.left(37) + QStringLiteral("...");
        m_console.err(QStringLiteral("\r\x1b[K[%1%2] %3%  %4")
                          .arg(QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('.')))
                          .arg(m_position, 3)
                          .arg(frame));
        m_drawn = true;
    }
    void endBar()
    {
        if (m_drawn)
            m_console.err(QStringLiteral("\n"));
        m_drawn = false;
    }

    Console &m_console;
    bool m_bar;
    bool m_drawn = false;
    bool m_closed = false;
    int m_position = 0;
    QString m_lastFrame;
};

// A slot that cannot be written, named as the window labels it.
QString rejectionMessage(const QString &file, const SlotRejection &rejection)
{
    const QString reason = rejection.verdict == CommandTextVerdict::TooLong ? QStringLiteral("超过 20 个字节")
                                                                            : QStringLiteral("不是十六进制");
    return QStringLiteral("%1：%2 的指令%3：%4")
        .arg(file, slotName(*rejection.slot), reason, fromGbk(rejection.text));
}

int listen(
    ControllerSession &session, TerminalFrontEnd &frontEnd, Console &console, std::optional<int> seconds)
{
    QObject::connect(&session, &ControllerSession::replyText, &session,
        [&console](const QString &text) { console.out(lines(text)); });

    QEventLoop loop;
    int status = kSuccess;
    onTerminationRequest(&loop, [&loop] { loop.quit(); });
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (seconds)
        end.start(*seconds * 1000);
    // An adapter pulled out ends the listening with the line's failure.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!session.isOpen()) {
            status = kLineFailed;
            loop.quit();
        }
    });
    watch.start(200);
    loop.exec();
    session.endPendingReply(); // the reply under way still gets its line
    if (status == kLineFailed)
        frontEnd.error(lineFaultText(LineFault::HungUp));
    return status;
}

// Where the record goes unless the command line says otherwise: beside
// the window's, in the settings folder.
QString defaultRecordFile(const CliContext &context)
{
    const QString folder = context.settingsFolder.isEmpty()
        ? settingsDirectory(runDirectory(), userConfigDirectory())
        : context.settingsFolder;
    // The user's folder may not exist before the first record.
    QDir().mkpath(folder);
    return QDir(folder).filePath(recordFileName());
}

} // namespace

int runCommand(const CliOptions &options, const CliContext &context)
{
    Console &console = context.console ? *context.console : systemConsole();
    switch (options.command) {
    case Command::Help: console.out(helpText(options.helpTopic)); return kSuccess;
    case Command::Version:
        console.out(QStringLiteral("velmora-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return kSuccess;
    default: break;
    }

    TerminalFrontEnd frontEnd(console);
    Job job;
    job.command = options.command;
    PortChoice fromFile;
    if (options.command == Command::Write) {
        const std::filesystem::path path(options.file.toStdU16String());
        const auto loaded = loadConfiguration(path);
        if (!loaded) {
            if (loaded.reason().kind == FileError::Kind::Missing)
                frontEnd.error(QStringLiteral("找不到配置文件 %1").arg(options.file));
            else
                frontEnd.error(QStringLiteral("无法读取配置文件 %1：%2")
                                   .arg(options.file, fileErrorText(loaded.reason())));
            return kBadInput;
        }
        // Anything else written would replace the controller's whole table
        // with an empty one.
        if (!loaded.value().recognised) {
            frontEnd.error(QStringLiteral("%1 不是配置文件：其中没有任何配置的小节").arg(options.file));
            return kBadInput;
        }
        const Configuration &values = loaded.value().values;
        job.request.texts = values.commands;
        // Written, a table without a single command erases the controller's.
        const bool empty = std::all_of(job.request.texts.begin(), job.request.texts.end(),
            [](const std::string &text) { return text.empty(); });
        if (empty && !options.allowEmpty) {
            frontEnd.error(QStringLiteral(
                "%1 中没有任何指令；写入会清空控制器中的全部学习指令。确要如此，请加 --allow-empty")
                               .arg(options.file));
            return kBadInput;
        }
        if (const auto checked = checkSlotTexts(job.request.texts); !checked) {
            frontEnd.error(rejectionMessage(options.file, checked.reason()));
            return kBadInput;
        }
        job.request.bindingIndex = options.binding;
        job.source = QFileInfo(options.file).absoluteFilePath();
        // The file's own port settings, read as the window reads its boxes.
        fromFile.number = textToInt(values.portNumber);
        if (!values.baudRate.empty())
            fromFile.rate = textToInt(values.baudRate);
    }
    job.interval = options.interval.toStdString();
    job.rates = options.rates;
    if (options.command != Command::Listen && !options.noRecord)
        job.recordFile = options.record.isEmpty() ? defaultRecordFile(context) : options.record;
    if (!options.log.isEmpty())
        job.log = std::make_shared<LineLog>(options.log);

    // The ports given, each at the rate given; without one, write takes
    // the file's port and rate, the others port 1 at 9600.
    std::vector<PortChoice> ports;
    for (const PortGiven &given : options.ports) {
        // The serial-port library reads a name without a folder as one in
        // /dev: a device given relative to here (ports/COM3) is made whole.
        QString device = given.device;
        if (!device.isEmpty() && QFileInfo(device).isRelative() && QFileInfo::exists(device))
            device = QFileInfo(device).absoluteFilePath();
        ports.push_back({ given.number.value_or(1), device, options.rate.value_or(9600) });
    }
    if (ports.empty()) {
        ports.push_back(fromFile);
        if (options.rate)
            ports.back().rate = *options.rate;
    }
    if (ports.size() > 1)
        return runOnPorts(job, ports, console, context);
    const PortChoice &port = ports.front();

    const std::unique_ptr<ControllerSession> made = makeSession(frontEnd, job, port, context);
    ControllerSession &session = *made;
    QObject::connect(&session, &ControllerSession::recordNotWritten, &session,
        [&frontEnd](const QString &file, const FileError &error) {
            frontEnd.error(QStringLiteral("无法写入操作记录 %1：%2").arg(file, fileErrorText(error)));
        });
    QObject::connect(&session, &ControllerSession::logNotWritten, &session,
        [&frontEnd](const QString &file, const FileError &error) {
            frontEnd.error(QStringLiteral("无法写入线路日志 %1：%2").arg(file, fileErrorText(error)));
        });
    if (context.watch)
        context.watch(session);
    if (const auto why = openPort(session, job, port)) {
        frontEnd.error(*why);
        return kPortFailed;
    }
    if (options.command == Command::Listen)
        return listen(session, frontEnd, console, options.seconds);

    QObject::connect(&session, &ControllerSession::frameSent, &session,
        [&frontEnd](const std::vector<std::uint8_t> &bytes, bool sent) { frontEnd.frame(bytes, sent); });
    // What the controller says meanwhile, as listen shows it.
    ReplyLines replies([&frontEnd](const QString &line) { frontEnd.reply(line); });
    QObject::connect(&session, &ControllerSession::replyText, &session,
        [&replies](const QString &text) { replies.add(text); });
    onTerminationRequest(&session, [&session] { session.requestStop(); });

    const OperationResult result = runOperation(session, job);
    session.endPendingReply();
    replies.finish();
    if (!result && result.reason().kind == OperationStop::Kind::Stopped)
        frontEnd.error(QStringLiteral("已中断：控制器已退出配置状态，未提交任何更改"));
    return operationStatus(result);
}

int runCli(const QStringList &arguments, const CliContext &context)
{
    const auto parsed = parseCommandLine(arguments);
    if (!parsed) {
        Console &console = context.console ? *context.console : systemConsole();
        console.err(QStringLiteral("velmora-cli: ") + lines(parsed.reason().message) + QLatin1Char('\n'));
        console.err(parsed.reason().hint + QLatin1Char('\n'));
        return kBadInput;
    }
    return runCommand(parsed.value(), context);
}

} // namespace velmora::cli
