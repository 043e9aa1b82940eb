#include "cli/parallel_run.h"

#include "cli/cli_help.h"
#include "cli/console.h"
#include "cli/port_job.h"
#include "protocol/controller_session.h"
#include "protocol/termination_request.h"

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

// One port's output on the terminal: a progress bar redrawn in place on
// stderr, or a line for each frame sent; the replies and the closing
// message on stdout.
class TerminalView : public PortView {
public:
    explicit TerminalView(Console &console)
        : m_console(console)
        , m_bar(console.errIsTerminal())
    {
    }

    void busy(bool busy) override
    {
        if (busy)
            m_closed = false;
        else
            endBar();
    }
    void progress(int position) override
    {
        m_position = position;
        if (m_bar && !m_closed)
            drawBar();
    }
    // Every frame that goes out: a line of its own, or the bar's tail.
    void frame(const QString &text) override
    {
        m_lastFrame = text;
        if (m_bar)
            drawBar();
        else
            m_console.err(sentLine(text));
    }
    // A reply line on stdout; a bar on the same terminal is taken away
    // for it and drawn again below.
    void reply(const QString &line) override
    {
        if (m_drawn)
            m_console.err(QStringLiteral("\r\x1b[K"));
        m_console.out(line + QLatin1Char('\n'));
        if (m_drawn)
            drawBar();
    }
    // After its closing message an operation only sets the bar back to 0:
    // drawn, it would be left on the prompt's line.
    void closing(const QString &text) override
    {
        endBar();
        m_closed = true;
        m_console.out(text + QLatin1Char('\n'));
    }
    void failure(const QString &text) override
    {
        m_closed = true;
        error(text);
    }
    void error(const QString &text) override
    {
        endBar();
        m_console.err(errorLine(text));
    }
    void note(const QString &text) override
    {
        endBar();
        m_console.err(text + QLatin1Char('\n'));
    }
    void finished(const PortEnd &end) override
    {
        if (end.unsaid)
            error(end.summary);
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
            m_console.err(prefix(port) + sentLine(text));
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
        above([&] { m_console.err(errorLine(text, prefix(port))); });
    }
    void finished(std::size_t port, const PortEnd &end)
    {
        m_rows[port].summary = end.summary;
        m_rows[port].done = true;
        if (end.status == kSuccess)
            m_rows[port].position = 100;
        if (m_terminal)
            draw();
        else
            m_console.err(prefix(port) + end.summary + QLatin1Char('\n'));
        if (onFinished)
            onFinished(port, end);
    }
    // The block stays on the screen as it was last drawn.
    void close()
    {
        if (m_terminal)
            draw();
        m_redraw.stop();
    }

    QString prefix(std::size_t port) const { return m_rows[port].label + QStringLiteral(": "); }

    std::function<void(std::size_t port, const PortEnd &end)> onFinished;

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

// A port's view in its thread: each call is handed to the bench's view on
// the main thread. The summary says how the operation ended.
class BenchPortView : public PortView {
public:
    BenchPortView(BenchView &bench, std::size_t port)
        : m_bench(bench)
        , m_port(port)
    {
    }

    void busy(bool) override { }
    void progress(int position) override { post(&BenchView::progress, position); }
    void frame(const QString &text) override { post(&BenchView::frame, text); }
    void reply(const QString &line) override { post(&BenchView::reply, line); }
    void closing(const QString &) override { }
    void failure(const QString &) override { }
    void error(const QString &text) override { post(&BenchView::error, text); }
    void note(const QString &) override { }
    void finished(const PortEnd &end) override { post(&BenchView::finished, end); }

private:
    template <typename Call, typename Value> void post(Call call, Value value)
    {
        QMetaObject::invokeMethod(
            &m_bench, [bench = &m_bench, call, port = m_port, value] { (bench->*call)(port, value); },
            Qt::QueuedConnection);
    }

    BenchView &m_bench;
    std::size_t m_port;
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

// Several ports, each on a thread of its own, shown in one block.
int runBench(
    const Job &job, const std::vector<PortChoice> &ports, Console &console, const CliContext &context)
{
    BenchView view(console, ports);
    QEventLoop loop;
    std::vector<PortEnd> ends(ports.size());
    std::size_t running = ports.size();
    view.onFinished = [&](std::size_t port, const PortEnd &end) {
        ends[port] = end;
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
            BenchPortView portView(view, i);
            runPort(job, ports[i], context, portView,
                [stopper](ControllerSession *session) { stopper->m_session = session; });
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

    int worst = kSuccess;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        console.out(view.prefix(i) + ends[i].summary + QLatin1Char('\n'));
        worst = std::max(worst, ends[i].status);
    }
    return worst;
}

} // namespace

int runOnPorts(
    const Job &job, const std::vector<PortChoice> &ports, Console &console, const CliContext &context)
{
    if (ports.size() > 1)
        return runBench(job, ports, console, context);
    // One port runs on this thread: its pauses keep the event loop going,
    // and Ctrl+C reaches its session at once.
    TerminalView view(console);
    if (job.command == Command::Listen)
        return listenOnPort(job, ports.front(), context, view,
            [&console](const QString &text) { console.out(consoleLines(text)); });
    return runPort(job, ports.front(), context, view, [](ControllerSession *session) {
        if (session)
            onTerminationRequest(session, [session] { session->requestStop(); });
    });
}

} // namespace velmora::cli
