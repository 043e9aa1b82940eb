#pragma once

// A one-line label that never asks for more room than its place gives it:
// a text longer than the place is cut with "…" (at the end, or in the
// middle where both ends tell things apart, as in a device path), and the
// whole text is its tooltip.

#include <QLabel>

namespace velmora {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    // `tail` follows the text and is never cut: a remark on it, such as
    // "（窗口的控制器端口）", stays whole however long the text is.
    void setFullText(const QString &text, const QString &tail = {});
    // The text with its tail.
    QString fullText() const { return m_text + m_tail; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    QString m_text;
    QString m_tail;
};

} // namespace velmora
