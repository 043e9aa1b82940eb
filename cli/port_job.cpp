#include "cli/port_job.h"

#include "config/line_log.h"
#include "model/command_notation.h"
#include "model/command_notation_text.h"

namespace velmora::cli {

QString PortChoice::label() const
{
    return device.isEmpty() ? QStringLiteral("端口 %1").arg(number) : device;
}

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

std::unique_ptr<ControllerSession> makeSession(
    OperationFrontEnd &frontEnd, const Job &job, const PortChoice &port, const CliContext &context)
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
    return session;
}

Result<PortEntry, QString> openPort(ControllerSession &session, const Job &job, const PortChoice &port)
{
    const auto started = session.start(port.number, port.rate);
    if (started)
        return started.value();
    if (const auto kind = operationKind(job.command))
        session.recordNotOpened(
            *kind, started.reason(), job.command == Command::Write ? &job.request : nullptr);
    return failure(QStringLiteral("串口打不开：") + startFailureText(started.reason(), port.naming()));
}

OperationResult runOperation(ControllerSession &session, const Job &job)
{
    const auto kind = operationKind(job.command);
    // Listen makes no operation: nothing is sent.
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

QString interruptedText(const OperationStop &stop)
{
    if (stop.applied)
        return QStringLiteral("已中断：更改已提交，控制器已应用本次操作");
    // Given up on a line too slow to take even END_FRAME.
    if (stop.fault == LineFault::Interrupted)
        return QStringLiteral("已中断：结束帧未能发出，未提交任何更改");
    return QStringLiteral("已中断：控制器已退出配置状态，未提交任何更改");
}

int operationStatus(const OperationResult &result)
{
    if (result)
        return kSuccess;
    switch (result.reason().kind) {
    case OperationStop::Kind::LineFailed: return kLineFailed;
    // Stopped after its commit, the operation took effect all the same.
    case OperationStop::Kind::Stopped: return result.reason().applied ? kSuccess : kInterrupted;
    case OperationStop::Kind::Rejected:
    case OperationStop::Kind::Declined:
    case OperationStop::Kind::Busy: break;
    }
    return kBadInput;
}

ReplyLines::ReplyLines(std::function<void(const QString &)> print)
    : m_print(std::move(print))
{
}

void ReplyLines::add(const QString &text)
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
        m_print(line);
        m_partial.remove(0, end + 1);
    }
}

void ReplyLines::finish()
{
    // A CR whose LF has not come yet still ends the line.
    if (m_partial.endsWith(QLatin1Char('\r')))
        m_partial.chop(1);
    if (!m_partial.isEmpty())
        m_print(m_partial);
    m_partial.clear();
}

} // namespace velmora::cli
