/*
 * Presents a TextView to screen readers and other assistive tools through Qt's accessibility
 * interfaces for reading and editing text. The adapter keeps no text or offsets of its own: each
 * query asks the view and its current document, and positions are narrowed from qsizetype to int
 * on the way out. Queries for the character, word or line at, before or after an offset all rest
 * on boundsAt(). Edits first set the view's caret or selection and then use its normal editing
 * calls. The adapter is made by a factory, which has to be registered with QAccessible first.
 */
#include "textengine/textviewaccessible.h"

#include "textengine/textdocument.h"
#include "textengine/textview.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace textengine {

class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit TextViewAccessible(TextView *view) : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The casts matter: each interface is a separate base subobject with its own address, so
        // returning plain this as void * would hand Qt the wrong one.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        // Starting from the widget's state keeps what Qt already reports, such as focused or
        // disabled.
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        // The whole text of a small document; of a large one, what is on screen.
        if (document()->length() <= 100000)
            return document()->toString();
        // Whole lines are returned, without the last one's break. The last line is capped: with 50
        // lines, the first visible 40 and 20 fitting, it is 49, not 60.
        const qsizetype first = view()->firstVisibleLine();
        const qsizetype last =
            std::min(document()->lineCount() - 1, first + view()->visibleLineCount());
        const qsizetype from = document()->lineStart(first);
        const qsizetype to = document()->lineStart(last) + document()->lineLength(last);
        return document()->text(from, to - from);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // Any other index, or no selection, leaves the empty range 0 to 0.
        if (selectionIndex == 0 && view()->hasSelection()) {
            *startOffset = toInt(view()->selectionStart());
            *endOffset = toInt(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // The view holds a single selection, so adding one replaces it.
        view()->setSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        // Collapses the selection onto the caret; the text stays.
        if (selectionIndex == 0)
            view()->setCursorPosition(view()->cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            view()->setSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return toInt(view()->cursorPosition()); }
    void setCursorPosition(int position) override { view()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets out of range are clamped, and the end never falls below the start: 8 to 3
        // becomes 8 to 8 and gives an empty string.
        const qsizetype from = std::clamp<qsizetype>(startOffset, 0, document()->length());
        const qsizetype to = std::clamp<qsizetype>(endOffset, from, document()->length());
        return document()->text(from, to - from);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        int start, end;
        boundsAt(offset, type, &start, &end);
        if (start <= 0 || type == QAccessible::NoBoundary) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        // Units are half-open, so start - 1 lies in the unit before. With lines "ab" and "cd", the
        // second starts at 4 because the break counts two; looking up 3 gives the first line, 0 to
        // 4.
        boundsAt(start - 1, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        int start, end;
        boundsAt(offset, type, &start, &end);
        if (end >= characterCount() || type == QAccessible::NoBoundary) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        // The end is exclusive, so it is already the first offset of the next unit.
        boundsAt(end, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        boundsAt(offset, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QRect characterRect(int offset) const override
    {
        const qsizetype line = document()->lineOfOffset(offset);
        const qsizetype first = view()->firstVisibleLine();
        if (line < first || line > first + view()->visibleLineCount())
            return QRect();
        const QRect a = view()->cursorRect(offset);
        // The right edge is the caret position one offset on, held at the line's end so that it
        // never comes from the next line. At the line's end both positions coincide, and the
        // minimum width of 1 keeps the rectangle from being empty.
        const qsizetype next = std::min<qsizetype>(offset + 1, document()->lineStart(line) +
                                                                   document()->lineLength(line));
        const QRect b = view()->cursorRect(next);
        const QRect r(a.topLeft(), QSize(std::max(1, b.left() - a.left()), a.height()));
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return toInt(view()->offsetAt(local));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        Q_UNUSED(endIndex);
        // Private in TextView, reached through its friend declaration.
        view()->ensureVisible(startIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset;
        *endOffset = std::min(offset + 1, characterCount());
        return QString();
    }
    int characterCount() const override { return toInt(document()->length()); }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override
    {
        view()->setSelection(startOffset, endOffset);
        view()->removeSelectedText();
    }
    void insertText(int offset, const QString &text) override
    {
        // Also drops any selection, which insertText() would otherwise replace.
        view()->setCursorPosition(offset);
        view()->insertText(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        // Selecting and inserting makes one edit, so a single undo brings the old text back.
        view()->setSelection(startOffset, endOffset);
        view()->insertText(text);
    }

private:
    // The cast holds because the constructor takes only a TextView.
    TextView *view() const { return static_cast<TextView *>(widget()); }
    TextDocument *document() const { return view()->document(); }
    static int toInt(qsizetype v)
    {
        // Saturates instead of wrapping: 3000000000 becomes 2147483647, and a negative value 0.
        return int(std::clamp<qsizetype>(v, 0, std::numeric_limits<int>::max()));
    }

    // The bounds of the unit of type around offset, looked for in its line.
    void boundsAt(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
    {
        const TextDocument *doc = document();
        const qsizetype at = std::clamp<qsizetype>(offset, 0, doc->length());
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = characterCount();
            return;
        }
        const qsizetype line = doc->lineOfOffset(at);
        const qsizetype lineStart = doc->lineStart(line);
        const qsizetype length = doc->lineLength(line);
        // A line's unit includes its break, so consecutive lines meet without a gap; the last line
        // has no break and ends with its text.
        const qsizetype lineEnd =
            line + 1 < doc->lineCount() ? doc->lineStart(line + 1) : lineStart + length;
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
            type == QAccessible::SentenceBoundary) {
            *start = toInt(lineStart);
            *end = toInt(lineEnd);
            return;
        }
        // For "ab" starting at 10, offsets 12 and 13 both give 12 to 14. At the end of the
        // document the range is empty.
        if (at >= lineStart + length) {
            // The line break is one unit.
            *start = toInt(lineStart + length);
            *end = toInt(lineEnd);
            return;
        }
        // A window of the line around offset is enough to find a character's
        // or a word's bounds.
        const qsizetype column = at - lineStart;
        // Bounds the cost on very long lines: column 1000 of 5000 reads 744 to 1256, and the
        // offset is then 256 within the window.
        const qsizetype from = std::max<qsizetype>(0, column - 256);
        const qsizetype to = std::min(length, column + 256);
        const QString window = doc->text(lineStart + from, to - from);
        QTextBoundaryFinder finder(type == QAccessible::WordBoundary
                                       ? QTextBoundaryFinder::Word
                                       : QTextBoundaryFinder::Grapheme,
                                   window);
        finder.setPosition(column - from);
        // An offset already on a boundary starts its own unit; stepping back would give the unit
        // before. In "foo bar", column 5 gives 4 to 7 and column 4 gives the same.
        qsizetype a = finder.isAtBoundary() ? column - from : finder.toPreviousBoundary();
        // toPreviousBoundary() moves the finder, so the forward search is set back to the offset.
        finder.setPosition(column - from);
        qsizetype b = finder.toNextBoundary();
        // The finder returns -1 when it finds no boundary; the window's edge then stands in.
        if (a < 0)
            a = 0;
        if (b < 0)
            b = window.size();
        *start = toInt(lineStart + from + a);
        *end = toInt(lineStart + from + b);
    }
};

static QAccessibleInterface *textViewFactory(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    // Matches subclasses of TextView too. Null for any other object lets Qt go on to its other
    // factories.
    if (auto *view = qobject_cast<TextView *>(object))
        return new TextViewAccessible(view);
    return nullptr;
}

void installTextViewAccessibility()
{
    // A static local is initialised once, so repeated calls register the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(textViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace textengine
