#include "cli/port_job.h"

#include "cli/console.h"
#include "config/file_locations.h"
#include "config/line_log.h"
#include "model/command_notation.h"
#include "model/command_notation_text.h"
#include "protocol/controller_session.h"
#include "protocol/termination_request.h"
#include "texts/controller_texts.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace velmora::cli {

QString PortChoice::label() const
{
    return device.isEmpty() ? QStringLiteral("端口 %1").arg(number) : device;
}

QString realDeviceText(const QString &device)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(fsPath(device), error);
    return error ? device : textOfPath(real);
}

QString listeningText(const PortChoice &port, const QString &device, std::optional<int> seconds)
{
    const QString reached = realDeviceText(device);
    QString what = port.device.isEmpty() ? port.label() : QStringLiteral("设备 ") + port.device;
    if (reached != port.device)
        what += QStringLiteral("（%1）").arg(reached);
    const QString until = seconds ? QStringLiteral("%1 秒后结束，按 Ctrl+C 可提前结束").arg(*seconds)
                                  : QStringLiteral("按 Ctrl+C 结束");
    return QStringLiteral("正在监听%1，%2 波特，8N1；%3").arg(what).arg(port.rate).arg(until);
}

QString sentLine(const QString &frame)
{
    return QStringLiteral("发送 ") + frame + QLatin1Char('\n');
}

namespace {

// The only place velmora-cli reads an operation's message.
MessageRole roleOf(const OperationMessage &message)
{
    return message.role();
}
QString textOf(const OperationMessage &message)
{
    return messageWords(message).text;
}

// What the controller says, as the terminal shows it: each reply's bytes
// and a panel report's words, in the order they come.
void connectReplyText(ControllerSession &session, const std::function<void(const QString &text)> &add)
{
    QObject::connect(&session, &ControllerSession::replyText, &session, add);
    QObject::connect(&session, &ControllerSession::panelReported, &session,
        [add](const PanelReport &report) { add(panelReportText(report)); });
}

// The operations' messages, handed to the view. No question is asked:
// running the command is the consent.
class PortFrontEnd : public OperationFrontEnd {
public:
    explicit PortFrontEnd(PortView &view)
        : m_view(view)
    {
    }

    bool ask(const OperationMessage &message) override
    {
        if (roleOf(message) != MessageRole::Confirmation)
            tell(message);
        return true;
    }
    void tell(const OperationMessage &message) override
    {
        switch (roleOf(message)) {
        case MessageRole::Completion:
            m_closing = consoleLines(textOf(message));
            m_view.closing(m_closing);
            break;
        case MessageRole::Rejection:
        case MessageRole::Failure: m_view.failure(textOf(message)); break;
        case MessageRole::Confirmation: break;
        }
    }
    void setProgress(int position) override { m_view.progress(position); }
    void setBusy(bool busy) override { m_view.busy(busy); }

    // The last closing message: a port's summary when it completed.
    const QString &closing() const { return m_closing; }

private:
    PortView &m_view;
    QString m_closing;
};

// The operation a command runs; none for the commands that run none.
std::optional<OperationKind> operationKind(Command command)
{
    switch (command) {
    case Command::Write: return OperationKind::Write;
    case Command::Erase: return OperationKind::Erase;
    case Command::Interval: return OperationKind::Interval;
    case Command::Rates: return OperationKind::Rates;
    case Command::Listen:
    case Command::Ports:
    case Command::Hex:
    case Command::Send:
    case Command::Show:
    case Command::Library:
    case Command::Help:
    case Command::Version: break;
    }
    return std::nullopt;
}

// The port's session with the job's record, log and source, wired to the
// view and opened; null when the port did not open (recorded, and told to
// the view as the port's end).
std::unique_ptr<ControllerSession> openSession(
    PortFrontEnd &frontEnd, const Job &job, const PortChoice &port, const CliContext &context, PortView &view)
{
    SessionSetup setup;
    setup.resolver = context.resolver;
    if (port.device.isEmpty())
        setup.portList = context.portList;
    else
        setup.resolver = [device = port.device](int) { return device; };
    setup.pause = context.pause;
    setup.program = QStringLiteral("velmora-cli");
    setup.numberedPort = port.device.isEmpty();
    auto session = std::make_unique<ControllerSession>(frontEnd, std::move(setup));
    session->setRecordFile(job.recordFile);
    session->setLineLog(job.log);
    session->setConfigurationSource(job.source);
    QObject::connect(session.get(), &ControllerSession::recordNotWritten, session.get(),
        [&view](const QString &file, const FileError &error) {
            view.error(QStringLiteral("无法写入操作记录 %1：%2").arg(file, fileErrorText(error)));
        });
    QObject::connect(session.get(), &ControllerSession::logNotWritten, session.get(),
        [&view](const QString &file, const FileError &error) {
            view.error(QStringLiteral("无法写入线路日志 %1：%2").arg(file, fileErrorText(error)));
        });
    if (context.watch)
        context.watch(*session);

    const auto started = session->start(port.number, port.rate);
    if (!started) {
        if (const auto kind = operationKind(job.command))
            session->recordNotOpened(
                *kind, started.reason(), job.command == Command::Write ? &job.request : nullptr);
        view.finished({ kPortFailed,
            QStringLiteral("串口打不开：") + startFailureText(started.reason(), port.naming()), true });
        return nullptr;
    }
    // A warning, not a refusal: some controllers are wired to a real COM port.
    if (const QString warning = builtInPortWarning(started.value()); !warning.isEmpty())
        view.error(QStringLiteral("注意：") + warning);
    else if (job.command == Command::Write)
        view.note(port.device.isEmpty()
                ? port.label() + QStringLiteral("：") + openedPortText(started.value())
                : openedPortText(started.value()));
    return session;
}

OperationResult runOperation(ControllerSession &session, const Job &job)
{
    const auto kind = operationKind(job.command);
    // A command that makes no operation sends nothing.
    if (!kind)
        return failure(OperationStop {});
    switch (*kind) {
    case OperationKind::Write: return session.writeLearnedData(job.request);
    case OperationKind::Erase: return session.eraseData();
    case OperationKind::Interval: return session.setDataInterval(job.interval);
    case OperationKind::Rates: return session.setBaudRates(job.rates);
    }
    return failure(OperationStop {});
}

QString frameText(const std::vector<std::uint8_t> &bytes, bool sent)
{
    return fromAscii(formatHexText(bytes)) + (sent ? QString() : QStringLiteral("（发送失败）"));
}

// What a stopped operation left in the controller.
QString interruptedText(const OperationStop &stop)
{
    if (stop.applied)
        return QStringLiteral("已中断：更改已提交，控制器已应用本次操作");
    // Given up on a line too slow to take even END_FRAME.
    if (stop.fault == LineFault::Interrupted)
        return QStringLiteral("已中断：结束帧未能发出，未提交任何更改");
    return QStringLiteral("已中断：控制器已退出配置状态，未提交任何更改");
}

// The port's end after its operation: the exit status, and the summary.
PortEnd endOf(const OperationResult &result, const PortFrontEnd &frontEnd)
{
    if (result)
        return { kSuccess, frontEnd.closing(), false };
    const OperationStop &stop = result.reason();
    switch (stop.kind) {
    case OperationStop::Kind::LineFailed:
        return { kLineFailed,
            QStringLiteral("未送达：") + (stop.fault ? lineFaultText(*stop.fault) : QString()), false };
    // Stopped after its commit, the operation took effect all the same.
    case OperationStop::Kind::Stopped:
        return { stop.applied ? kSuccess : kInterrupted, interruptedText(stop), true };
    case OperationStop::Kind::Rejected:
    case OperationStop::Kind::Declined:
    case OperationStop::Kind::Busy: break;
    }
    return { kBadInput, {}, false };
}

// Cuts the reply text into whole lines (LF), for a printer that must not
// split a line: the progress display draws between lines.
class ReplyLines {
public:
    explicit ReplyLines(PortView &view)
        : m_view(view)
    {
    }

    void add(const QString &text)
    {
        m_partial += text;
        // Most pieces are one byte's text: only a line break makes a line.
        if (!text.contains(QLatin1Char('\n')))
            return;
        qsizetype end = 0;
        while ((end = m_partial.indexOf(QLatin1Char('\n'))) >= 0) {
            QString line = m_partial.left(end);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            m_view.reply(line);
            m_partial.remove(0, end + 1);
        }
    }
    // What is left of a line.
    void finish()
    {
        // A CR whose LF has not come yet still ends the line.
        if (m_partial.endsWith(QLatin1Char('\r')))
            m_partial.chop(1);
        if (!m_partial.isEmpty())
            m_view.reply(m_partial);
        m_partial.clear();
    }

private:
    PortView &m_view;
    QString m_partial;
};

} // namespace

int runPort(const Job &job, const PortChoice &port, const CliContext &context, PortView &view,
    const std::function<void(ControllerSession *session)> &running)
{
    PortFrontEnd frontEnd(view);
    const std::unique_ptr<ControllerSession> session = openSession(frontEnd, job, port, context, view);
    if (!session)
        return kPortFailed;
    QObject::connect(session.get(), &ControllerSession::frameSent, session.get(),
        [&view](const std::vector<std::uint8_t> &bytes, bool sent) { view.frame(frameText(bytes, sent)); });
    // What the controller says meanwhile, as listen shows it.
    ReplyLines replies(view);
    connectReplyText(*session, [&replies](const QString &text) { replies.add(text); });

    running(session.get());
    const OperationResult result = runOperation(*session, job);
    running(nullptr);
    session->endPendingReply();
    replies.finish();
    const PortEnd end = endOf(result, frontEnd);
    view.finished(end);
    return end.status;
}

int listenOnPort(const Job &job, const PortChoice &port, const CliContext &context, PortView &view,
    const std::function<void(const QString &text)> &heard)
{
    PortFrontEnd frontEnd(view);
    const std::unique_ptr<ControllerSession> session = openSession(frontEnd, job, port, context, view);
    if (!session)
        return kPortFailed;
    connectReplyText(*session, heard);
    view.note(listeningText(port, session->openDevice(), job.seconds));

    QEventLoop loop;
    PortEnd end;
    onTerminationRequest(&loop, [&loop] { loop.quit(); });
    QTimer over;
    over.setSingleShot(true);
    QObject::connect(&over, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (job.seconds)
        over.start(*job.seconds * 1000);
    // An adapter pulled out ends the listening with the line's failure.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!session->isOpen()) {
            end = { kLineFailed, lineFaultText(LineFault::HungUp), true };
            loop.quit();
        }
    });
    watch.start(200);
    loop.exec();
    session->endPendingReply(); // the reply under way still gets its line
    view.finished(end);
    return end.status;
}

} // namespace velmora::cli
