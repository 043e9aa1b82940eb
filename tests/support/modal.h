#pragma once

// Answers the modal boxes and dialogs that code under test opens, the way a
// user would: wait for the box to appear, then act on it.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace velmora::test {

// The part of a dialog with this object name; a test failure where it has none.
template <typename T> T *part(QWidget *dialog, const char *name)
{
    auto *widget = dialog->findChild<T *>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Waits (dispatching events) until `condition` holds or `timeoutMs` passed.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

// Waits until `condition` holds, for as long as `progress` keeps changing:
// the time-out counts from its last change, so that a busy machine's slow
// but steady pace is waited for and only a stall fails.
bool waitWhileProgressing(
    const std::function<bool()> &condition, const std::function<std::size_t()> &progress, int stallMs);

// Opens the window's port menu as `open` does, chooses the enabled entry
// that starts with `prefix` (or closes the menu where none does) and
// returns the texts of the listed ports, in the menu's order.
QStringList choosePortMenuEntry(const std::function<void()> &open, const QString &prefix);

// Arms a watcher: the next modal widget that appears is handed to `act`
// (once). Returns at once; the act runs inside the modal box's own loop.
void onNextModal(std::function<void(QWidget *)> act, int timeoutMs = 5000);

// The same for the modal that follows `current`, from a handler of
// `current`: a dialog closed by a click may still be the active modal one
// for a while (on Windows it is hidden later), and is passed over.
void onNextModalAfter(const QWidget *current, std::function<void(QWidget *)> act, int timeoutMs = 5000);

// A record of message boxes seen, filled by answerMessageBoxes().
struct SeenBox {
    QString caption;
    QString text;
    bool hasCancel = false;
};

// Answers every message box shown from now on with OK (or Cancel where
// `accept` says so) and records it in `seen`; stop() ends the watching.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(std::function<bool(const SeenBox &)> accept = {});
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer &) = delete;
    MessageBoxAnswerer &operator=(const MessageBoxAnswerer &) = delete;

    const std::vector<SeenBox> &seen() const;
    void stop();

private:
    struct State;
    State *m_state;
};

} // namespace velmora::test
