#pragma once

// The permanent field at the right of the status bar. The status bar keeps
// the height of one line, so a text longer than the field shows its start
// with "…"; the whole text is its tool tip, and a click shows it in a box.

#include <QLabel>

namespace velmora {

class StatusField : public QLabel {
    Q_OBJECT
public:
    explicit StatusField(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void elide();

    QString m_text;
};

} // namespace velmora
