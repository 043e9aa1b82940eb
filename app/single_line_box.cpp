#include "app/single_line_box.h"

#include "app/command_helper_dialog.h"
#include "model/command_notation_text.h"
#include "model/gbk_text.h"
#include "model/slot_table.h"
#include "protocol/controller_operations.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

namespace {

// Only the hexadecimal letters' small forms; every other letter (ā, ａ, é)
// stays, so that what GBK holds stays holdable.
QString upperCased(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}

// Where an edit that turned `before` into `after` put its text in: after
// the part both begin with and before the part both end with. The cursor
// stands at the end of what came in, which tells where a repeated
// character went ("ab" with "b" put in after "a"); where it cannot, the
// longest common end counts.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
};

Span insertedSpan(QStringView before, QStringView after, qsizetype cursor)
{
    qsizetype tail = after.size() - cursor;
    if (cursor < 0 || tail < 0 || tail > before.size() || after.right(tail) != before.right(tail)) {
        tail = 0;
        const qsizetype most = std::min(before.size(), after.size());
        while (tail < most && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
    }
    const qsizetype most = std::min(before.size(), after.size()) - tail;
    qsizetype head = 0;
    while (head < most && before[head] == after[head])
        ++head;
    return { head, after.size() - tail };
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
    setMaxLength(kMaxLength);
    // Paste, drop and input methods arrive here, after the edit; every
    // change, the program's too, arrives after that.
    connect(this, &QLineEdit::textEdited, this, &SingleLineBox::clean);
    connect(this, &QLineEdit::textChanged, this, [this] { m_before = this->text(); });
    m_before = this->text();
}

QString SingleLineBox::cleaned(const QString &inserted) const
{
    return withoutLineBreaks(inserted);
}

void SingleLineBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        restoring([&] { QLineEdit::keyPressEvent(event); });
    else
        QLineEdit::keyPressEvent(event);
}

void SingleLineBox::dropEvent(QDropEvent *event)
{
    if (event->source() == this)
        restoring([&] { QLineEdit::dropEvent(event); });
    else
        QLineEdit::dropEvent(event);
}

void SingleLineBox::restoring(const std::function<void()> &edit)
{
    const bool outer = std::exchange(m_restoring, true);
    edit();
    m_restoring = outer;
}

void SingleLineBox::clean(const QString &text)
{
    if (m_restoring)
        return;
    const int cursor = cursorPosition();
    const Span span = insertedSpan(m_before, text, cursor);
    const QString inserted = text.mid(span.start, span.end - span.start);
    const QString result = cleaned(inserted);
    if (result == inserted)
        return;
    // The cursor stays behind what was put in: a CR LF before it is now
    // one character.
    int place = cursor;
    if (cursor >= span.end)
        place = int(cursor + result.size() - inserted.size());
    else if (cursor > span.start)
        place = int(span.start + cleaned(inserted.left(cursor - span.start)).size());
    setText(text.left(span.start) + result + text.mid(span.end));
    setCursorPosition(place);
}

CommandBox::CommandBox(QWidget *parent)
    : SingleLineBox({}, parent)
{
    // Reading a text of a few dozen characters is cheap enough for every
    // change; the hover text is only made when asked for.
    connect(this, &QLineEdit::textChanged, this, &CommandBox::updateMark);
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
        SingleLineBox::keyPressEvent(event);
        return;
    }
    QKeyEvent capital(event->type(), event->key(), event->modifiers(), upper, event->isAutoRepeat(),
        ushort(event->count()));
    SingleLineBox::keyPressEvent(&capital);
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
    const CommandSlot *own = slot();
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
    if (const QString warning = commandTextWarning(box, !own || writeChecksSlot(*own)); !warning.isEmpty())
        lines << QStringLiteral("⚠ ") + warning;
    lines << QStringLiteral("F2 或右键菜单：命令助手");
    // Rich text on purpose: a reading such as "<STX>PON" must not be taken
    // for a tag, and the lines must not wrap.
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>"))
        + QStringLiteral("</p>");
}

// The text is judged as a write judges it (the same reading, and only in
// the boxes a write checks), so that a mark stands exactly where a write
// would refuse or send other bytes than the box reads.
void CommandBox::updateMark()
{
    const CommandTextInspection box = inspectCommandText(toGbkString(text()));
    const CommandSlot *own = slot();
    const bool checked = !own || writeChecksSlot(*own);
    std::optional<Mark> shown;
    if (box.verdict != CommandTextVerdict::Legal)
        shown = checked ? Mark::Refused : Mark::SentOtherwise;
    else if (box.oddDigits())
        shown = Mark::OddDigits;
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        if (m_marks[i] && (!shown || std::size_t(*shown) != i))
            removeAction(m_marks[i]);
    }
    if (!shown)
        return;
    QAction *action = mark(*shown);
    action->setToolTip(commandTextWarning(box, checked));
    if (!actions().contains(action))
        addAction(action, QLineEdit::TrailingPosition);
}

QAction *CommandBox::mark(Mark kind)
{
    QAction *&action = m_marks[std::size_t(kind)];
    if (action)
        return action;
    const bool refused = kind == Mark::Refused;
    action = new QAction(
        style()->standardIcon(
            refused ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning, nullptr, this),
        QString(), this);
    switch (kind) {
    case Mark::OddDigits: action->setObjectName(QStringLiteral("奇数位提示")); break;
    case Mark::Refused: action->setObjectName(QStringLiteral("写入拒绝提示")); break;
    case Mark::SentOtherwise: action->setObjectName(QStringLiteral("不检查提示")); break;
    }
    connect(action, &QAction::triggered, this, &CommandBox::openCommandHelper);
    return action;
}

void CommandBox::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's own edit menu (Chinese from its catalogue), with the helper on top.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // Its undo and redo bring back text the box held: not cleaned again.
    for (QAction *action : menu->actions()) {
        for (const char *restore : { "&Undo", "&Redo" }) {
            if (action->text().startsWith(QCoreApplication::translate("QLineEdit", restore))) {
                disconnect(action, &QAction::triggered, this, nullptr);
                const bool isUndo = restore[1] == 'U';
                connect(action, &QAction::triggered, this,
                    [this, isUndo] { restoring([this, isUndo] { isUndo ? undo() : redo(); }); });
            }
        }
    }
    auto *helper = new QAction(QStringLiteral("命令助手…\tF2"), menu.get());
    menu->insertAction(menu->actions().value(0), helper);
    menu->insertSeparator(menu->actions().value(1));
    if (m_extendMenu) {
        menu->addSeparator();
        m_extendMenu(*menu);
    }
    const QPointer<CommandBox> self(this);
    QAction *chosen = menu->exec(event->globalPos());
    if (self && chosen == helper)
        openCommandHelper();
}

const CommandSlot *CommandBox::slot() const
{
    const std::string name = toGbkString(objectName());
    for (const CommandSlot &candidate : SlotTable::all()) {
        if (candidate.control == name)
            return &candidate;
    }
    return nullptr;
}

QString CommandBox::slotCaption() const
{
    const CommandSlot *own = slot();
    return own ? velmora::slotCaption(*own) : QString();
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
