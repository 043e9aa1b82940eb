#pragma once

// Prints "shown" on standard output once `widget`'s window is first exposed
// on the display, then ends the event loop: the end of a timed start-up.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace velmora::bench {

class ShownReporter : public QObject {
public:
    explicit ShownReporter(QWidget *widget)
        : QObject(widget)
    {
        widget->winId(); // makes the native window, so it can be watched
        widget->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window->isExposed() && !m_done) {
            m_done = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace velmora::bench
