#include "app/single_line_box.h"

#include "app/command_helper_dialog.h"
#include "model/command_notation_text.h"
#include "model/gbk_text.h"
#include "model/slot_table.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QToolTip>

#include <limits>
#include <memory>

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
    // Reading a text of a few dozen characters is cheap enough for every
    // change; the hover text is only made when asked for.
    connect(this, &QLineEdit::textChanged, this, &CommandBox::markOddDigits);
}

QString CommandBox::cleaned(const QString &text) const
{
    return upperCased(SingleLineBox::cleaned(text));
}

void CommandBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        openCommandHelper();
        return;
    }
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

bool CommandBox::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint(), this);
        return true;
    }
    return SingleLineBox::event(event);
}

QString CommandBox::hint() const
{
    const CommandTextInspection box = inspectCommandText(toGbkString(text()));
    QStringList lines;
    if (box.verdict == CommandTextVerdict::Legal) {
        if (box.bytes.empty()) {
            lines << QStringLiteral("空：不发送数据");
        } else {
            lines << QStringLiteral("字节（%1）：").arg(box.bytes.size())
                    + fromAscii(formatHexText(box.bytes));
            lines << QStringLiteral("ASCII：") + fromAscii(formatNotation(box.bytes, ControlStyle::Named));
        }
    }
    if (const QString warning = commandTextWarning(box); !warning.isEmpty())
        lines << QStringLiteral("⚠ ") + warning;
    lines << QStringLiteral("F2 或右键菜单：命令助手");
    // Rich text on purpose: a reading such as "<STX>PON" must not be taken
    // for a tag, and the lines must not wrap.
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>"))
        + QStringLiteral("</p>");
}

void CommandBox::markOddDigits()
{
    const CommandTextInspection box = inspectCommandText(toGbkString(text()));
    if (!box.oddDigits()) {
        if (m_oddMark)
            removeAction(m_oddMark);
        return;
    }
    if (!m_oddMark) {
        m_oddMark = new QAction(
            style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this), QString(), this);
        m_oddMark->setObjectName(QStringLiteral("奇数位提示"));
        connect(m_oddMark, &QAction::triggered, this, &CommandBox::openCommandHelper);
    }
    m_oddMark->setToolTip(commandTextWarning(box));
    if (!actions().contains(m_oddMark))
        addAction(m_oddMark, QLineEdit::TrailingPosition);
}

void CommandBox::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's own edit menu (Chinese from its catalogue), with the helper on top.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    auto *helper = new QAction(QStringLiteral("命令助手…\tF2"), menu.get());
    menu->insertAction(menu->actions().value(0), helper);
    menu->insertSeparator(menu->actions().value(1));
    const QPointer<CommandBox> self(this);
    QAction *chosen = menu->exec(event->globalPos());
    if (self && chosen == helper)
        openCommandHelper();
}

QString CommandBox::slotCaption() const
{
    const std::string name = toGbkString(objectName());
    for (const CommandSlot &slot : SlotTable::all()) {
        if (slot.control == name)
            return velmora::slotCaption(slot);
    }
    return {};
}

void CommandBox::openCommandHelper()
{
    // The window may close under the dialog (a signal closes every window):
    // the dialog is the window's child and may go with it, and so may this
    // box.
    const QPointer<CommandBox> self(this);
    const QPointer<CommandHelperDialog> dialog
        = new CommandHelperDialog(text(), slotCaption(), m_testSendPorts, window());
    const int result = dialog->exec();
    if (!dialog)
        return;
    const QString hex = dialog->hexText();
    delete dialog.data();
    if (!self || result != QDialog::Accepted)
        return;
    setFocus(Qt::OtherFocusReason);
    // As typed: one undoable edit, through the same cleaning as typing.
    selectAll();
    insert(hex);
}

} // namespace velmora
