#include "aids/smartindent.h"

#include "aids/indentation.h"
#include "platform/editor.h"
#include "platform/keychars.h"

void SmartIndent::keyTyped(Editor *editor, QChar key)
{
    if (key == QChar(keychar::Enter) && SmartEnter)
        IndentPending = true;
    if (key != QChar(keychar::Backspace) || !SmartEnter)
        return;
    // With text selected Backspace deletes the selection and nothing more.
    if (!editor || editor->selLength() > 0)
        return;
    const QPoint caret = editor->caretPos();
    indentation::Range range;
    if (!indentation::smartBackspaceRange(editor->line(caret.y()), caret.x(), editor->selStart(),
                                          range))
        return;
    // One space is left for the key's own deletion.
    if (range.length == 0)
        return;
    editor->setSelStart(range.start);
    editor->setSelLength(range.length);
    editor->replaceSelection(QString());
}

void SmartIndent::changed(Editor *editor)
{
    if (!IndentPending)
        return;
    IndentPending = false;
    if (!editor)
        return;
    // The Enter has been handled: the line above the caret is the one it was pressed on.
    // All spaces in one replacement: one per space took seconds on a long line.
    const int k = indentation::leadingSpaces(editor->line(editor->caretPos().y() - 1));
    if (k > 0)
        editor->replaceSelection(QString(k, QLatin1Char(' ')));
}
