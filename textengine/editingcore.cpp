/*
 * Keeps a caret, an anchor, an optional rectangular block and an undo history on top of a
 * TextDocument. Ordinary movement ends in moveCaret, which snaps offsets to whole graphemes, while
 * editing commands end in edit, replace or apply, which change the text through replaceRange and
 * keep the removed pieces as undo steps. The document reports a change back to onDocumentChanged,
 * where m_editing tells the core's own edits from foreign ones; a foreign change clears the
 * history, whose offsets would no longer fit. For its own edits the core holds textChanged and
 * selectionMoved back until finish. Offsets and columns count UTF-16 units, but the corners of a
 * block count display columns, so block code converts with displayColumn and columnAtDisplay.
 */
#include "textengine/editingcore.h"

#include "textengine/linewindow.h"
#include "textengine/textcuts.h"

#include <QElapsedTimer>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace textengine {

namespace {

// Word movement stops where a run of these begins or ends, as in Qt's own
// text boxes.
bool isWordSeparator(QChar c)
{
    // The underscore is not listed, so a name such as foo_bar is crossed as one word. Punctuation
    // outside ASCII is not listed either and moves like letters.
    switch (c.unicode()) {
    case '.':
    case ',':
    case '?':
    case '!':
    case '@':
    case '#':
    case '$':
    case ':':
    case ';':
    case '-':
    case '<':
    case '>':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case '=':
    case '/':
    case '+':
    case '%':
    case '&':
    case '^':
    case '*':
    case '\'':
    case '"':
    case '`':
    case '~':
    case '|':
    case '\\':
        return true;
    default:
        return false;
    }
}

// Word movement and wordAt work on runs of characters of one class, so a change of class is where
// they stop.
enum class CharClass { Space, Separator, Word };

// Word is what remains after the other two: letters, digits, the underscore, and both halves of a
// surrogate pair, which therefore stay in the same run.
CharClass classOf(QChar c)
{
    if (c.isSpace())
        return CharClass::Space;
    return isWordSeparator(c) ? CharClass::Separator : CharClass::Word;
}

} // namespace

// Finds the nearest column at or before the given one where the text may be cut. It looks back in
// windows of 64 units, so a very long line is not read whole. For column 100 the first window
// starts at 36 and tries 100 down to 37; if none will do, the search goes on from 36. A column
// outside the line is clamped to its ends.
qsizetype cutBefore(const TextDocument *document, qsizetype line, qsizetype column)
{
    const qsizetype lineStart = document->lineStart(line);
    const qsizetype length = document->lineLength(line);
    while (column > 0 && column < length) {
        const qsizetype from = std::max<qsizetype>(0, column - 64);
        // The window reaches up to two units past column, so that a cut at column itself is judged
        // with the text on both sides of it in view.
        const QString window =
            document->text(lineStart + from, std::min(length, column + 2) - from);
        for (qsizetype c = column; c > from; --c)
            if (cuts::layoutCutAllowed(window, c - from))
                return c;
        column = from;
    }
    return std::clamp<qsizetype>(column, 0, length);
}

// The counterpart of cutBefore, searching forward. When no cut is found before the line's end,
// column reaches length, the loop stops and the line's end is the answer.
qsizetype cutAfter(const TextDocument *document, qsizetype line, qsizetype column)
{
    const qsizetype lineStart = document->lineStart(line);
    const qsizetype length = document->lineLength(line);
    while (column > 0 && column < length) {
        const qsizetype from = std::max<qsizetype>(0, column - 2);
        const qsizetype to = std::min(length, column + 64);
        // The text starts two units before column and goes two past the last place tried, for the
        // same reason as in cutBefore. Candidates are line columns, so from is subtracted before
        // asking about them.
        const QString window = document->text(lineStart + from, std::min(length, to + 2) - from);
        for (qsizetype c = column; c < to; ++c)
            if (cuts::layoutCutAllowed(window, c - from))
                return c;
        column = to;
    }
    return std::clamp<qsizetype>(column, 0, length);
}

namespace {

// The text of line around column, starting and ending where it may be cut.
QString graphemeWindow(const TextDocument *document, qsizetype line, qsizetype column,
                       qsizetype *start)
{
    // Some 32 units on either side are enough context for the boundary finder and keep its cost
    // independent of the line's length. Both ends are moved outwards to a cut, so the window does
    // not begin or end inside a character. Callers subtract start from their column and add it
    // back to the finder's result.
    const qsizetype from = cutBefore(document, line, std::max<qsizetype>(0, column - 32));
    const qsizetype to = cutAfter(document, line, column + 32);
    *start = from;
    return document->text(document->lineStart(line) + from, to - from);
}

} // namespace

EditingCore::EditingCore(TextDocument *document, QObject *parent)
    : QObject(parent), m_document(document)
{
    // replaceRange reads m_lastChange straight after the document's replace returns, so this slot
    // has to run synchronously. The default connection does that as long as both objects live in
    // one thread.
    connect(document, &TextDocument::changed, this, &EditingCore::onDocumentChanged);
}

EditingCore::~EditingCore() = default;

// Gives milliseconds, from m_clock if one is set. The static timer is shared by all cores and
// starts at the first call, so its values mean something only as differences, which is how joins
// uses them.
qint64 EditingCore::now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// ---------------------------------------------------------------------------
// Caret and selection

QString EditingCore::selectedText() const
{
    // With a block, the anchor and the caret are only two of its corners; the plain range between
    // them would also take in text left and right of the rectangle.
    if (m_block)
        return blockText();
    return m_document->text(selectionStart(), selectionEnd() - selectionStart());
}

qsizetype EditingCore::caretLine() const
{
    return m_document->lineOfOffset(m_position);
}

// Counted in UTF-16 units from the line's start. Block code needs displayColumn on top of this, as
// tabs and marks make the two differ.
qsizetype EditingCore::caretColumn() const
{
    return m_position - m_document->lineStart(caretLine());
}

// Emits nothing: a caller has to remember the old selection first and signal the difference
// itself.
void EditingCore::setCaretAndAnchor(qsizetype anchor, qsizetype position)
{
    m_anchor = validPosition(anchor);
    m_position = validPosition(position);
}

// The common end of setSelection and moveCaret, called after the new offsets are in place. A block
// goes even if the caret did not move, but only a real move clears m_mayJoin, so that typing after
// it becomes an undo step of its own.
void EditingCore::selectionSet(const TextSelection &old)
{
    dropBlock();
    if (old.anchor != m_anchor || old.position != m_position) {
        m_mayJoin = false;
        Q_EMIT selectionMoved(old.anchor, old.position);
    }
}

void EditingCore::setSelection(qsizetype anchor, qsizetype position)
{
    const TextSelection old = selection();
    setCaretAndAnchor(anchor, position);
    // A negative m_wantedX means that no x is remembered; the next vertical move then takes it
    // from the caret.
    m_wantedX = -1;
    selectionSet(old);
}

void EditingCore::setCaret(qsizetype offset, bool keepAnchor)
{
    moveCaret(offset, keepAnchor);
}

void EditingCore::selectAll()
{
    setSelection(0, m_document->length());
}

// keepAnchor extends the selection instead of collapsing it. keepColumn is for vertical moves: it
// leaves m_wantedX alone, so that a caret passing through a short line comes back to its old x on
// a longer one.
void EditingCore::moveCaret(qsizetype position, bool keepAnchor, bool keepColumn)
{
    const TextSelection old = selection();
    m_position = validPosition(position);
    if (!keepAnchor)
        m_anchor = m_position;
    if (!keepColumn)
        m_wantedX = -1;
    selectionSet(old);
}

// Without a geometry the column number itself serves as x. offsetInLine must read it back the same
// way, or vertical moves would drift.
qreal EditingCore::xOf(qsizetype offset)
{
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype column = offset - m_document->lineStart(line);
    return m_geometry ? m_geometry->xOfColumn(line, column) : qreal(column);
}

// The fallback clamps to the line's length, so a remembered x beyond a short line lands at that
// line's end.
qsizetype EditingCore::offsetInLine(qsizetype line, qreal x)
{
    const qsizetype column =
        m_geometry ? m_geometry->columnAt(line, x)
                   : std::clamp<qsizetype>(qRound64(x), 0, m_document->lineLength(line));
    return m_document->lineStart(line) + column;
}

// Moves by rows where the geometry can, and by document lines otherwise. An answer of 0 or more
// from offsetRowsAway is the new offset, and -1 ends the move here; any other negative answer
// falls through to the document lines below.
void EditingCore::moveLines(qsizetype lines, bool select)
{
    if (m_geometry) {
        const qreal x = m_wantedX < 0 ? xOf(m_position) : m_wantedX;
        const qsizetype target = m_geometry->offsetRowsAway(m_position, lines, x);
        if (target >= 0) {
            m_wantedX = x;
            moveCaret(target, select, true);
            return;
        }
        if (target == -1) {
            // There is no row to go to, so a selection is extended to the very start or end of the
            // text, while a plain caret stays put.
            if (select)
                moveCaret(lines < 0 ? 0 : m_document->length(), true);
            return;
        }
    }
    const qsizetype line = caretLine();
    const qsizetype target = std::clamp<qsizetype>(line + lines, 0, m_document->lineCount() - 1);
    if (target == line) {
        if (select)
            moveCaret(lines < 0 ? 0 : m_document->length(), true);
        return;
    }
    // The x has to be taken before the caret moves, and only by the first of a run of vertical
    // moves; the later ones reuse it.
    if (m_wantedX < 0)
        m_wantedX = xOf(m_position);
    moveCaret(offsetInLine(target, m_wantedX), select, true);
}

void EditingCore::move(CaretMove move, bool select)
{
    const qsizetype line = caretLine();
    switch (move) {
    case CaretMove::NextChar:
        // With a selection and no extending, the key only collapses the selection to the end it
        // points at; the caret does not go one character further.
        if (!select && hasSelection())
            moveCaret(selectionEnd(), false);
        else
            moveCaret(nextPosition(m_position), select);
        break;
    case CaretMove::PreviousChar:
        if (!select && hasSelection())
            moveCaret(selectionStart(), false);
        else
            moveCaret(previousPosition(m_position), select);
        break;
    case CaretMove::NextWord:
        moveCaret(nextWordPosition(m_position), select);
        break;
    case CaretMove::PreviousWord:
        moveCaret(previousWordPosition(m_position), select);
        break;
    case CaretMove::LineStart:
        moveCaret(m_document->lineStart(line), select);
        break;
    case CaretMove::LineEnd:
        moveCaret(lineEnd(line), select);
        break;
    case CaretMove::DocumentStart:
        moveCaret(0, select);
        break;
    case CaretMove::DocumentEnd:
        moveCaret(m_document->length(), select);
        break;
    case CaretMove::LineDown:
        moveLines(1, select);
        break;
    case CaretMove::LineUp:
        moveLines(-1, select);
        break;
    case CaretMove::PageDown:
    case CaretMove::PageUp: {
        const qsizetype page = m_geometry ? std::max<qsizetype>(1, m_geometry->pageLines()) : 20;
        const qsizetype direction = move == CaretMove::PageDown ? 1 : -1;
        // Asking for a move of zero rows is a probe: if the answer is -2, pages are counted in
        // document lines further down instead of in rows.
        if (m_geometry && m_geometry->offsetRowsAway(m_position, 0, 0) != -2) {
            if (m_wantedX < 0)
                m_wantedX = xOf(m_position);
            const qsizetype target =
                m_geometry->offsetRowsAway(m_position, direction * page, m_wantedX);
            // A negative target leaves the caret where it is, but the x remembered above stays for
            // the next vertical move.
            if (target >= 0)
                moveCaret(target, select, true);
            break;
        }
        // A page that would pass the first or last line stops on it. If the caret is there
        // already, nothing moves, even when selecting.
        const qsizetype target =
            std::clamp<qsizetype>(line + direction * page, 0, m_document->lineCount() - 1);
        if (m_wantedX < 0)
            m_wantedX = xOf(m_position);
        if (target != line)
            moveCaret(offsetInLine(target, m_wantedX), select, true);
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// Places in the text

qsizetype EditingCore::lineEnd(qsizetype line) const
{
    // This is the place before the line's break, since lineLength does not count the break.
    return m_document->lineStart(line) + m_document->lineLength(line);
}

// Turns any number into an offset where the caret may stand: inside the text, not within a line
// break and not within a grapheme. It rounds backwards. In "A\r\n", offset 2 lies between the two
// break characters and becomes 1. Offsets stored in m_anchor and m_position come through here,
// apart from the plain 0 for a new text.
qsizetype EditingCore::validPosition(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_document->length());
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype lineStart = m_document->lineStart(line);
    const qsizetype length = m_document->lineLength(line);
    const qsizetype column = offset - lineStart;
    if (column >= length)
        return lineStart + length; // the line's end, never inside its break
    if (column == 0)
        return offset;
    qsizetype start;
    const QString window = graphemeWindow(m_document, line, column, &start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    // The finder counts from the window's start, not the line's, hence the subtraction here and
    // the addition of start to the result.
    finder.setPosition(column - start);
    if (finder.isAtBoundary())
        return offset;
    // The offset is inside a grapheme, so it falls back to where that grapheme begins. The finder
    // answers -1 if it finds no boundary, and the window's start is used then.
    const qsizetype previous = finder.toPreviousBoundary();
    return lineStart + start + std::max<qsizetype>(0, previous);
}

// From a line's end the next position is the start of the following line, so the whole break is
// crossed in one step. At the end of the last line the offset comes back unchanged, which callers
// see as an empty range.
qsizetype EditingCore::nextPosition(qsizetype offset) const
{
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype lineStart = m_document->lineStart(line);
    const qsizetype length = m_document->lineLength(line);
    const qsizetype column = offset - lineStart;
    if (column >= length)
        return line + 1 < m_document->lineCount() ? m_document->lineStart(line + 1) : offset;
    qsizetype start;
    const QString window = graphemeWindow(m_document, line, column, &start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(column - start);
    const qsizetype next = finder.toNextBoundary();
    // A negative answer means the finder has no further boundary, and the line's end is taken.
    return lineStart + (next < 0 ? length : start + next);
}

// Mirrors nextPosition: from column 0 it goes to the end of the line above, in front of its break,
// and at the start of the text it stays at 0.
qsizetype EditingCore::previousPosition(qsizetype offset) const
{
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype lineStart = m_document->lineStart(line);
    const qsizetype column = offset - lineStart;
    if (column <= 0)
        return line > 0 ? lineEnd(line - 1) : 0;
    qsizetype start;
    const QString window = graphemeWindow(m_document, line, column, &start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(column - start);
    const qsizetype previous = finder.toPreviousBoundary();
    return lineStart + (previous < 0 ? 0 : start + previous);
}

// Crosses the run under the caret and then the spaces after it. In "foo, bar" the stops from 0 are
// 3, after the word, and 5, after the comma and its space. From a line's end it goes to the next
// line's start and no further.
qsizetype EditingCore::nextWordPosition(qsizetype offset) const
{
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype lineStart = m_document->lineStart(line);
    LineWindow chars(m_document, line);
    qsizetype column = offset - lineStart;
    if (column >= chars.length())
        return line + 1 < m_document->lineCount() ? m_document->lineStart(line + 1) : offset;
    const qsizetype length = chars.length();
    if (classOf(chars.at(column)) == CharClass::Separator) {
        while (column < length && classOf(chars.at(column)) == CharClass::Separator)
            ++column;
    } else {
        // On a space this loop does not run at all, and only the spaces are crossed.
        while (column < length && classOf(chars.at(column)) == CharClass::Word)
            ++column;
    }
    while (column < length && classOf(chars.at(column)) == CharClass::Space)
        ++column;
    return validPosition(lineStart + column);
}

// Works the other way round from nextWordPosition: first the spaces before the caret, then one run
// of separators or word characters, so it stops where a run begins. In "foo, bar" the stops from 8
// are 5, 3 and 0.
qsizetype EditingCore::previousWordPosition(qsizetype offset) const
{
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype lineStart = m_document->lineStart(line);
    LineWindow chars(m_document, line);
    qsizetype column = offset - lineStart;
    if (column <= 0)
        return line > 0 ? lineEnd(line - 1) : 0;
    while (column > 0 && classOf(chars.at(column - 1)) == CharClass::Space)
        --column;
    if (column > 0 && classOf(chars.at(column - 1)) == CharClass::Separator) {
        while (column > 0 && classOf(chars.at(column - 1)) == CharClass::Separator)
            --column;
    } else {
        while (column > 0 && classOf(chars.at(column - 1)) == CharClass::Word)
            --column;
    }
    return validPosition(lineStart + column);
}

// Gives the run of one class around the offset, as a half-open range from start to end. A run of
// spaces or separators counts just as a word does, and the range never leaves the line. An empty
// line gives an empty range at its start.
void EditingCore::wordAt(qsizetype offset, qsizetype &start, qsizetype &end) const
{
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype lineStart = m_document->lineStart(line);
    LineWindow chars(m_document, line);
    const qsizetype length = chars.length();
    qsizetype column = offset - lineStart;
    if (length == 0) {
        start = end = lineStart;
        return;
    }
    // At the line's end there is no character under the offset, so the last one of the line
    // decides the class.
    column = std::min(column, length - 1);
    const CharClass kind = classOf(chars.at(column));
    qsizetype a = column;
    qsizetype b = column + 1;
    while (a > 0 && classOf(chars.at(a - 1)) == kind)
        --a;
    while (b < length && classOf(chars.at(b)) == kind)
        ++b;
    start = validPosition(lineStart + a);
    end = lineStart + b;
    if (end < lineStart + length)
        end = validPosition(end);
}

// ---------------------------------------------------------------------------
// Block selection

void EditingCore::setTabWidth(int columns)
{
    // widthOf and columnAtDisplay divide by this value, so it must not become 0.
    m_tabWidth = std::max(1, columns);
}

// The starting column matters because a tab reaches to the next tab stop: with a tab width of 4, a
// tab at column 2 is 2 wide and one at column 4 is 4 wide. Low surrogates and marks add nothing,
// so a pair or a letter with its accents counts as one column.
qsizetype EditingCore::widthOf(QStringView text, qsizetype fromColumn) const
{
    qsizetype column = fromColumn;
    for (const QChar c : text) {
        if (c == u'\t')
            column += m_tabWidth - column % m_tabWidth;
        else if (!c.isLowSurrogate() && !QChar::isMark(c.unicode()))
            ++column;
    }
    return column - fromColumn;
}

// Reads the line from its start up to column, because the width of a tab depends on all that
// stands before it.
qsizetype EditingCore::displayColumn(qsizetype line, qsizetype column) const
{
    return widthOf(m_document->text(m_document->lineStart(line), column), 0);
}

// The inverse of displayColumn, rounding up: it gives the first character that starts at or after
// the display column. With a tab width of 4, "a\tb" at display column 2 gives column 2, behind the
// tab, which really stands at 4. A line that is too short gives its length, so callers who need
// the exact column must measure again.
qsizetype EditingCore::columnAtDisplay(qsizetype line, qsizetype displayColumn) const
{
    // Read in pieces: the column is near the line's start however long it is.
    const qsizetype start = m_document->lineStart(line);
    const qsizetype length = m_document->lineLength(line);
    qsizetype at = 0;
    for (qsizetype from = 0; from < length;) {
        // Mostly one unit fills one column, so this piece usually suffices; the 64 extra units
        // leave room for marks and low surrogates, which fill none.
        const QString text =
            m_document->text(start + from, std::min(length - from, displayColumn - at + 64));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Skipped before the comparison, so the returned column is never between a letter and
            // its marks or within a surrogate pair.
            if (c.isLowSurrogate() || QChar::isMark(c.unicode()))
                continue;
            if (at >= displayColumn)
                return from + i;
            at += c == u'\t' ? m_tabWidth - at % m_tabWidth : 1;
        }
        from += text.size();
    }
    return length;
}

// The anchor and the caret stay where the corners were and become an ordinary selection. The
// signal is sent only if there was a block.
void EditingCore::dropBlock()
{
    if (!m_block)
        return;
    m_block.reset();
    Q_EMIT blockChanged();
}

// Lines are clamped to the text, but columns only to 0 from below, since a block may reach past
// the ends of its lines. The caret and the anchor are then put at the nearest real places, while
// the block keeps the columns asked for. This is why the move methods can pass lines outside the
// text.
void EditingCore::placeBlock(const BlockSelection &block)
{
    const TextSelection old = selection();
    m_block.reset();
    const qsizetype lastLine = m_document->lineCount() - 1;
    BlockSelection b = block;
    b.anchorLine = std::clamp<qsizetype>(b.anchorLine, 0, lastLine);
    b.caretLine = std::clamp<qsizetype>(b.caretLine, 0, lastLine);
    b.anchorColumn = std::max<qsizetype>(0, b.anchorColumn);
    b.caretColumn = std::max<qsizetype>(0, b.caretColumn);
    setCaretAndAnchor(
        m_document->lineStart(b.anchorLine) + columnAtDisplay(b.anchorLine, b.anchorColumn),
        m_document->lineStart(b.caretLine) + columnAtDisplay(b.caretLine, b.caretColumn));
    // A point is only a caret.
    if (b.anchorLine != b.caretLine || b.anchorColumn != b.caretColumn)
        m_block = b;
    // selectionSet cannot be used from here on, as it would drop the block just placed; its other
    // work is repeated instead.
    m_wantedX = -1;
    if (old.anchor != m_anchor || old.position != m_position) {
        m_mayJoin = false;
        Q_EMIT selectionMoved(old.anchor, old.position);
    }
    Q_EMIT blockChanged();
}

void EditingCore::setBlock(const BlockSelection &block)
{
    if (m_blockMode)
        placeBlock(block);
}

// An existing selection turns into a block with its two ends as corners, measured in display
// columns. With nothing selected no block is made yet; one comes with the first movement or
// setBlock.
void EditingCore::setBlockMode(bool on)
{
    if (on == m_blockMode)
        return;
    m_blockMode = on;
    if (on && hasSelection()) {
        const qsizetype anchorLine = m_document->lineOfOffset(m_anchor);
        const qsizetype line = caretLine();
        placeBlock({anchorLine,
                    displayColumn(anchorLine, m_anchor - m_document->lineStart(anchorLine)), line,
                    displayColumn(line, caretColumn())});
    } else {
        // The anchor and the caret already stand where the corners do.
        dropBlock();
    }
}

void EditingCore::moveBlockCaret(CaretMove move)
{
    if (!m_blockMode)
        return;
    BlockSelection b = block();
    if (!m_block) {
        // From the ordinary selection there may be (a double click's word).
        b.anchorLine = m_document->lineOfOffset(m_anchor);
        b.anchorColumn =
            displayColumn(b.anchorLine, m_anchor - m_document->lineStart(b.anchorLine));
        b.caretLine = caretLine();
        b.caretColumn = displayColumn(b.caretLine, caretColumn());
    }
    // Without a geometry a page is 20 lines, the same as in move.
    const qsizetype page = m_geometry ? std::max<qsizetype>(1, m_geometry->pageLines()) : 20;
    switch (move) {
    // Words differ from line to line, so in a block the word moves step a single column, like the
    // character moves. The column may go beyond the line's text.
    case CaretMove::NextChar:
    case CaretMove::NextWord:
        ++b.caretColumn;
        break;
    case CaretMove::PreviousChar:
    case CaretMove::PreviousWord:
        b.caretColumn = std::max<qsizetype>(0, b.caretColumn - 1);
        break;
    case CaretMove::LineDown:
        // This and the moves below may step outside the text for a moment; placeBlock brings the
        // line back into range.
        ++b.caretLine;
        break;
    case CaretMove::LineUp:
        --b.caretLine;
        break;
    case CaretMove::PageDown:
        b.caretLine += page;
        break;
    case CaretMove::PageUp:
        b.caretLine -= page;
        break;
    case CaretMove::LineStart:
        b.caretColumn = 0;
        break;
    case CaretMove::LineEnd:
        // Goes by the caret's line alone; other lines of the block may be longer or shorter.
        b.caretColumn = displayColumn(b.caretLine, m_document->lineLength(b.caretLine));
        break;
    case CaretMove::DocumentStart:
        b.caretLine = 0;
        break;
    case CaretMove::DocumentEnd:
        b.caretLine = m_document->lineCount() - 1;
        break;
    }
    placeBlock(b);
}

// Needs m_block to be set. A line that ends before the block's left side gives an empty string but
// still has its place in the result, so the number of lines equals the block's height; nothing is
// padded with spaces.
QString EditingCore::blockText() const
{
    const BlockSelection &b = *m_block;
    QStringList lines;
    for (qsizetype line = b.top(); line <= b.bottom(); ++line) {
        const qsizetype from = columnAtDisplay(line, b.left());
        const qsizetype to = columnAtDisplay(line, b.right());
        lines.append(m_document->text(m_document->lineStart(line) + from, to - from));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Puts a text on each line of the block: a single line is repeated on all of them, several go one
// to a line, and lines left over are emptied. The block is taken by value because callers pass
// *m_block, which apply drops on its way.
void EditingCore::replaceBlock(BlockSelection b, const QStringList &lines, EditKind kind)
{
    // More lines of text than the block has go on down the lines below, and
    // on new lines after the last one.
    const qsizetype wanted = std::max(b.bottom(), b.top() + lines.size() - 1);
    const qsizetype bottom = std::min(m_document->lineCount() - 1, wanted);
    TextEdit edit;
    qsizetype caretAfter = 0;
    for (qsizetype line = b.top(); line <= bottom; ++line) {
        const QString &text = lines.size() == 1               ? lines.first()
                              : line - b.top() < lines.size() ? lines.at(line - b.top())
                                                              : QString();
        const qsizetype from = columnAtDisplay(line, b.left());
        // Lines below the block only receive text; nothing is removed from them.
        const qsizetype to = line <= b.bottom() ? columnAtDisplay(line, b.right()) : from;
        const qsizetype width = displayColumn(line, from);
        QString inserted = text;
        // A line that ends before the block's left side is filled up with spaces first: for left 6
        // and a width of 4, two are added. With no text to insert the line stays as it is, which
        // avoids trailing spaces.
        if (!text.isEmpty() && width < b.left())
            inserted.prepend(QString(b.left() - width, u' '));
        const qsizetype start = m_document->lineStart(line);
        // The column after the edit follows the first line's text, measured from the left side so
        // that tabs in it come out right.
        if (line == b.top())
            caretAfter = b.left() + widthOf(text, b.left());
        if (to > from || !inserted.isEmpty())
            edit.replacements.push_back({start + from, to - from, inserted});
    }
    if (wanted > bottom) {
        QString added;
        for (qsizetype row = bottom + 1 - b.top(); row < lines.size(); ++row) {
            added += QStringLiteral("\r\n");
            if (!lines.at(row).isEmpty())
                added += QString(b.left(), u' ') + lines.at(row);
        }
        const qsizetype end = m_document->length();
        // An insertion already at the end of the text takes the new lines behind its own, so that
        // two replacements do not share that offset.
        if (!edit.replacements.empty() && edit.replacements.back().offset == end)
            edit.replacements.back().text += added;
        else
            edit.replacements.push_back({end, 0, added});
    }
    b.anchorLine = b.top();
    b.caretLine = wanted;
    // The result is a bare column of no width behind the inserted text, so typing goes on in all
    // its lines.
    b.anchorColumn = b.caretColumn = caretAfter;
    if (!edit.isEmpty()) {
        // apply needs some selection to set and to record; placeBlock below then moves the caret
        // to the new column.
        edit.selectionAfter = selection();
        apply(edit, kind);
    }
    placeBlock(b);
}

// Handles a block of no width, where left equals right. The edits go into one TextEdit, so a
// single undo brings back the characters of all lines.
void EditingCore::deleteInColumn(bool backward)
{
    BlockSelection b = *m_block;
    const qsizetype column = b.left();
    if (backward && column == 0)
        return;
    TextEdit edit;
    for (qsizetype line = b.top(); line <= b.bottom(); ++line) {
        // A line that ends before the column has nothing there to delete.
        if (displayColumn(line, m_document->lineLength(line)) < column + (backward ? 0 : 1))
            continue;
        qsizetype at = columnAtDisplay(line, column);
        const qsizetype start = m_document->lineStart(line);
        if (backward) {
            if (at == 0)
                continue;
            // Goes back a whole grapheme. It cannot leave the line, since at is greater than 0
            // here.
            at = previousPosition(start + at) - start;
            edit.replacements.push_back(
                {start + at, columnAtDisplay(line, column) - at, QString()});
        } else {
            // At a line's end nextPosition would step over the break; the limit keeps the break,
            // so lines of the block are never joined.
            const qsizetype end = std::min(nextPosition(start + at), lineEnd(line));
            if (end > start + at)
                edit.replacements.push_back({start + at, end - start - at, QString()});
        }
    }
    if (backward)
        b.anchorColumn = b.caretColumn = column - 1;
    if (!edit.isEmpty()) {
        edit.selectionAfter = selection();
        apply(edit, backward ? EditKind::DeleteBackward : EditKind::DeleteForward);
    }
    placeBlock(b);
}

// ---------------------------------------------------------------------------
// Edits

void EditingCore::type(QStringView text)
{
    insert(text, EditKind::Typing);
}

// Neither kind is one that joins accepts, so a line break is an undo step of its own and ends the
// typing before it.
void EditingCore::breakLine()
{
    insert(u"\r\n", hasSelection() ? EditKind::Command : EditKind::LineBreak);
}

// Returns true when a selection or block has dealt with the key, even if no text went, as with a
// bare column at 0. The caller must then not delete a character as well.
bool EditingCore::deleteSelected(bool backward)
{
    if (m_block) {
        // A bare column deletes one character on each of its lines.
        if (m_block->left() == m_block->right())
            deleteInColumn(backward);
        else
            removeSelection();
        return true;
    }
    if (!hasSelection())
        return false;
    removeSelection();
    return true;
}

void EditingCore::deleteBackward()
{
    if (deleteSelected(true))
        return;
    if (m_position == 0)
        return;
    // One character back: a mark alone, a pair whole, a break whole.
    qsizetype from = m_position - 1;
    const QChar c = m_document->charAt(from);
    // A break is two units, so a '\n' takes the unit before it along. The pair check looks at both
    // halves, so a lone low surrogate is deleted by itself. A letter followed by a combining
    // accent loses just the accent, unlike in deleteForward.
    if (c == u'\n' ||
        (c.isLowSurrogate() && from > 0 && m_document->charAt(from - 1).isHighSurrogate()))
        --from;
    edit(from, m_position, QStringView(),
         c == u'\n' ? EditKind::Command : EditKind::DeleteBackward);
}

void EditingCore::deleteForward()
{
    if (deleteSelected(false))
        return;
    // The whole letter with its marks.
    const qsizetype end = nextPosition(m_position);
    // The next position lies past the line's end only if the caret stood there, so the break is
    // what goes. As a Command it does not join the single characters deleted before it.
    const bool breakToo = end > lineEnd(caretLine());
    edit(m_position, end, QStringView(), breakToo ? EditKind::Command : EditKind::DeleteForward);
}

// The Command kind never joins, so undo brings back one word at a time.
void EditingCore::deleteWordBackward()
{
    if (hasSelection())
        removeSelection();
    else
        edit(previousWordPosition(m_position), m_position, QStringView(), EditKind::Command);
}

void EditingCore::deleteWordForward()
{
    if (hasSelection())
        removeSelection();
    else
        edit(m_position, nextWordPosition(m_position), QStringView(), EditKind::Command);
}

// At the line's end the range is empty and edit does nothing; the break is not taken.
void EditingCore::deleteToLineEnd()
{
    if (hasSelection())
        removeSelection();
    else
        edit(m_position, lineEnd(caretLine()), QStringView(), EditKind::Command);
}

void EditingCore::removeSelection()
{
    // One empty string is repeated on each line of the block, which cuts out the rectangle and
    // leaves the line breaks standing.
    if (m_block)
        replaceBlock(*m_block, {QString()}, EditKind::Command);
    else if (hasSelection())
        edit(selectionStart(), selectionEnd(), QStringView(), EditKind::Command);
}

void EditingCore::insert(QStringView text, EditKind kind)
{
    if (m_blockMode && (kind == EditKind::Typing || kind == EditKind::Paste)) {
        QString all = text.toString();
        // The order matters: a pair must become one '\n' before single '\r' characters are
        // replaced, or it would count as two breaks.
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QStringList lines = all.split(u'\n');
        // Text copied as whole lines ends in a break, which would otherwise add an empty line to
        // the block.
        if (lines.size() > 1 && lines.last().isEmpty())
            lines.removeLast();
        // Typed text of several lines is not spread over the block; it drops the block below and
        // replaces the ordinary range.
        if (m_block && (kind == EditKind::Paste || lines.size() == 1))
            return replaceBlock(*m_block, lines, kind);
        // Lines pasted at a caret go in as a block, each at the caret's column.
        if (!m_block && !hasSelection() && kind == EditKind::Paste && lines.size() > 1) {
            const qsizetype line = caretLine();
            const qsizetype column = displayColumn(line, caretColumn());
            return replaceBlock({line, column, line, column}, lines, kind);
        }
        dropBlock();
    }
    edit(selectionStart(), selectionEnd(), text, kind);
}

// Orders the two ends, clamps them to the text and keeps breaks whole. In "ab\r\ncd" a range from
// 3 to 5 starts inside the break and becomes 2 to 5, while 0 to 3 becomes 0 to 4.
void EditingCore::normalize(qsizetype &from, qsizetype &to) const
{
    const qsizetype length = m_document->length();
    const qsizetype low = std::clamp<qsizetype>(std::min(from, to), 0, length);
    to = std::clamp<qsizetype>(std::max(from, to), low, length);
    from = low;
    // A range never ends half way through a break: its start moves before
    // the break, its end after it; an empty range stays a place.
    if (from > lineEnd(m_document->lineOfOffset(from)))
        from = lineEnd(m_document->lineOfOffset(from));
    // The test is against low, the start before it was moved, as that tells whether the range was
    // empty. Without this branch an empty range inside a break would grow to cover the break.
    if (to == low) {
        to = from;
        return;
    }
    const qsizetype endLine = m_document->lineOfOffset(to);
    if (to > lineEnd(endLine))
        to = std::min(length, lineEnd(endLine) + 2);
}

// Callers must have set m_editing and normalized the range; otherwise onDocumentChanged would
// treat the change as foreign and clear the history. The removed pieces are fetched before the
// replacement. The inserted length is taken from the document's report in m_lastChange, not from
// the text passed in.
EditingCore::Step EditingCore::replaceRange(qsizetype from, qsizetype to, QStringView text)
{
    Step step{from, m_document->pieces(from, to - from), 0, TextPieces()};
    m_lastChange = TextChange();
    m_document->replace(from, to - from, text);
    step.insertedLength = m_lastChange.insertedLength;
    return step;
}

// Decides whether an edit continues the last undo step. It must be asked before the text changes,
// as it compares offsets of the old text. The group needs the same kind, a single step and a
// recent time; edit renews the time on joining, so a steady run may last longer than joinInterval.
bool EditingCore::joins(EditKind kind, qsizetype from, qsizetype to, qint64 time) const
{
    if (!m_mayJoin || m_done.empty())
        return false;
    const Group &group = m_done.back();
    if (group.kind != kind || group.steps.size() != 1 || time - group.time >= joinInterval)
        return false;
    const Step &last = group.steps.back();
    switch (kind) {
    case EditKind::Typing:
        // The new text must start where the last ended: after one unit typed at 5, the next must
        // go in at 6. Typing over a selection starts a new step, which later typing may still
        // join.
        return from == to && from == last.offset + last.insertedLength;
    case EditKind::DeleteBackward:
        // Deleting backwards, the next range ends where the last one began; deleting forwards, as
        // below, the offset stays the same.
        return to == last.offset && last.insertedLength == 0;
    case EditKind::DeleteForward:
        return from == last.offset && last.insertedLength == 0;
    default:
        return false;
    }
}

void EditingCore::edit(qsizetype from, qsizetype to, QStringView text, EditKind kind)
{
    if (m_readOnly)
        return;
    dropBlock();
    normalize(from, to);
    if (from == to && text.isEmpty())
        return;
    const TextSelection old = selection();
    const qint64 time = now();
    const bool join = joins(kind, from, to, time);
    m_editing = true;
    Step step = replaceRange(from, to, text);
    m_editing = false;
    // Overrides the place to which onDocumentChanged carried the caret: after an edit it stands
    // behind the inserted text with nothing selected.
    m_anchor = m_position = validPosition(from + step.insertedLength);
    m_wantedX = -1;
    // No steps to redo can be left here: undo and redo clear m_mayJoin, and record, which sets it,
    // empties m_undone first. The joined branch can therefore leave m_undone alone.
    if (join) {
        Group &group = m_done.back();
        Step &last = group.steps.back();
        // Only removed text is added, since inserted text is not held by a step until it is
        // undone.
        m_historyCharacters += step.removed.length();
        if (kind == EditKind::Typing) {
            last.insertedLength += step.insertedLength;
        } else if (kind == EditKind::DeleteBackward) {
            // The merged step must look like one deletion: it starts at the lower offset, and the
            // piece just removed stood before those already kept.
            last.offset = from;
            last.removed.prepend(step.removed);
        } else {
            last.removed.append(step.removed);
        }
        group.after = selection();
        group.time = time;
        // The text is no longer the one the old number stood for, so a clean mark on that number
        // must not match any more.
        group.state = ++m_lastState;
        m_mayJoin = true;
    } else {
        Group group;
        group.steps.push_back(std::move(step));
        group.before = old;
        group.after = selection();
        group.kind = kind;
        group.time = time;
        record(std::move(group));
    }
    finish(old);
}

// Differs from edit in where the caret ends up: it stays with the text around it instead of going
// behind the new text. The change is always recorded as a group of its own.
void EditingCore::replace(qsizetype from, qsizetype to, QStringView text)
{
    if (m_readOnly)
        return;
    dropBlock();
    normalize(from, to);
    if (from == to && text.isEmpty())
        return;
    const TextSelection old = selection();
    m_editing = true;
    Step step = replaceRange(from, to, text);
    m_editing = false;
    // The document's change has carried the caret and the anchor along.
    m_wantedX = -1;
    Group group;
    group.steps.push_back(std::move(step));
    group.before = old;
    group.after = selection();
    group.time = now();
    record(std::move(group));
    finish(old);
}

// Makes many replacements one undo step. They must be sorted by offset, must not overlap, and
// count their offsets in the text before the edit. selectionAfter is read as offsets in the text
// after it.
void EditingCore::apply(const TextEdit &edit, EditKind kind)
{
    if (m_readOnly)
        return;
    dropBlock();
    if (edit.isEmpty())
        return;
    const TextSelection old = selection();
    Group group;
    group.before = old;
    group.kind = kind;
    group.time = now();
    m_editing = true;
    const TextReplacement &first = edit.replacements.front(), &last = edit.replacements.back();
    const qsizetype span = last.offset + last.length - first.offset;
    const qsizetype count = qsizetype(edit.replacements.size());
    if (count >= joinedReplacements && span <= count * joinedSpanPerReplacement) {
        // Many replacements close together (every line indented, say): one
        // change of the range they span costs a copy of it, where a change
        // each costs the document and its watchers a million updates.
        const QString old = m_document->text(first.offset, span);
        QString text;
        text.reserve(span + count);
        qsizetype at = 0;
        for (const TextReplacement &r : edit.replacements) {
            // Copies the untouched text between two replacements. For {10, 2, "X"} and {15, 1, ""}
            // the span is 6: "X" is added, then the 3 units from 2 to 5, and at ends at 6, so
            // nothing remains to copy after the loop.
            text += QStringView(old).mid(at, r.offset - first.offset - at);
            text += r.text;
            at = r.offset + r.length - first.offset;
        }
        qsizetype from = first.offset, to = first.offset + span;
        normalize(from, to);
        group.steps.push_back(replaceRange(from, to, text));
    } else {
        // The last first: the offsets of those before it stay those of the
        // text before the edit.
        for (auto it = edit.replacements.rbegin(); it != edit.replacements.rend(); ++it) {
            qsizetype from = it->offset;
            qsizetype to = it->offset + it->length;
            normalize(from, to);
            if (from == to && it->text.isEmpty())
                continue;
            group.steps.push_back(replaceRange(from, to, it->text));
        }
    }
    m_editing = false;
    if (group.steps.empty())
        return;
    setCaretAndAnchor(edit.selectionAfter.anchor, edit.selectionAfter.position);
    m_wantedX = -1;
    group.after = selection();
    record(std::move(group));
    finish(old);
}

// Measures the text held by the steps. Removed text is there from the start, inserted text only
// while the step waits to be redone.
qsizetype EditingCore::Group::characters() const
{
    qsizetype n = 0;
    for (const Step &s : steps)
        n += s.removed.length() + s.inserted.length();
    return n;
}

void EditingCore::record(Group group)
{
    // A new edit makes the undone steps useless, as their offsets belong to a text that will not
    // come back.
    for (const Group &g : m_undone)
        m_historyCharacters -= g.characters();
    m_undone.clear();
    if (group.kind == EditKind::Insertion && m_depth == 1) {
        // With one step of undo the program's insertions cannot be undone.
        clearHistory();
        // This has to follow clearHistory, which carries a clean mark over to its new state,
        // although the text has just changed.
        forgetClean();
        return;
    }
    m_historyCharacters += group.characters();
    group.state = ++m_lastState;
    m_done.push_back(std::move(group));
    trimHistory();
    m_mayJoin = true;
}

// Drops the oldest steps until both limits hold. The newest step survives the character limit
// however large it is, so the last edit can still be undone.
void EditingCore::trimHistory()
{
    const auto tooDeep = [this] { return qsizetype(m_done.size() + m_undone.size()) > m_depth; };
    while (!m_done.empty() &&
           (tooDeep() || (m_historyCharacters > m_characterLimit && m_done.size() > 1))) {
        m_historyCharacters -= m_done.front().characters();
        // Undoing all that remains now leads to the text after the dropped group, so its state
        // becomes the base. With states 5, 6 and 7 and a depth of 2, group 5 goes and the base is
        // 5.
        m_baseState = m_done.front().state;
        m_done.pop_front();
    }
    // A history made shallower keeps the steps to redo nearest at hand.
    while (tooDeep() && !m_undone.empty()) {
        // Undo appends to m_undone and redo takes from its end, so the front is the step furthest
        // from being redone.
        m_historyCharacters -= m_undone.front().characters();
        m_undone.erase(m_undone.begin());
    }
}

void EditingCore::finish(const TextSelection &old)
{
    // Signalled once the core is in order again, so that a slot may edit on.
    if (m_textChangedPending) {
        // Cleared before the signal, because a slot may edit again and set it anew.
        m_textChangedPending = false;
        Q_EMIT textChanged();
    }
    if (old.anchor != m_anchor || old.position != m_position)
        Q_EMIT selectionMoved(old.anchor, old.position);
}

// ---------------------------------------------------------------------------
// History

void EditingCore::applyGroup(Group &group, bool forward)
{
    // Runs a group in either direction. Offsets of a step are those of the text at its turn, so
    // redo goes through the steps in order and undo in reverse.
    dropBlock();
    const TextSelection old = selection();
    // The size is taken out and added again because it changes on the way: undo fills inserted and
    // redo empties it.
    m_historyCharacters -= group.characters();
    m_editing = true;
    if (forward) {
        for (Step &s : group.steps) {
            m_document->replace(s.offset, s.removed.length(), s.inserted);
            s.inserted = TextPieces();
        }
    } else {
        for (auto it = group.steps.rbegin(); it != group.steps.rend(); ++it) {
            // The inserted text is fetched from the document only now, just before it goes; until
            // then the document itself held it.
            it->inserted = m_document->pieces(it->offset, it->insertedLength);
            m_document->replace(it->offset, it->insertedLength, it->removed);
        }
    }
    m_editing = false;
    m_historyCharacters += group.characters();
    const TextSelection to = forward ? group.after : group.before;
    setCaretAndAnchor(to.anchor, to.position);
    m_wantedX = -1;
    m_mayJoin = false;
    // The group must not be used after this call: a slot may edit, and record then empties
    // m_undone, where the group may live.
    finish(old);
}

void EditingCore::undo()
{
    moveThroughHistory(m_done, m_undone, false);
}

void EditingCore::redo()
{
    moveThroughHistory(m_undone, m_done, true);
}

// The group changes sides before it is applied, so that slots called from finish find both lists
// in order and can undo or redo further.
void EditingCore::moveThroughHistory(std::deque<Group> &from, std::deque<Group> &to, bool forward)
{
    if (m_readOnly || from.empty())
        return;
    to.push_back(std::move(from.back()));
    from.pop_back();
    applyGroup(to.back(), forward);
}

void EditingCore::clearHistory()
{
    // The text stays what it is: clean if it was.
    const bool clean = isClean();
    m_done.clear();
    m_undone.clear();
    m_historyCharacters = 0;
    m_mayJoin = false;
    // A new number makes sure that states handed out earlier no longer match. The clean mark moves
    // to it if the text was clean; -1 stands for no clean state.
    m_baseState = ++m_lastState;
    m_cleanState = clean ? m_baseState : -1;
}

void EditingCore::markClean()
{
    markClean(cleanPoint());
}

// Gives the number of the present text, to be marked clean now or later. Edits made in between get
// other numbers, so marking an older point does not make the newer text count as clean.
qint64 EditingCore::cleanPoint()
{
    // In a deep history undo can come back to the saved text: typing on
    // after it is a step of its own.
    if (m_depth > 1)
        m_mayJoin = false;
    return currentState();
}

void EditingCore::setHistoryDepth(int steps)
{
    // At least one step is always kept, as trimHistory would otherwise drop each edit as soon as
    // it is recorded.
    m_depth = std::max(1, steps);
    trimHistory();
}

void EditingCore::setHistoryCharacterLimit(qsizetype characters)
{
    m_characterLimit = std::max<qsizetype>(0, characters);
    trimHistory();
}

// ---------------------------------------------------------------------------
// Changes of the document

void EditingCore::onDocumentChanged(const TextChange &change)
{
    // Passed on at once, even in the middle of an edit of many replacements. The caret and the
    // anchor still hold offsets of the text before this change.
    Q_EMIT documentChanged(change);
    const TextSelection old = selection();
    const bool wholeText = replacesWholeText(change, m_document->length());
    if (!m_editing)
        dropBlock();
    if (wholeText && !m_editing) {
        // A new text from outside starts at its start.
        m_anchor = m_position = 0;
        m_wantedX = -1;
    } else {
        // Carries both ends along with the text around them, then snaps them again, as the change
        // may have joined characters into one grapheme or moved a line's end.
        m_anchor = validPosition(offsetAfter(m_anchor, change));
        m_position = validPosition(offsetAfter(m_position, change));
    }
    if (m_editing) {
        // One of the core's own edits is running: replaceRange picks up the change, and
        // textChanged waits for finish, so it comes once for the whole edit.
        m_lastChange = change;
        m_textChangedPending = true;
        return;
    }
    // The change came from elsewhere, and the steps recorded so far have offsets that no longer
    // fit. The clean mark is dropped second, since clearHistory would keep it.
    clearHistory();
    forgetClean();
    Q_EMIT textChanged();
    if (old.anchor != m_anchor || old.position != m_position)
        Q_EMIT selectionMoved(old.anchor, old.position);
}

} // namespace textengine
