#include "cli/cli_run.h"

#include "cli/cli_help.h"
#include "cli/console.h"
#include "config/configuration.h"
#include "link/quiet_timer.h"
#include "link/serial_link.h"
#include "model/gbk_text.h"
#include "model/text_to_int.h"
#include "protocol/controller_operations.h"
#include "protocol/reply_display.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <filesystem>

namespace velmora::cli {

namespace {

QString lines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void fail(const QString &message)
{
    writeErr(QStringLiteral("velmora-cli: ") + lines(message) + QLatin1Char('\n'));
}

QString hexBytes(const std::vector<std::uint8_t> &bytes)
{
    QString text;
    for (std::uint8_t b : bytes)
        text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text.trimmed();
}

// The operations' messages and progress, on the terminal. No question is
// asked: running the command is the consent.
class TerminalFrontEnd : public OperationFrontEnd {
public:
    explicit TerminalFrontEnd(bool bar)
        : m_bar(bar)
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
        if (message.role == MessageRole::Completion)
            writeOut(lines(message.text) + QLatin1Char('\n'));
        else if (message.role != MessageRole::Confirmation)
            fail(message.text);
    }
    void setProgress(int position) override
    {
        m_position = position;
        if (m_bar)
            drawBar();
    }
    void setBusy(bool) override { }

    // Every frame that goes out: a line of its own, or the bar's tail.
    void frame(const std::vector<std::uint8_t> &bytes, bool sent)
    {
        m_lastFrame = hexBytes(bytes) + (sent ? QString() : QStringLiteral("（发送失败）"));
        if (m_bar)
            drawBar();
        else
            writeErr(QStringLiteral("发送 ") + m_lastFrame + QLatin1Char('\n'));
    }

private:
    void drawBar()
    {
        constexpr int kWidth = 30;
        const int filled = m_position * kWidth / 100;
        QString frame = m_lastFrame;
        if (frame.size() > 40)
            frame = frame.left(37) + QStringLiteral("...");
        writeErr(QStringLiteral("\r\x1b[K[%1%2] %3%  %4")
                     .arg(QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('.')))
                     .arg(m_position, 3)
                     .arg(frame));
        m_drawn = true;
    }
    void endBar()
    {
        if (m_drawn)
            writeErr(QStringLiteral("\n"));
        m_drawn = false;
    }

    bool m_bar;
    bool m_drawn = false;
    int m_position = 0;
    QString m_lastFrame;
};

struct PortChoice {
    int number = 1;
    int rate = 9600;
    PortResolver resolver;
};

int operationStatus(OperationOutcome outcome)
{
    switch (outcome) {
    case OperationOutcome::Completed: return kSuccess;
    case OperationOutcome::Failed: return kLineFailed;
    case OperationOutcome::Stopped: return kInterrupted;
    case OperationOutcome::Rejected:
    case OperationOutcome::Declined:
    case OperationOutcome::Busy: break;
    }
    return kBadInput;
}

int listen(SerialLink &link, std::optional<int> seconds)
{
    QuietTimer timer;
    ReplyDisplay display(timer);
    QObject::connect(&link, &SerialLink::byteReceived, &display, &ReplyDisplay::showReceivedByte);
    QObject::connect(&timer, &QuietTimer::tick, &display, &ReplyDisplay::endReply);
    QObject::connect(
        &display, &ReplyDisplay::appended, &display, [](const QString &text) { writeOut(lines(text)); });

    QEventLoop loop;
    int status = kSuccess;
    watchInterrupts(&loop, [&loop] { loop.quit(); });
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (seconds)
        end.start(*seconds * 1000);
    // An adapter pulled out ends the listening with the line's failure.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!link.isOpen()) {
            status = kLineFailed;
            loop.quit();
        }
    });
    watch.start(200);
    loop.exec();
    if (timer.period() != 0)
        display.endReply(); // the reply under way still gets its line
    if (status == kLineFailed)
        fail(QStringLiteral("串口连接已中断"));
    return status;
}

} // namespace

int runCommand(const CliOptions &options, const PortResolver &resolver)
{
    switch (options.command) {
    case Command::Help: writeOut(helpText(options.helpTopic)); return kSuccess;
    case Command::Version:
        writeOut(QStringLiteral("velmora-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return kSuccess;
    default: break;
    }

    PortChoice port;
    port.resolver = resolver;
    WriteRequest request;
    if (options.command == Command::Write) {
        const std::filesystem::path path(options.file.toStdU16String());
        const FileBytes file = readWholeFile(path);
        if (file.status == FileBytes::Status::Missing) {
            fail(QStringLiteral("找不到配置文件 %1").arg(options.file));
            return kBadInput;
        }
        if (file.status != FileBytes::Status::Read) {
            fail(QStringLiteral("无法读取配置文件 %1").arg(options.file));
            return kBadInput;
        }
        const ConfigurationValues values = loadConfiguration(path);
        for (std::size_t i = 0; i < kSlotCount; ++i)
            request.texts[i] = values[i + 2];
        if (const QString rejection = firstRejection(request.texts); !rejection.isEmpty()) {
            fail(QStringLiteral("%1：%2").arg(options.file, rejection));
            return kBadInput;
        }
        request.bindingIndex = options.binding;
        // The file's own port settings, read as the window reads its boxes.
        if (!options.port && options.device.isEmpty()) {
            port.number = textToInt(values[0]);
            if (!options.rate && !values[1].empty())
                port.rate = textToInt(values[1]);
        }
    }
    if (options.port)
        port.number = *options.port;
    if (!options.device.isEmpty())
        port.resolver = [device = options.device](int) { return device; };
    if (options.rate)
        port.rate = *options.rate;

    SerialLink link(port.resolver);
    link.setPortNumber(port.number);
    link.setBaudRate(port.rate);
    if (!link.start()) {
        fail(QStringLiteral("串口打不开：") + link.lastStartReason());
        return kPortFailed;
    }
    if (options.command == Command::Listen)
        return listen(link, options.seconds);

    TerminalFrontEnd frontEnd(errIsTerminal());
    Transmission transmission = linkTransmission(link);
    transmission.sendBytes = [&link, &frontEnd](const std::vector<std::uint8_t> &bytes) {
        const bool sent = link.send(bytes);
        frontEnd.frame(bytes, sent);
        return sent;
    };
    ControllerOperations operations(std::move(transmission), frontEnd);
    operations.setLineAcceptsBytes([&link] { return link.acceptsBytes(); });
    QObject context;
    watchInterrupts(&context, [&operations] { operations.requestStop(); });

    OperationOutcome outcome = OperationOutcome::Busy;
    switch (options.command) {
    case Command::Write: outcome = operations.writeLearnedData(request); break;
    case Command::Erase: outcome = operations.eraseData(); break;
    case Command::Interval: outcome = operations.setDataInterval(options.interval.toStdString()); break;
    case Command::Rates: outcome = operations.setBaudRates(options.rates); break;
    default: break;
    }
    if (outcome == OperationOutcome::Stopped)
        fail(QStringLiteral("已中断：控制器已退出配置状态，未提交任何更改"));
    return operationStatus(outcome);
}

int runCli(const QStringList &arguments)
{
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (!parsed.error.isEmpty()) {
        fail(parsed.error);
        writeErr(parsed.hint + QLatin1Char('\n'));
        return kBadInput;
    }
    return runCommand(parsed.options);
}

} // namespace velmora::cli
