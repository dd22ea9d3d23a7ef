#include "platform/editor.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>

static QFont editorFont()
{
    QFont font(QStringLiteral("Courier New CE"));
    if (!QFontInfo(font).exactMatch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

Editor::Editor(QWidget *parent) : QPlainTextEdit(parent)
{
    setFont(editorFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The Tab key moves the focus; indentation is made of spaces.
    setTabChangesFocus(true);
    m_format.lineBreak = textfile::platformLineBreak();

    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (removed == 0 && added == 0)
            return;
        if (!m_loading)
            m_modified = true;
        if (!m_inUndo)
            m_lastWasUndo = false;
    });
    connect(this, &QPlainTextEdit::textChanged, this, &Editor::changed);
}

int Editor::offsetOfPosition(int position) const
{
    return position + document()->findBlock(position).blockNumber();
}

int Editor::positionOfOffset(int offset) const
{
    const QTextDocument *doc = document();
    if (offset <= 0)
        return 0;
    // The last block whose start offset is not beyond offset.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        const QTextBlock b = doc->findBlockByNumber(mid);
        if (b.position() + mid <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    const int column = offset - (block.position() + lo);
    // An offset inside or past a line break stands at the end of that line.
    return block.position() + qMin(column, block.length() - 1);
}

int Editor::selStart() const
{
    return offsetOfPosition(textCursor().selectionStart());
}

void Editor::setSelStart(int offset)
{
    QTextCursor c = textCursor();
    c.setPosition(positionOfOffset(offset));
    setTextCursor(c);
}

int Editor::selLength() const
{
    const QTextCursor c = textCursor();
    return offsetOfPosition(c.selectionEnd()) - offsetOfPosition(c.selectionStart());
}

void Editor::setSelLength(int length)
{
    QTextCursor c = textCursor();
    const int startOffset = offsetOfPosition(c.selectionStart());
    c.setPosition(c.selectionStart());
    c.setPosition(positionOfOffset(startOffset + qMax(0, length)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void Editor::replaceSelection(const QString &text)
{
    QString qtText = text;
    qtText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor c = textCursor();
    if (qtText.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(qtText);
    setTextCursor(c);
    ensureCursorVisible();
    // Insertions made by the program's commands cannot be undone.
    forgetUndo();
}

QPoint Editor::caretPos() const
{
    QTextCursor c = textCursor();
    c.setPosition(c.selectionEnd());
    return QPoint(c.positionInBlock(), c.blockNumber());
}

int Editor::lineCount() const
{
    return document()->blockCount();
}

QString Editor::line(int i) const
{
    const QTextBlock b = document()->findBlockByNumber(i);
    return b.isValid() ? b.text() : QString();
}

QString Editor::text() const
{
    QString t = document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return t;
}

void Editor::loadRawText(const QString &rawText, const textfile::Format &format)
{
    m_loading = true;
    m_format = format;
    setPlainText(rawText);
    m_loading = false;
    m_modified = false;
    m_lastWasUndo = false;
    forgetUndo();
    moveCursor(QTextCursor::Start);
}

QString Editor::rawText() const
{
    return document()->toRawText();
}

void Editor::undoOnce()
{
    m_inUndo = true;
    if (m_lastWasUndo && document()->isRedoAvailable()) {
        redo();
        m_lastWasUndo = false;
    } else if (document()->isUndoAvailable()) {
        undo();
        m_lastWasUndo = true;
    }
    m_inUndo = false;
}

bool Editor::canUndo() const
{
    return document()->isUndoAvailable() || (m_lastWasUndo && document()->isRedoAvailable());
}

void Editor::forgetUndo()
{
    document()->clearUndoRedoStacks();
    m_lastWasUndo = false;
}

bool Editor::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText() && !source->text().isEmpty();
}

void Editor::insertFromMimeData(const QMimeData *source)
{
    // Qt 6.4 reads past the end of the format list of data without formats and
    // ends the program; other formats (rich or marked-up text) would not be
    // pasted as the characters they hold.
    if (!canInsertFromMimeData(source))
        return;
    QMimeData plain;
    plain.setText(source->text());
    QPlainTextEdit::insertFromMimeData(&plain);
}

// True for Enter, Return and the keypad's Enter.
static bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void Editor::keyPressEvent(QKeyEvent *event)
{
    // Redo would walk past the one level of undo the program offers.
    if (event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    // The Tab key moves the focus and is not typed (indentation is made of spaces).
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        focusNextPrevChild(event->key() == Qt::Key_Tab &&
                           !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (isEnterKey(event)) {
        const Qt::KeyboardModifiers mods =
            event->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // With Ctrl, Alt or Meta, Enter puts no line break in: it types nothing.
        if (mods & ~Qt::KeyboardModifiers(Qt::ShiftModifier)) {
            event->accept();
            return;
        }
        // Shift+Enter is an ordinary line break too, not Qt's soft line separator.
        Q_EMIT keyTyped(QChar(13));
        QKeyEvent plain(event->type(), event->key(),
                        event->modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier),
                        QStringLiteral("\r"), event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    // Delete carries the text U+007F on X11, though it types no character.
    const QString typed = event->text();
    if (!typed.isEmpty() && event->key() != Qt::Key_Delete && typed.at(0) != QChar(0x7f))
        Q_EMIT keyTyped(typed.at(0));
    QPlainTextEdit::keyPressEvent(event);
}

void Editor::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    Q_EMIT keyReleased();
}

void Editor::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftClicked();
}

void Editor::contextMenuEvent(QContextMenuEvent *event)
{
    // Undo goes through the menu's one level only.
    QMenu *menu = createStandardContextMenu(event->pos());
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("edit-undo") ||
            a->objectName() == QLatin1String("edit-redo"))
            a->setVisible(false);
    menu->exec(event->globalPos());
    delete menu;
}
