#include "app/single_line_box.h"

#include <QKeyEvent>

#include <limits>

namespace velmora {

namespace {

QString upperCased(QString text)
{
    for (QChar &c : text) {
        if (c.isLower())
            c = c.toUpper();
    }
    return text;
}

// CR LF, a lone LF and a lone CR each become one space.
QString withoutLineBreaks(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

} // namespace

SingleLineBox::SingleLineBox(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    // QLineEdit cuts pasted text at 32767 characters without a sign.
    setMaxLength(std::numeric_limits<int>::max());
    // Paste, drop and input methods arrive here, after the edit.
    connect(this, &QLineEdit::textEdited, this, &SingleLineBox::clean);
}

QString SingleLineBox::cleaned(const QString &text) const
{
    return withoutLineBreaks(text);
}

void SingleLineBox::clean(const QString &text)
{
    const QString result = cleaned(text);
    if (result == text)
        return;
    // The cursor stays behind what was put in: a CR LF before it is now
    // one character.
    const int cursor = cursorPosition();
    const int before = int(cleaned(text.left(cursor)).size());
    setText(result);
    setCursorPosition(before);
}

CommandBox::CommandBox(QWidget *parent)
    : SingleLineBox({}, parent)
{
}

QString CommandBox::cleaned(const QString &text) const
{
    return upperCased(SingleLineBox::cleaned(text));
}

void CommandBox::keyPressEvent(QKeyEvent *event)
{
    // Typed keys are upper-cased before they enter, so their undo history
    // stays intact.
    const QString upper = upperCased(event->text());
    if (upper == event->text()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent capital(event->type(), event->key(), event->modifiers(), upper, event->isAutoRepeat(),
        ushort(event->count()));
    QLineEdit::keyPressEvent(&capital);
    event->setAccepted(capital.isAccepted());
}

} // namespace velmora
