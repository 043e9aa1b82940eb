#include "app/operation_front_end.h"

#include "texts/controller_texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

namespace velmora {

bool showMessageBox(const QString &text, const QString &caption, bool withCancel)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text,
        withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // The box has no owner: beside a window kept above all others it would
    // open behind it, and the window would seem to hang.
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowHandle()
            && widget->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint))
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    box.setDefaultButton(QMessageBox::Ok);
    if (withCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

WindowFrontEnd::WindowFrontEnd(Controls controls)
    : m_controls(std::move(controls))
{
}

// What arrived while a write held the thread is still queued and is handled
// before the closing or failure box: a close, so that no box is left
// standing after the window has gone; a lost line (reported before the
// failed send returned), so that the box never stands beside a status line
// that still shows the port open.
bool WindowFrontEnd::closingNow() const
{
    QCoreApplication::processEvents();
    return m_controls.closing && m_controls.closing();
}

bool WindowFrontEnd::ask(const OperationMessage &message)
{
    if (message.role() == MessageRole::Completion && closingNow())
        return false;
    const MessageWords words = messageWords(message);
    return showMessageBox(words.text, words.caption, true);
}

void WindowFrontEnd::tell(const OperationMessage &message)
{
    if ((message.role() == MessageRole::Completion || message.role() == MessageRole::Failure) && closingNow())
        return;
    const MessageWords words = messageWords(message);
    showMessageBox(words.text, words.caption, false);
}

void WindowFrontEnd::setProgress(int position)
{
    m_controls.progress->setValue(position);
}

void WindowFrontEnd::setBusy(bool busy)
{
    const bool usable = !busy && (!m_controls.portStarted || m_controls.portStarted());
    for (QPushButton *button : m_controls.deviceButtons)
        button->setEnabled(usable);
    for (QWidget *control : m_controls.restingWhileBusy)
        control->setEnabled(!busy);
}

} // namespace velmora
