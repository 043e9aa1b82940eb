#include "cli/parallel_run.h"

#include "cli/cli_help.h"
#include "cli/console.h"
#include "cli/port_job.h"
#include "protocol/termination_request.h"
#include "texts/controller_texts.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace velmora::cli {

namespace {

constexpr int kBarWidth = 20;
constexpr int kLineWidth = 79; // a terminal of 80 columns, without the last
constexpr int kRedrawMs = 100; // the block is drawn at most this often

// The start of `text` that fits in `width` columns.
QString fitted(const QString &text, int width)
{
    if (displayWidth(text) <= width)
        return text;
    QString cut;
    for (QChar c : text) {
        if (displayWidth(cut) + (isWide(c) ? 2 : 1) > width - 3)
            break;
        cut += c;
    }
    return cut + QStringLiteral("...");
}

// What stderr and stdout show of every port. Lives on the main thread; the
// ports' threads hand it what happens through queued calls.
class BenchView : public QObject {
public:
    BenchView(Console &console, const std::vector<PortChoice> &ports)
        : m_console(console)
        , m_terminal(console.errIsTerminal())
    {
        int widest = 0;
        for (const PortChoice &port : ports) {
            m_rows.push_back(Row { port.label(), 0, {}, {}, false });
            widest = std::max(widest, displayWidth(port.label()));
        }
        m_labelWidth = std::min(widest, 24);
        m_redraw.setSingleShot(true);
        m_redraw.setInterval(kRedrawMs);
        QObject::connect(&m_redraw, &QTimer::timeout, this, [this] { draw(); });
    }

    void frame(std::size_t port, const QString &text)
    {
        m_rows[port].frame = text;
        if (m_terminal)
            changed();
        else
            m_console.err(prefix(port) + QStringLiteral("发送 ") + text + QLatin1Char('\n'));
    }
    void progress(std::size_t port, int position)
    {
        // An operation sets its bar back to 0 when it ends: the row keeps
        // how far it got.
        m_rows[port].position = std::max(m_rows[port].position, position);
        if (m_terminal)
            changed();
    }
    void reply(std::size_t port, const QString &line)
    {
        above([&] { m_console.out(prefix(port) + line + QLatin1Char('\n')); });
    }
    void error(std::size_t port, const QString &text)
    {
        above([&] {
            m_console.err(
                QStringLiteral("velmora-cli: ") + prefix(port) + consoleLines(text) + QLatin1Char('\n'));
        });
    }
    void finished(std::size_t port, int status, const QString &summary)
    {
        m_rows[port].summary = summary;
        m_rows[port].done = true;
        if (status == kSuccess)
            m_rows[port].position = 100;
        if (m_terminal)
            draw();
        else
            m_console.err(prefix(port) + summary + QLatin1Char('\n'));
        if (onFinished)
            onFinished(port, status, summary);
    }
    // The block stays on the screen as it was last drawn.
    void close()
    {
        if (m_terminal)
            draw();
        m_redraw.stop();
    }

    QString prefix(std::size_t port) const { return m_rows[port].label + QStringLiteral(": "); }

    std::function<void(std::size_t port, int status, const QString &summary)> onFinished;

private:
    struct Row {
        QString label;
        int position = 0;
        QString frame;
        QString summary;
        bool done = false;
    };

    void changed()
    {
        if (!m_redraw.isActive())
            m_redraw.start();
    }

    // Something printed above the block: the block is taken away for it
    // and drawn again below.
    template <typename Print> void above(Print print)
    {
        if (m_terminal && m_drawn) {
            m_console.err(QStringLiteral("\x1b[%1A\r\x1b[J").arg(m_rows.size()));
            m_drawn = false;
        }
        print();
        if (m_terminal)
            draw();
    }

    QString rowText(const Row &row) const
    {
        QString label = fitted(row.label, m_labelWidth);
        label += QString(m_labelWidth - displayWidth(label), QLatin1Char(' '));
        const int filled = std::clamp(row.position, 0, 100) * kBarWidth / 100;
        QString text = QStringLiteral("%1 [%2%3] %4%  ")
                           .arg(label, QString(filled, QLatin1Char('#')),
                               QString(kBarWidth - filled, QLatin1Char('.')))
                           .arg(row.position, 3);
        return text + fitted(row.done ? row.summary : row.frame, kLineWidth - displayWidth(text));
    }

    void draw()
    {
        QString block;
        if (m_drawn)
            block += QStringLiteral("\x1b[%1A").arg(m_rows.size());
        for (const Row &row : m_rows)
            block += QStringLiteral("\r\x1b[K") + rowText(row) + QLatin1Char('\n');
        m_console.err(block);
        m_drawn = true;
    }

    Console &m_console;
    bool m_terminal;
    std::vector<Row> m_rows;
    int m_labelWidth = 0;
    bool m_drawn = false;
    QTimer m_redraw;
};

template <typename Call> void post(BenchView &view, Call call)
{
    QMetaObject::invokeMethod(&view, std::move(call), Qt::QueuedConnection);
}

// The operations' messages and progress, handed to the view. No question is
// asked: running the command is the consent. The closing messages make the
// port's summary.
class RelayFrontEnd : public OperationFrontEnd {
public:
    RelayFrontEnd(BenchView &view, std::size_t port)
        : m_view(view)
        , m_port(port)
    {
    }

    bool ask(const OperationMessage &message) override
    {
        if (message.role() != MessageRole::Confirmation)
            tell(message);
        return true;
    }
    void tell(const OperationMessage &message) override
    {
        if (message.role() == MessageRole::Completion)
            m_closing = consoleLines(messageWords(message).text);
    }
    void setProgress(int position) override
    {
        post(m_view, [view = &m_view, port = m_port, position] { view->progress(port, position); });
    }
    void setBusy(bool) override { }

    const QString &closing() const { return m_closing; }

private:
    BenchView &m_view;
    std::size_t m_port;
    QString m_closing;
};

// Lives in a port's thread: a stop asked for from the main thread reaches
// the session there, at its next pause, as Ctrl+C reaches a single port.
class Stopper : public QObject {
public:
    void stop()
    {
        if (m_session)
            m_session->requestStop();
    }
    ControllerSession *m_session = nullptr;
};

QString summaryOf(const OperationResult &result, const RelayFrontEnd &frontEnd)
{
    if (result)
        return frontEnd.closing();
    const OperationStop &stop = result.reason();
    if (stop.kind == OperationStop::Kind::LineFailed)
        return QStringLiteral("未送达：") + (stop.fault ? lineFaultText(*stop.fault) : QString());
    if (stop.kind == OperationStop::Kind::Stopped)
        return interruptedText(stop);
    return {};
}

// One port, from opening it to its record, in the calling thread.
void runPort(std::size_t index, const Job &job, const PortChoice &port, const CliContext &context,
    BenchView &view, Stopper &stopper)
{
    RelayFrontEnd frontEnd(view, index);
    const std::unique_ptr<ControllerSession> session = makeSession(frontEnd, job, port, context);
    const auto report = [&view, index](const QString &text) {
        post(view, [view = &view, index, text] { view->error(index, text); });
    };
    QObject::connect(session.get(), &ControllerSession::recordNotWritten, session.get(),
        [report](const QString &file, const FileError &error) {
            report(QStringLiteral("无法写入操作记录 %1：%2").arg(file, fileErrorText(error)));
        });
    QObject::connect(session.get(), &ControllerSession::logNotWritten, session.get(),
        [report](const QString &file, const FileError &error) {
            report(QStringLiteral("无法写入线路日志 %1：%2").arg(file, fileErrorText(error)));
        });
    if (context.watch)
        context.watch(*session);
    const auto finish = [&view, index](int status, const QString &summary) {
        post(view, [view = &view, index, status, summary] { view->finished(index, status, summary); });
    };
    const auto opened = openPort(*session, job, port);
    if (!opened) {
        finish(kPortFailed, opened.reason());
        return;
    }
    // A warning, not a refusal: some controllers are wired to a real COM port.
    if (const QString warning = builtInPortWarning(opened.value()); !warning.isEmpty())
        report(QStringLiteral("注意：") + warning);

    QObject::connect(session.get(), &ControllerSession::frameSent, session.get(),
        [&view, index](const std::vector<std::uint8_t> &bytes, bool sent) {
            post(view, [view = &view, index, text = frameText(bytes, sent)] { view->frame(index, text); });
        });
    ReplyLines replies([&view, index](const QString &line) {
        post(view, [view = &view, index, line] { view->reply(index, line); });
    });
    connectReplyText(*session, [&replies](const QString &text) { replies.add(text); });

    stopper.m_session = session.get();
    const OperationResult result = runOperation(*session, job);
    stopper.m_session = nullptr;
    session->endPendingReply();
    replies.finish();
    finish(operationStatus(result), summaryOf(result, frontEnd));
}

} // namespace

int runOnPorts(
    const Job &job, const std::vector<PortChoice> &ports, Console &console, const CliContext &context)
{
    BenchView view(console, ports);
    QEventLoop loop;
    std::vector<int> statuses(ports.size(), kSuccess);
    std::vector<QString> summaries(ports.size());
    std::size_t running = ports.size();
    view.onFinished = [&](std::size_t port, int status, const QString &summary) {
        statuses[port] = status;
        summaries[port] = summary;
        if (--running == 0)
            loop.quit();
    };

    struct Port {
        std::unique_ptr<Stopper> stopper;
        std::unique_ptr<QThread> thread;
    };
    std::vector<Port> threads;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        Port port;
        port.stopper = std::make_unique<Stopper>();
        Stopper *stopper = port.stopper.get();
        port.thread.reset(QThread::create([i, &job, &ports, &context, &view, stopper] {
            runPort(i, job, ports[i], context, view, *stopper);
        }));
        port.thread->setObjectName(QStringLiteral("port %1").arg(ports[i].label()));
        port.stopper->moveToThread(port.thread.get());
        threads.push_back(std::move(port));
    }
    onTerminationRequest(&loop, [&threads] {
        for (const Port &port : threads)
            QMetaObject::invokeMethod(
                port.stopper.get(), [stopper = port.stopper.get()] { stopper->stop(); },
                Qt::QueuedConnection);
    });
    for (const Port &port : threads)
        port.thread->start();
    loop.exec();
    for (const Port &port : threads)
        port.thread->wait();
    view.close();

    for (std::size_t i = 0; i < ports.size(); ++i)
        console.out(view.prefix(i) + summaries[i] + QLatin1Char('\n'));
    return *std::max_element(statuses.begin(), statuses.end());
}

} // namespace velmora::cli
