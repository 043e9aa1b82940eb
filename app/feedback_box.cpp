#include "app/feedback_box.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace velmora {

namespace {

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// The GBK bytes of one character: one for ASCII and the euro sign (0x80),
// two for every other character GBK holds. A character beyond the basic
// plane is not in GBK and would be stored as one "?": its high half counts
// one, its low half nothing.
int gbkBytes(QChar c)
{
    if (c.unicode() < 0x80 || c.unicode() == 0x20AC || c.isHighSurrogate())
        return 1;
    return c.isLowSurrogate() ? 0 : 2;
}

// Counts as the box counts: GBK bytes, and CR LF, a lone LF or a lone CR
// are each one line break of two bytes.
int gbkLength(QStringView text)
{
    int length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        length += isBreak(text[i]) ? 2 : gbkBytes(text[i]);
    }
    return length;
}

QString normalisedBreaks(QString text)
{
    // Most pieces (a received byte's text) hold no CR: nothing to look for.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

FeedbackBox::FeedbackBox(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(false);
    // The user's typing, pasting and deleting: counted again when asked.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_documentCounted = false; });
}

int FeedbackBox::documentLength() const
{
    if (!m_documentCounted) {
        m_documentLength = gbkLength(toPlainText());
        m_documentCounted = true;
    }
    return m_documentLength;
}

int FeedbackBox::length() const
{
    return documentLength() + m_pendingLength;
}

QString FeedbackBox::text() const
{
    QString all = toPlainText() + m_pending;
    return all.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString FeedbackBox::fitting(const QString &text, int removed) const
{
    int room = m_maxLength - (length() - removed);
    if (room <= 0)
        return {};
    const QString plain = normalisedBreaks(text);
    qsizetype take = 0;
    while (take < plain.size()) {
        // A surrogate pair goes in whole or not at all.
        const qsizetype size = plain[take].isHighSurrogate() && take + 1 < plain.size() ? 2 : 1;
        const int cost = plain[take] == QLatin1Char('\n') ? 2 : gbkBytes(plain[take]);
        if (cost > room)
            break;
        room -= cost;
        take += size;
    }
    return plain.left(take);
}

void FeedbackBox::appendText(const QString &text)
{
    const QString piece = fitting(text, 0);
    if (piece.isEmpty())
        return;
    if (m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &FeedbackBox::flushPending, Qt::QueuedConnection);
    m_pending += piece;
    m_pendingLength += gbkLength(piece);
}

void FeedbackBox::flushPending()
{
    if (m_pending.isEmpty())
        return;
    const int length = documentLength() + m_pendingLength;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_pending);
    // What was inserted is known: no need to count the document again.
    m_documentLength = length;
    m_documentCounted = true;
    m_pending.clear();
    m_pendingLength = 0;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void FeedbackBox::clearText()
{
    m_pending.clear();
    m_pendingLength = 0;
    clear();
}

void FeedbackBox::keyPressEvent(QKeyEvent *event)
{
    flushPending();
    const QString typed = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        ? QStringLiteral("\n")
        : event->text();
    const bool inserts = !typed.isEmpty() && (typed[0].isPrint() || typed[0] == QLatin1Char('\n'));
    if (inserts && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const int removed = gbkLength(textCursor().selectedText());
        if (fitting(typed, removed).size() < typed.size())
            return; // full: the key does nothing
    }
    QPlainTextEdit::keyPressEvent(event);
}

void FeedbackBox::insertFromMimeData(const QMimeData *source)
{
    flushPending();
    if (!source->hasText())
        return;
    const int removed = gbkLength(textCursor().selectedText());
    const QString piece = fitting(source->text(), removed);
    textCursor().insertText(piece);
}

} // namespace velmora
