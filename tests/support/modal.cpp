/*
 * Answers the menus, modal dialogs and message boxes that code under test opens, by polling from
 * timers and by dispatching events. Watchers are armed before the opening call, because that call
 * blocks in the modal's own loop, where only a timer can act.
 */
#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace velmora::test {

// The condition is tested before the deadline, so one that already holds succeeds even with a zero
// timeout.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool waitWhileProgressing(
    const std::function<bool()> &condition, const std::function<std::size_t()> &progress, int stallMs)
{
    for (;;) {
        const std::size_t seen = progress();
        // A change of progress also ends this wait and becomes the new baseline: with stallMs 500,
        // a count rising every 400 ms keeps waiting.
        if (waitFor([&] { return condition() || progress() != seen; }, stallMs)) {
            if (condition())
                return true;
        } else {
            return false;
        }
    }
}

QStringList choosePortMenuEntry(const std::function<void()> &open, const QString &prefix)
{
    QStringList texts;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        EXPECT_EQ(menu->objectName(), QStringLiteral("端口菜单"));
        QAction *chosen = nullptr;
        // Entries past the first separator are neither listed nor chosen; of several enabled
        // matches, the last one is taken.
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                break;
            texts.append(action->text());
            if (action->text().startsWith(prefix) && action->isEnabled())
                chosen = action;
        }
        if (chosen)
            menu->setActiveAction(chosen);
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    open();
    return texts;
}

void onNextModal(std::function<void(QWidget *)> act, int timeoutMs)
{
    onNextModalAfter(nullptr, std::move(act), timeoutMs);
}

void onNextModalAfter(const QWidget *current, std::function<void(QWidget *)> act, int timeoutMs)
{
    // Parented to the application so it outlives this call; it deletes itself after acting or at
    // the deadline, and in that second case act is simply never called.
    auto *poll = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    const QPointer<const QWidget> skip(current);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), deadline, skip] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && (!skip || modal != skip.data())) {
            // Stopped before act, which may run a nested event loop where this timer would
            // otherwise fire again.
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (deadline->hasExpired()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
}

// The timer lives here, so deleting the state ends it and with it the lambda's use of the raw
// pointer.
struct MessageBoxAnswerer::State {
    std::function<bool(const SeenBox &)> accept;
    std::vector<SeenBox> seen;
    QTimer timer;
    QPointer<QMessageBox> answered;
};

MessageBoxAnswerer::MessageBoxAnswerer(std::function<bool(const SeenBox &)> accept)
    : m_state(new State)
{
    m_state->accept = std::move(accept);
    QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer, [state = m_state] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // answered keeps a box that is still closing after its click from being answered twice.
        if (!box || !box->isVisible() || box == state->answered)
            return;
        SeenBox seen { box->windowTitle(), box->text(), box->button(QMessageBox::Cancel) != nullptr };
        state->seen.push_back(seen);
        state->answered = box;
        // With no accept every box gets OK; a box without Cancel gets OK whatever accept says.
        const bool ok = !state->accept || state->accept(seen);
        QAbstractButton *button = box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (!button)
            button = box->button(QMessageBox::Ok);
        button->click();
    });
    m_state->timer.start(2);
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    delete m_state;
}

const std::vector<SeenBox> &MessageBoxAnswerer::seen() const
{
    return m_state->seen;
}

void MessageBoxAnswerer::stop()
{
    m_state->timer.stop();
}

} // namespace velmora::test
