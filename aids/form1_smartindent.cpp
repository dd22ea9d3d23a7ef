// Main-window steps of smart Enter and Backspace: indentation made of spaces
// is kept by Enter and removed at once by Backspace.

#include "aids/indentation.h"
#include "app/tform1.h"

#include "platform/editor.h"

void TForm1::klavesaIndent(QChar key)
{
    if (key == QChar(13) && SmartEnter)
        IndentPending = true;
    if (key != QChar(8) || !SmartEnter)
        return;
    Editor *editor = currentEditor();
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

void TForm1::zmenaIndent()
{
    if (!IndentPending)
        return;
    IndentPending = false;
    Editor *editor = currentEditor();
    if (!editor)
        return;
    // The Enter has been handled: the line above the caret is the one it was pressed on.
    // All spaces in one replacement: one per space took seconds on a long line.
    const int k = indentation::leadingSpaces(editor->line(editor->caretPos().y() - 1));
    if (k > 0)
        editor->replaceSelection(QString(k, QLatin1Char(' ')));
}
