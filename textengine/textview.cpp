/*
 * Shows a text document in a scroll area and turns key, mouse, input method and drop events into
 * calls on an EditingCore, whose signals come back to onDocumentChanged() and caretChanged() to
 * settle what is repainted, scrolled and announced. Places are reckoned in two ways: unwrapped,
 * the vertical bar's value is the index of the top shown line; wrapped, m_top holds the top row
 * and the bar follows it. Layouts, rows, highlighter states and fold ranges are derived from the
 * document, built by attach() and told of a change before anything is asked of them. Painting
 * reads these and keeps only what lies in sight.
 */
#include "textengine/textview.h"

#include "textengine/linelayouts.h"
#include "textengine/linestates.h"
#include "textengine/linewindow.h"
#include "textengine/rowmap.h"
#include "textengine/textcuts.h"
#include "textengine/textdocument.h"
#include "textengine/textviewaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace textengine {

namespace {

// Space left of the text, as a plain text box leaves it.
constexpr int textMargin = 4;

// Offered, tested and served under this one name, so formats(), hasFormat() and retrieveData()
// cannot disagree.
const QString plainTextMime = QStringLiteral("text/plain");

// Sets a scroll bar's range 0..maximum. A range that only grows, on a bar that
// already scrolls, changes nothing of the scroll area's layout; told of it the
// area lays out and repaints both bars, which a key at the end of the longest
// line or an Enter would otherwise pay each time.
void setScrollRange(QScrollBar *bar, int maximum)
{
    // A bar at 0..100 asked for 120 takes the quiet way. Asked for 80, or standing at 0..0, it
    // takes setRange(): a shrinking range may pull the value back and a bar may have to appear or
    // vanish, and the area must hear of both.
    if (bar->minimum() == 0 && bar->maximum() > 0 && maximum > bar->maximum()) {
        const QSignalBlocker quiet(bar);
        bar->setMaximum(maximum);
    } else {
        bar->setRange(0, maximum);
    }
}

// The selected text for the clipboards, read from a snapshot only when some
// program asks for it: selecting a whole large document costs nothing until
// it is pasted. Breaks are line feeds, as other programs on the desktop expect.
class SnapshotMimeData : public QMimeData
{
public:
    // The range counts in the snapshot, not in the live document, so edits made between copying
    // and pasting do not shift what it names.
    SnapshotMimeData(TextSnapshot snapshot, qsizetype from, qsizetype length)
        : m_snapshot(std::move(snapshot)), m_from(from), m_length(length)
    {
    }

    QStringList formats() const override { return {plainTextMime}; }
    bool hasFormat(const QString &mimeType) const override { return mimeType == plainTextMime; }

protected:
    // Builds the text on the first request and keeps it in m_text, so a second paste costs no
    // second reading. The wanted type is not looked at: the answer is a QString, or an invalid
    // QVariant for a format other than plain text.
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        Q_UNUSED(type);
        if (mimeType != plainTextMime)
            return QVariant();
        if (!m_text) {
            QString text;
            // An upper bound: the loop only leaves characters out, so the string does not grow
            // again on the way.
            text.reserve(m_length);
            m_snapshot.forEachChunk(m_from, m_length, [&text](QStringView chunk) {
                // Dropping the carriage returns makes "a\r\nb" into "a\nb". It works character by
                // character, so a break split between two chunks comes out right too.
                for (QChar c : chunk)
                    if (c != u'\r')
                        text.append(c);
                return true;
            });
            m_text = text;
        }
        return *m_text;
    }

private:
    TextSnapshot m_snapshot;
    qsizetype m_from;
    qsizetype m_length;
    mutable std::optional<QString> m_text;
};

// For scroll bars and accessibility events, which take int while offsets are qsizetype. Negative
// values become 0 and those past 2147483647 stop there, where a plain cast could come out
// negative.
int clampToInt(qsizetype value)
{
    return int(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

// The strip left of the viewport. From 0 to m_gutterWidth it belongs to the painter given to
// setGutter(); right of that stands the fold column. It holds no state of its own, so whatever
// changes the view's state must also call update() on it.
class TextViewGutter : public QWidget
{
public:
    explicit TextViewGutter(TextView *view) : QWidget(view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // The strip may be here for the fold column alone, with no outside painter or a width of
        // 0.
        if (m_view->m_gutterPainter && m_view->m_gutterWidth > 0)
            m_view->m_gutterPainter(painter, event->rect());
        if (m_view->m_folding)
            m_view->paintFoldColumn(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only presses in the fold column act. The strip starts at the same height as the
        // viewport, so its y can be handed on as a viewport y.
        if (event->button() == Qt::LeftButton && m_view->m_folding &&
            event->position().x() >= m_view->m_gutterWidth)
            m_view->foldColumnClicked(event->position().toPoint().y());
    }
    // Accepted so that the release does not travel on to the view, which would take it for the end
    // of a mouse selection of its own.
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

private:
    // The view is also the parent widget, so the pointer stays good for as long as the strip
    // lives.
    TextView *m_view;
};

// The view makes a core over a document of its own and falls back to it whenever a core or
// document given from outside goes away. The methods can therefore use m_core and m_document
// without testing them for null.
TextView::TextView(QWidget *parent)
    : QAbstractScrollArea(parent), m_ownDocument(std::make_unique<TextDocument>()),
      m_ownCore(std::make_unique<EditingCore>(m_ownDocument.get()))
{
    installTextViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt sends the widget no input method events, and composed text could
    // not be entered.
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The paint code draws text, bands and marks but does not clear what was there; it counts on
    // the viewport being filled with the base colour first.
    viewport()->setAutoFillBackground(true);
    viewport()->setAcceptDrops(true);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(fixed);
    attach(m_ownCore.get());
    // A font change that arrives before attach() is passed over by changeEvent(), as there are no
    // layouts yet. The line height and ascent are therefore measured here.
    fontChanged();
}

TextView::~TextView()
{
    // A core set from outside may outlive the view and must not keep it as its geometry. The
    // connections go first, too: a core owned by a member is destroyed after this body, and its
    // destroyed signal would otherwise call attach() on a view half taken apart.
    if (m_core) {
        disconnect(m_core, nullptr, this, nullptr);
        m_core->setGeometry(nullptr);
    }
}

// Null, or the view's own document, brings back the own core. Another document gets a new core
// that the view owns in m_documentCore; the document itself stays the caller's.
void TextView::setDocument(TextDocument *document)
{
    if (!document || document == m_ownDocument.get()) {
        setCore(nullptr);
        return;
    }
    // The core shown until now goes once the view has left it.
    const std::unique_ptr<EditingCore> previous = std::move(m_documentCore);
    // Assigning over the old pointer would destroy a core that m_core still points to, and its
    // destroyed handler would run attach() in the middle of this switch. Held in previous, it
    // lives until this method returns, when its connections are already gone.
    m_documentCore = std::make_unique<EditingCore>(document);
    setCore(m_documentCore.get());
}

// The core given stays the caller's; null means the view's own. Both signals follow attach(), so a
// slot that asks for the text or the caret gets the new ones.
void TextView::setCore(EditingCore *core)
{
    attach(core ? core : m_ownCore.get());
    Q_EMIT textChanged();
    Q_EMIT cursorPositionChanged();
}

// Moves the view to core and builds anew all that is derived from its document. The old core is
// let go first, so nothing it emits reaches the new helpers. The handlers set below read members
// such as m_layouts when called, so they follow when a member is replaced.
void TextView::attach(EditingCore *core)
{
    if (m_core) {
        disconnect(m_core, nullptr, this, nullptr);
        m_core->setGeometry(nullptr);
    }
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    // A core made by setDocument() serves nothing else, so it goes once another is shown. This
    // must come after the disconnecting above.
    if (m_documentCore && core != m_documentCore.get())
        m_documentCore.reset();
    m_core = core;
    m_document = core->document();
    m_layouts = std::make_unique<LineLayouts>(m_document);
    m_layouts->setFont(font());
    m_layouts->setFormatter(
        [this](qsizetype line, qsizetype from, qsizetype to) { return formatsFor(line, from, to); },
        [this](qsizetype line) { return formatKey(line); });
    m_states = std::make_unique<LineStates>(m_document);
    m_states->setHighlighter(m_highlighter);
    // Called on the fold list itself, not through unfoldAll() of the view: that would scroll and
    // emit foldsChanged() for a text that is being left.
    m_folded.unfoldAll();
    m_foldRanges = std::make_unique<FoldRanges>(m_document);
    // These states belong to the old document. The setFoldLanguage() call below makes new ones if
    // folding follows another language than the colours.
    m_foldStates.reset();
    m_rows = std::make_unique<RowMap>(m_document, [this](qsizetype line, qsizetype column) {
        return m_layouts->xOfColumn(line, column);
    });
    // The margin is kept on both sides, so a viewport of 808 pixels wraps at 800. A width of 0 is
    // what the row map gets when wrapping is off.
    m_rows->setWidth(m_wrap ? viewport()->width() - 2 * textMargin : 0);
    m_top = {};
    m_states->setChangedHandler(
        [this](qsizetype first, qsizetype last) { coloursChanged(first, last); });
    // Set again with the language already in use, because the fold ranges and their source of
    // states are new objects.
    setFoldLanguage(m_foldLanguage);
    core->setGeometry(this);
    connect(core, &EditingCore::documentChanged, this, &TextView::onDocumentChanged);
    connect(core, &EditingCore::textChanged, this, &TextView::textChanged);
    connect(core, &EditingCore::selectionMoved, this, &TextView::caretChanged);
    connect(core, &EditingCore::blockChanged, this, [this] {
        viewport()->update();
        Q_EMIT selectionChanged();
    });
    // The core counts display columns for block selections; with another tab width than the
    // layouts its rectangles would not match the painted text.
    core->setTabWidth(m_layouts->tabWidth());
    if (core != m_ownCore.get()) {
        // A core or a document that goes away leaves the view its own ones.
        connect(core, &QObject::destroyed, this, [this, core] {
            // The core is already being destroyed. Clearing m_core keeps attach() from calling
            // setGeometry() on it; the comparison passes over a core the view has left meanwhile.
            if (m_core == core) {
                m_core = nullptr;
                attach(m_ownCore.get());
            }
        });
        TextDocument *document = m_document;
        connect(document, &QObject::destroyed, this, [this, document] {
            // Here the core may still live while its document does not. The view drops the core
            // without calling into its geometry and goes back to its own one.
            if (m_document == document && m_core != m_ownCore.get()) {
                disconnect(m_core, nullptr, this, nullptr);
                m_core = nullptr;
                attach(m_ownCore.get());
            }
        });
    }
    // Holds for a core passed to setCore() as well: being shown here puts its caret at the start
    // and empties its undo history.
    core->setCaret(0);
    core->clearHistory();
    m_maxWidth = 0;
    m_preedit.clear();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    updateGutter();
}

// ---------------------------------------------------------------------------
// Caret and selection

qreal TextView::xOfColumn(qsizetype line, qsizetype column)
{
    // With wrapping, x counts from the left of the row and not of the whole line. That is the kind
    // of x which offsetRowsAway() takes back, so a caret can keep its place across rows.
    if (wraps())
        return m_rows->xInRow(line, m_rows->rowOfColumn(line, column), column);
    return m_layouts->xOfColumn(line, column);
}

qsizetype TextView::columnAt(qsizetype line, qreal x)
{
    return m_layouts->columnAt(line, x);
}

// Finds the offset at x in the row that lies rows further down, or up when negative. It returns -2
// when nothing is wrapped or folded, so that rows are simply lines, and -1 when there is no row to
// go to.
qsizetype TextView::offsetRowsAway(qsizetype offset, qsizetype rows, qreal x)
{
    if (!wraps() && m_folded.isEmpty())
        return -2;
    const RowPlace from = placeOf(offset);
    const RowPlace to = rowsAway(from, rows);
    // rowsAway() stops at the first and the last row instead of failing, so an unchanged place
    // means the text has ended.
    if (to.line == from.line && to.row == from.row)
        return -1;
    if (!wraps())
        return offsetInLine(to.line, x);
    const qsizetype start = m_rows->rowStart(to.line, to.row);
    const qsizetype end = m_rows->rowEnd(to.line, to.row);
    const qsizetype lineStart = m_document->lineStart(to.line);
    qsizetype column = m_layouts->columnAt(to.line, m_rows->lineX(to.line, to.row, x));
    // An x beyond the row's text would hit a character of a neighbouring row of the same line; the
    // clamp keeps the column in the row asked for.
    column = std::clamp(column, start, end);
    // The end of a row that is not the line's last shows at the next row's
    // start: the caret stops before it.
    if (column == end && to.row + 1 < m_rows->rowCount(to.line) && end > start)
        return m_core->previousPosition(lineStart + end);
    return lineStart + column;
}

// True only when wrapping is asked for and the row map does cut rows. The arithmetic of places
// branches on this and not on m_wrap, so both sides agree on what a row is.
bool TextView::wraps() const
{
    return m_wrap && m_rows->wraps();
}

TextView::RowPlace TextView::placeOf(qsizetype offset) const
{
    const qsizetype line = m_document->lineOfOffset(offset);
    if (!wraps())
        return {line, 0};
    return {line, m_rows->rowOfColumn(line, offset - m_document->lineStart(line))};
}

// Walks line by line and stops at the first or last row of the text. Going down 5 from row 1 of a
// line with 4 rows: 2 rows are left there, 3 steps lead to the next line's row 0, and the 2
// remaining ones to its row 2.
TextView::RowPlace TextView::rowsAway(RowPlace place, qsizetype rows) const
{
    const qsizetype last = m_document->lineCount() - 1;
    if (!wraps()) {
        place.line = lineAtShownRow(shownRow(place.line) + rows);
        return place;
    }
    while (rows > 0) {
        const qsizetype left = m_rows->rowCount(place.line) - 1 - place.row;
        if (rows <= left) {
            place.row += rows;
            break;
        }
        if (place.line == last) {
            place.row += left;
            break;
        }
        // Besides the rows left in this line, one step is used up by crossing into the next.
        rows -= left + 1;
        place.line = lineBelow(place.line);
        place.row = 0;
    }
    while (rows < 0) {
        if (-rows <= place.row) {
            place.row += rows;
            break;
        }
        if (place.line == 0) {
            place.row = 0;
            break;
        }
        // The same going up: place.row steps reach row 0 and one more reaches the last row of the
        // line above. From row 1, going up 4 leaves 2 to go from there.
        rows += place.row + 1;
        place.line = m_folded.lineAbove(place.line);
        place.row = m_rows->rowCount(place.line) - 1;
    }
    return place;
}

// Signed distance in rows from the top of the view, held within -limit..limit. A result equal to
// limit means that far or further, which is enough for callers that only ask whether a place is in
// sight.
qsizetype TextView::rowsFromTop(RowPlace place, qsizetype limit) const
{
    if (!wraps())
        return std::clamp<qsizetype>(shownRow(place.line) - verticalScrollBar()->value(), -limit,
                                     limit);
    return rowsFromTopOf(m_top, place, limit);
}

// Adds up the rows between the two places and gives up soon after limit, so a place far away in a
// large text costs little. The row counts of the lines on the way are asked for, hidden lines
// excepted.
qsizetype TextView::rowsFromTopOf(RowPlace top, RowPlace place, qsizetype limit) const
{
    const bool below = place.line > top.line || (place.line == top.line && place.row >= top.row);
    if (place.line == top.line)
        return std::clamp<qsizetype>(place.row - top.row, -limit, limit);
    qsizetype count = 0;
    if (below) {
        count = m_rows->rowCount(top.line) - top.row;
        for (qsizetype line = lineBelow(top.line); line < place.line && count <= limit;
             line = lineBelow(line))
            count += m_rows->rowCount(line);
        return std::min(count + place.row, limit);
    }
    count = top.row + m_rows->rowCount(place.line) - place.row;
    for (qsizetype line = lineBelow(place.line); line < top.line && count <= limit;
         line = lineBelow(line))
        count += m_rows->rowCount(line);
    return -std::min(count, limit);
}

TextView::RowPlace TextView::lastTop(RowPlace top) const
{
    // The last page of rows stays full: the top goes no further down.
    const qsizetype lastLine = m_document->lineCount() - 1;
    const qsizetype page = std::max(1, viewport()->height() / m_lineHeight);
    // With 10 rows to a page the top stands at most 9 rows above the last row. A text shorter than
    // a page makes rowsAway() stop at the very first row, so the top is then pinned there.
    const RowPlace last = rowsAway({lastLine, m_rows->rowCount(lastLine) - 1}, -(page - 1));
    if (top.line > last.line || (top.line == last.line && top.row > last.row))
        return last;
    return top;
}

// The wrapped mode's way to scroll: m_top is set first and the bar is then made to show it. A top
// that does not change after the limit is applied costs no repaint.
void TextView::scrollToRow(RowPlace top)
{
    top = lastTop(top);
    if (top.line == m_top.line && top.row == m_top.row)
        return;
    m_top = top;
    showTopOnBar();
    viewport()->update();
    updateGutter();
    updateMicroFocus();
}

void TextView::scrollRows(qsizetype rows)
{
    if (wraps()) {
        scrollToRow(rowsAway(m_top, rows));
        return;
    }
    QScrollBar *vertical = verticalScrollBar();
    vertical->setValue(clampToInt(vertical->value() + rows));
}

qsizetype TextView::barScale() const
{
    // Each line takes this many steps of the vertical bar, shared out among
    // its rows, so that the bar reaches into a wrapped line of megabytes too.
    const qsizetype lines = m_document->lineCount();
    // With 100000 lines each gets 10737 steps; with 1000 the cap of 1048576 applies. Lines times
    // steps thus stays within half the range of int, as long as a step per line fits there. The
    // line count is a divisor and must be at least 1.
    return std::clamp<qsizetype>(std::numeric_limits<int>::max() / 2 / lines, 1, 1 << 20);
}

void TextView::showTopOnBar()
{
    const qsizetype scale = barScale();
    const qsizetype rows = m_rows->rowCount(m_top.line);
    // The bar's moves made here come back through scrollContentsBy(), which would work out m_top
    // anew from the bar. The flag tells it that m_top is already right, both for the new value and
    // for a value that changes with the range.
    m_scrollingToRow = true;
    updateScrollBars();
    verticalScrollBar()->setValue(
        clampToInt(m_top.line * scale + (m_top.row * scale + rows - 1) / rows));
    m_scrollingToRow = false;
}

// Reads a bar value back into a row, the reverse of showTopOnBar(). The quotient is the line and
// the remainder the share of the way through its rows.
TextView::RowPlace TextView::topOfBar(int value) const
{
    const qsizetype scale = barScale();
    qsizetype line = std::min<qsizetype>(value / scale, m_document->lineCount() - 1);
    // The bar counts hidden lines too, so a value may fall inside a fold; the fold's first line
    // then stands for it.
    if (const LineRange fold = m_folded.foldHiding(line); fold.isValid())
        return {fold.first, 0};
    const qsizetype rows = m_rows->rowCount(line);
    return {line, std::min(rows - 1, (value % scale) * rows / scale)};
}

// Home and End in wrapped text. In a line of 100 characters cut at 40 and 80, End at 10 goes to 39
// and a second End to 100; Home at 50 goes to 40 and then to 0.
void TextView::rowHomeEnd(bool end, bool keepAnchor)
{
    const qsizetype position = m_core->position();
    const RowPlace place = placeOf(position);
    const qsizetype lineStart = m_document->lineStart(place.line);
    const qsizetype start = lineStart + m_rows->rowStart(place.line, place.row);
    const bool lastRow = place.row + 1 >= m_rows->rowCount(place.line);
    const qsizetype rowEnd =
        lastRow ? lineStart + m_document->lineLength(place.line)
                : m_core->previousPosition(lineStart + m_rows->rowEnd(place.line, place.row));
    // A second press goes on to the line's start or end.
    if (end)
        m_core->setCaret(position == rowEnd ? lineStart + m_document->lineLength(place.line)
                                            : rowEnd,
                         keepAnchor);
    else
        m_core->setCaret(position == start ? lineStart : start, keepAnchor);
}

void TextView::setWordWrap(bool wrap)
{
    if (wrap == m_wrap)
        return;
    // Read before m_wrap changes, because firstVisibleLine() looks at m_top or at the bar
    // depending on the mode. The line at the top is kept across the switch, though not the row
    // within it.
    const qsizetype top = firstVisibleLine();
    m_wrap = wrap;
    m_rows->setWidth(wrap ? viewport()->width() - 2 * textMargin : 0);
    m_top = {top, 0};
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    if (wraps())
        showTopOnBar();
    else
        verticalScrollBar()->setValue(clampToInt(shownRow(top)));
    viewport()->update();
    updateGutter();
    ensureCursorVisible();
}

qsizetype TextView::shownRow(qsizetype line) const
{
    return m_folded.isEmpty() ? line : m_folded.shownIndex(line);
}

// The reverse of shownRow(). Without folds, a row before the start or past the end gives the first
// or last line, which offsetAt() and rowsAway() count on.
qsizetype TextView::lineAtShownRow(qsizetype row) const
{
    if (m_folded.isEmpty())
        return std::clamp<qsizetype>(row, 0, m_document->lineCount() - 1);
    return m_folded.lineAtShownIndex(row, m_document->lineCount());
}

bool TextView::wordWrap() const
{
    return m_wrap;
}

qsizetype TextView::pageLines()
{
    // Whole rows only, so a row cut off at the bottom is not counted as part of the page; never 0,
    // even in a tiny view.
    return std::max(1, viewport()->height() / m_lineHeight);
}

// Measures along the line as if it were not wrapped; cursorRect() uses it only in that mode and
// asks the row map otherwise.
qreal TextView::xOf(qsizetype offset) const
{
    const qsizetype line = m_document->lineOfOffset(offset);
    return m_layouts->xOfColumn(line, offset - m_document->lineStart(line));
}

qsizetype TextView::offsetInLine(qsizetype line, qreal x) const
{
    return m_document->lineStart(line) + m_layouts->columnAt(line, x);
}

QString TextView::selectedText() const
{
    return m_core->selectedText();
}

void TextView::setCursorPosition(qsizetype offset)
{
    moveCaret(offset, false);
}

// Scrolls to the end where the caret stands; the anchor may stay out of sight.
void TextView::setSelection(qsizetype anchor, qsizetype position)
{
    m_core->setSelection(anchor, position);
    ensureCursorVisible();
}

qsizetype TextView::cursorLine() const
{
    return m_core->caretLine();
}

qsizetype TextView::cursorColumn() const
{
    return m_core->caretColumn();
}

void TextView::moveCaret(qsizetype position, bool keepAnchor)
{
    m_core->setCaret(position, keepAnchor);
    ensureCursorVisible();
}

// Answers the core's report of a moved caret or selection: deals with folds in the way, repaints
// what changed, tells input methods and accessibility, and emits the view's signals. It gets the
// old places because the core already holds the new ones.
void TextView::caretChanged(qsizetype oldAnchor, qsizetype oldPosition)
{
    const qsizetype position = m_core->position();
    const bool moved = oldPosition != position;
    const bool oldSelected = oldAnchor != oldPosition;
    // Compares ranges, and only if there is or was one. A bare caret going from 5 to 9 changes
    // both ends but selects nothing, so it repaints the lines concerned and not the whole view.
    const bool selectionMoved =
        (oldSelected || hasSelection()) && (std::min(oldAnchor, oldPosition) != selectionStart() ||
                                            std::max(oldAnchor, oldPosition) != selectionEnd());
    if (!moved && !selectionMoved && oldAnchor == m_core->anchor())
        return;
    if (!m_folded.isEmpty() && !m_core->isEditing()) {
        // A caret moved by key passes over hidden lines, while one put there by other means opens
        // the fold. stepOverFold() sets the caret again and so runs this method a second time from
        // within; that inner call emits the signals, and the outer one returns without repeating
        // them.
        if (m_keyMove) {
            if (stepOverFold(oldPosition)) {
                // The move that stepped over paints what it must; the line
                // left from here may be far above it.
                viewport()->update();
                updateGutter();
                return;
            }
        } else {
            // Both ends are looked at, as a selection may begin in one fold and end in another.
            unfoldAround(position);
            unfoldAround(m_core->anchor());
        }
    }
    if (selectionMoved) {
        viewport()->update();
    } else if (wraps()) {
        // Within a line, the rows the caret left and reached, not all rows
        // of a long line; to another line, both lines (the caret's is lit).
        const qsizetype a = m_document->lineOfOffset(oldPosition);
        const qsizetype b = m_document->lineOfOffset(position);
        if (a == b) {
            const QRect band(0, 0, viewport()->width(), m_lineHeight);
            viewport()->update(band.translated(0, cursorRect(oldPosition).top()));
            viewport()->update(band.translated(0, cursorRect(position).top()));
        } else {
            updateLines(a, a);
            updateLines(b, b);
        }
    } else {
        const qsizetype a = m_document->lineOfOffset(oldPosition);
        const qsizetype b = m_document->lineOfOffset(position);
        updateLines(std::min(a, b), std::max(a, b));
    }
    if (m_gutter && m_document->lineOfOffset(oldPosition) != cursorLine())
        m_gutter->update();
    // The caret shows at once after a move and its blinking starts over, so it does not vanish
    // while it is being moved.
    restartBlink();
    updateMicroFocus();
    if (QAccessible::isActive()) {
        if (selectionMoved) {
            QAccessibleTextSelectionEvent event(this, clampToInt(selectionStart()),
                                                clampToInt(selectionEnd()));
            event.setCursorPosition(clampToInt(position));
            QAccessible::updateAccessibility(&event);
        } else if (moved) {
            QAccessibleTextCursorEvent event(this, clampToInt(position));
            QAccessible::updateAccessibility(&event);
        }
    }
    // Emitted after the view's own state and repaints are settled, since a slot may well move the
    // caret again.
    if (moved)
        Q_EMIT cursorPositionChanged();
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

// Scrolls by a page of rows and then has the core move the caret by a page. At either end of the
// text the scrolling stops while the core is still asked to move, so the caret can reach the last
// lines.
void TextView::pageMove(int direction, bool keepAnchor)
{
    const qsizetype page = pageLines();
    if (wraps()) {
        scrollToRow(rowsAway(m_top, direction * page));
        m_core->move(direction > 0 ? CaretMove::PageDown : CaretMove::PageUp, keepAnchor);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(int(
        std::clamp<qsizetype>(bar->value() + direction * page, bar->minimum(), bar->maximum())));
    m_core->move(direction > 0 ? CaretMove::PageDown : CaretMove::PageUp, keepAnchor);
}

// ---------------------------------------------------------------------------
// Editing and undo

void TextView::insertText(QStringView text)
{
    m_core->insert(text, EditKind::Command);
    ensureCursorVisible();
}

void TextView::removeSelectedText()
{
    m_core->removeSelection();
    ensureCursorVisible();
}

void TextView::replaceText(qsizetype from, qsizetype to, QStringView text)
{
    m_core->replace(from, to, text);
    ensureCursorVisible();
}

bool TextView::isUndoAvailable() const
{
    return m_core->canUndo();
}

bool TextView::isRedoAvailable() const
{
    return m_core->canRedo();
}

void TextView::clearUndo()
{
    m_core->clearHistory();
}

void TextView::undo()
{
    // With nothing to undo the view also stays where it is, instead of jumping to a caret out of
    // sight.
    if (!m_core->canUndo())
        return;
    m_core->undo();
    ensureCursorVisible();
}

void TextView::redo()
{
    if (!m_core->canRedo())
        return;
    m_core->redo();
    ensureCursorVisible();
}

// Carries one change into all that depends on the text. The helpers are told first, because the
// arithmetic below asks them for lines and rows; then the top, the folds and the drop mark are
// moved, and as little as possible is painted again.
void TextView::onDocumentChanged(const TextChange &change)
{
    m_states->documentChanged(change);
    if (m_foldStates)
        m_foldStates->documentChanged(change);
    m_layouts->documentChanged(change);
    m_rows->documentChanged(change);
    m_foldRanges->documentChanged(change);
    bool foldsMovedHere = false;
    // The line at the top before the change, where it stands after it.
    qsizetype top = firstVisibleLine();
    if (change.firstLine < top)
        top = std::clamp<qsizetype>(top + change.insertedBreaks - change.removedBreaks,
                                    change.firstLine, m_document->lineCount() - 1);
    if (!m_folded.isEmpty()) {
        // The fold list first shifts its own line numbers. The loop then runs over a copy, as
        // unfold() changes the list being walked, and opens a fold when the range that now begins
        // at its first line is no longer the same.
        foldsMovedHere = m_folded.documentChanged(
            change, change.offset == m_document->lineStart(change.firstLine));
        // An edit in a fold's first or last line may have ended its range.
        for (const LineRange fold : std::vector<LineRange>(m_folded.folds()))
            if ((fold.first == change.firstLine || fold.last == change.firstLine) &&
                !(m_foldRanges->rangeAt(fold.first) == fold))
                foldsMovedHere = m_folded.unfold(fold.first) || foldsMovedHere;
    }
    if (wraps()) {
        // The top row keeps its place in the text around the change.
        if (change.firstLine < m_top.line)
            m_top.line =
                std::clamp<qsizetype>(m_top.line + change.insertedBreaks - change.removedBreaks,
                                      change.firstLine, m_document->lineCount() - 1);
        m_top.line = std::min(m_top.line, m_document->lineCount() - 1);
        // The change may have left the top line with fewer rows than before.
        m_top.row = std::min(m_top.row, m_rows->rowCount(m_top.line) - 1);
    }
    // A whole text replaced by the core's own edit, while isEditing() holds, keeps its place; only
    // a replacement from elsewhere goes back to the start.
    const bool wholeText = replacesWholeText(change, m_document->length());
    if (wholeText && !m_core->isEditing()) {
        // A new text from outside is shown from its start.
        m_maxWidth = 0;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    // -1 stands for no drop mark. Otherwise the mark moves along with the text it stands in.
    if (m_dropPosition >= 0)
        m_dropPosition = offsetAfter(m_dropPosition, change);
    // An edit may change fold markers on lines far from it, so the whole fold column is painted
    // again, but not the part that belongs to the outside painter.
    if (m_folding && m_gutter)
        m_gutter->update(m_gutterWidth, 0, foldColumnWidth(), m_gutter->height());
    // Filled in by m_rows->documentChanged() above. A negative line means the change cannot be put
    // down to the rows of a single line, and the more general branches below take over.
    const RowMap::ChangedRows &rows = m_rows->changedRows();
    if (foldsMovedHere) {
        foldsMoved(wraps() ? m_top.line : top);
    } else if (wraps() && rows.line >= 0) {
        // Only the rows the edit cut again show new text.
        const qsizetype limit = visibleLineCount() + 1;
        const qsizetype a = std::max<qsizetype>(0, rowsFromTop({rows.line, rows.first}, limit));
        // When the line keeps its number of rows, only the rows cut anew are painted: rows 3 to 4
        // at 20 pixels give a band at 60 of height 40. When the number changes, everything below
        // moves, so the band runs to the bottom.
        const qsizetype b = rows.countChanged ? limit : rowsFromTop({rows.line, rows.last}, limit);
        if (b >= 0 && a < limit)
            viewport()->update(0, int(a * m_lineHeight), viewport()->width(),
                               int((std::min(b, limit) - a + 1) * m_lineHeight));
        if (rows.countChanged)
            updateGutter();
    } else if (change.insertedBreaks != change.removedBreaks) {
        updateScrollBars();
        viewport()->update();
        updateGutter();
    } else {
        // Every line the change touched: a replace-all spans many.
        updateLines(change.firstLine,
                    m_document->lineOfOffset(change.offset + change.insertedLength));
        // An edit above the lines in sight paints none of them, yet may
        // change their colours: their states are looked at again, which
        // reports those that changed.
        if (m_highlighter && change.firstLine < firstVisibleLine())
            m_states->stateAt(firstVisibleLine() + visibleLineCount(), LineStates::Wait::Briefly);
    }
    // Building these events copies the inserted text, so it is done only while some accessibility
    // client is listening.
    if (QAccessible::isActive()) {
        const int at = clampToInt(change.offset);
        // The removed text is gone: its length is what a reader needs.
        const QString removed(clampToInt(change.removedLength), u' ');
        const QString inserted = m_document->text(change.offset, change.insertedLength);
        if (change.removedLength == 0) {
            QAccessibleTextInsertEvent event(this, at, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (change.insertedLength == 0) {
            QAccessibleTextRemoveEvent event(this, at, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, at, removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// ---------------------------------------------------------------------------
// Clipboard

QMimeData *TextView::mimeForSelection() const
{
    // The caller hands the new object to the clipboard or a QDrag, which then owns it. A block is
    // not one stretch of the document, so it cannot be read from a snapshot range; its text is
    // copied at once.
    if (m_core->hasBlock()) {
        // The block's lines, with the line feeds of the other programs' text.
        auto *mime = new QMimeData;
        mime->setText(m_core->selectedText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return mime;
    }
    return new SnapshotMimeData(m_document->snapshot(), selectionStart(),
                                selectionEnd() - selectionStart());
}

// Called once a selection is complete, as on releasing the mouse or after a selecting key. An
// empty selection leaves alone what another program has put there.
void TextView::updatePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(mimeForSelection(), QClipboard::Selection);
}

void TextView::copy()
{
    // With nothing selected the clipboard keeps what it held.
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(mimeForSelection(), QClipboard::Clipboard);
}

void TextView::cut()
{
    if (!hasSelection())
        return;
    // Must come before the removal, since the snapshot and the selection's range are taken here.
    copy();
    removeSelectedText();
}

bool TextView::canPaste() const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime && mime->hasText();
}

void TextView::paste()
{
    insertFromMime(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

// Null, no text and empty text all do nothing; in particular an empty paste does not remove the
// selection.
void TextView::insertFromMime(const QMimeData *mime)
{
    if (!mime || !mime->hasText())
        return;
    const QString text = mime->text();
    if (text.isEmpty())
        return;
    m_core->insert(text, EditKind::Paste);
    ensureCursorVisible();
}

void TextView::selectAll()
{
    setSelection(0, m_document->length());
    updatePrimarySelection();
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

QColor TextView::mixedColour(const QColor &a, const QColor &b, qreal share)
{
    // A share of 0 gives a and 1 gives b; white mixed with black at 0.07 gives channels of 0.93.
    // The alpha of both is left out, so the result is opaque.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// The viewport x of a line's start. Scrolled right by 100 pixels it is -96, so subtracting it from
// a viewport x gives the x within the line.
int TextView::textLeft() const
{
    return textMargin - horizontalScrollBar()->value();
}

qsizetype TextView::firstVisibleLine() const
{
    return wraps() ? m_top.line : lineAtShownRow(verticalScrollBar()->value());
}

// One more than the whole rows that fit, for the row cut off at the bottom: 210 pixels at 20 a row
// give 11. An exact fit counts one row too many, which does no harm when deciding what to paint.
qsizetype TextView::visibleLineCount() const
{
    return viewport()->height() / m_lineHeight + 1;
}

// In wrapped text the distance stops one row beyond what is in sight. The result for a far line is
// just some place outside the view, not its true position.
int TextView::lineTop(qsizetype line) const
{
    if (wraps())
        return int(rowsFromTop({line, 0}, visibleLineCount() + 1) * m_lineHeight);
    return int((shownRow(line) - verticalScrollBar()->value()) * m_lineHeight);
}

void TextView::centreOnLine(qsizetype line)
{
    const qsizetype half = std::max(1, viewport()->height() / m_lineHeight) / 2;
    // A bar's setValue() is held within its range, which may still be that of the text before an
    // edit.
    updateScrollBars();
    if (wraps()) {
        scrollToRow(rowsAway({line, 0}, -half));
        return;
    }
    verticalScrollBar()->setValue(clampToInt(std::max<qsizetype>(0, shownRow(line) - half)));
}

QRect TextView::cursorRect() const
{
    return cursorRect(m_core->position());
}

// The caret's rectangle in viewport coordinates, also for offsets out of sight, where it falls
// outside the viewport. The x is rounded down just as paintLine() does it, so the area updated is
// the one painted.
QRect TextView::cursorRect(qsizetype offset) const
{
    const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    if (wraps()) {
        const RowPlace place = placeOf(offset);
        const qsizetype column = offset - m_document->lineStart(place.line);
        const qsizetype rows = visibleLineCount() + 1;
        const int x = textLeft() + int(std::floor(m_rows->xInRow(place.line, place.row, column)));
        return QRect(x, int(rowsFromTop(place, rows) * m_lineHeight), width, m_lineHeight);
    }
    const qsizetype line = m_document->lineOfOffset(offset);
    const int x = textLeft() + int(std::floor(xOf(offset)));
    return QRect(x, lineTop(line), width, m_lineHeight);
}

TextView::BlockCorner TextView::blockCornerAt(const QPoint &viewportPoint) const
{
    const qsizetype offset = offsetAt(viewportPoint);
    const qsizetype line = m_document->lineOfOffset(offset);
    // Wrapped rows have no room past their ends: the corner is a character's place.
    if (wraps())
        return {line, m_core->displayColumn(line, offset - m_document->lineStart(line))};
    const qreal x = std::max(0, viewportPoint.x() - textLeft());
    // Rounded to the nearest column boundary: with an advance of 8, an x of 21 is 2.6 columns and
    // gives 3. The column may lie beyond the line's end, which is what lets a block reach past
    // short lines.
    return {line, qsizetype(std::llround(x / m_layouts->advance()))};
}

// The offset nearest to a point. Points above, below or beside the text are allowed, as a drag
// with the button held may go there; they give the nearest row and the start or end in it.
qsizetype TextView::offsetAt(const QPoint &viewportPoint) const
{
    // Division rounds towards zero, so y from -19 to -1 would count as row 0. Written this way, -1
    // to -20 give row -1 and -21 gives -2 at 20 pixels a row.
    const qsizetype row = viewportPoint.y() < 0 ? -1 - (-viewportPoint.y() - 1) / m_lineHeight
                                                : viewportPoint.y() / m_lineHeight;
    if (wraps()) {
        const RowPlace place = rowsAway(m_top, row);
        const qsizetype lineStart = m_document->lineStart(place.line);
        const qsizetype start = m_rows->rowStart(place.line, place.row);
        const qsizetype end = m_rows->rowEnd(place.line, place.row);
        const qreal x = m_rows->lineX(place.line, place.row, viewportPoint.x() - textLeft());
        const qsizetype column = std::clamp(m_layouts->columnAt(place.line, x), start, end);
        // The offset at the end of such a row is also the start of the next and would show there.
        // A click right of the text must leave the caret in the row clicked.
        if (column == end && end > start && place.row + 1 < m_rows->rowCount(place.line))
            return m_core->previousPosition(lineStart + end);
        return lineStart + column;
    }
    const qsizetype line =
        lineAtShownRow(std::max<qsizetype>(0, verticalScrollBar()->value() + row));
    return offsetInLine(line, viewportPoint.x() - textLeft());
}

void TextView::ensureCursorVisible()
{
    ensureVisible(m_core->position());
}

// Scrolls no further than needed vertically, and not at all when the row is already wholly in
// sight.
void TextView::ensureVisible(qsizetype offset)
{
    if (wraps()) {
        updateScrollBars();
        const RowPlace place = placeOf(offset);
        const qsizetype full = std::max(1, viewport()->height() / m_lineHeight);
        // The limit is one more than a full page, just enough to tell a row below the view from
        // the last whole one.
        const qsizetype from = rowsFromTop(place, full + 1);
        if (from < 0)
            scrollToRow(place);
        else if (from >= full)
            scrollToRow(rowsAway(place, -(full - 1)));
        return;
    }
    const qsizetype line = m_document->lineOfOffset(offset);
    const qsizetype row = shownRow(line);
    QScrollBar *vertical = verticalScrollBar();
    const qsizetype first = vertical->value();
    const qsizetype full = std::max(1, viewport()->height() / m_lineHeight);
    updateScrollBars();
    // With 10 whole rows from row 0 on, row 12 moves the top to 3, so that it becomes the last
    // whole row. A row above the view becomes the first.
    if (row < first)
        vertical->setValue(int(row));
    else if (row >= first + full)
        vertical->setValue(int(row - full + 1));

    // The line's width is noted before scrolling sideways, since the horizontal range may not yet
    // reach as far as the caret.
    noteWidth(m_layouts->lineWidth(line));
    QScrollBar *horizontal = horizontalScrollBar();
    const qreal x = xOf(offset) + textMargin;
    const int width = viewport()->width();
    const int scroll = horizontal->value();
    // At x 900 in a view 600 wide the scroll becomes 600, which leaves the caret 300 from the
    // left. A place near the line's start gives a negative number, taken as 0.
    if (x < scroll || x + textMargin > scroll + width) {
        // As a plain text box does: the caret comes to the middle.
        horizontal->setValue(std::max(0, int(x) - width / 2));
    }
}

// The horizontal range follows the widest line met so far, not the widest in the document, which
// would mean measuring all lines. It grows as lines are painted or visited; shortening a line does
// not shrink it.
void TextView::noteWidth(qreal width)
{
    if (width > m_maxWidth) {
        m_maxWidth = width;
        updateScrollBars();
    }
}

// Sets ranges and steps from the line counts, folds and widths known now. It must run before a
// value is set that the old range would cut off.
void TextView::updateScrollBars()
{
    const int page = std::max(1, viewport()->height() / m_lineHeight);
    const qsizetype lines = m_document->lineCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    if (wraps()) {
        // The rows of lines not yet shown are not known: the bar counts
        // lines, each in steps shared among its rows (see barScale()).
        bool fits = false;
        if (lines <= page) {
            // Only a text with no more lines than a page can fit, as a line has at least one row.
            // With a page of 10, ten rows end 9 rows below the start and fit; with eleven the walk
            // stops at distance 10, so the text does not.
            const RowPlace end = rowsAway({0, 0}, page);
            fits = end.line == lines - 1 && end.row == m_rows->rowCount(end.line) - 1 &&
                   rowsFromTopOf({0, 0}, end, page + 1) < page;
        }
        const qsizetype scale = barScale();
        const qsizetype rows = m_rows->rowCount(m_top.line);
        vertical->setPageStep(clampToInt(std::clamp<qsizetype>(page * scale / rows, 1, scale)));
        // One row of the top line: with 1000 steps to a line and 4 rows, a step of 250 leads from
        // one row to the next. The steps are therefore set again as another line comes to the top.
        vertical->setSingleStep(clampToInt(std::max<qsizetype>(1, scale / rows)));
        // The last value still belongs to the last line, so the bar reaches further than the text
        // may scroll; scrollContentsBy() brings the top back by lastTop().
        setScrollRange(vertical, fits ? 0 : clampToInt(lines * scale - 1));
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    // With 100 lines shown and 10 to a page the bar ends at 90, where the last page is full. Lines
    // hidden in folds do not count.
    setScrollRange(vertical, std::max(0, clampToInt(m_folded.shownCount(lines) - page)));
    const int width = viewport()->width();
    const int content = int(std::ceil(m_maxWidth)) + 2 * textMargin + m_lineHeight / 4;
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setPageStep(std::max(1, width));
    horizontal->setSingleStep(std::max(1, int(2 * m_layouts->advance())));
    setScrollRange(horizontal, std::max(0, content - width));
}

void TextView::scrollContentsBy(int dx, int dy)
{
    // What stays in sight moves as it is, and only what comes into sight is
    // painted: a key at the end of a long line scrolls it by one character.
    // Where little would stay (a page), painting all is cheaper. The vertical
    // bar counts lines, the horizontal one pixels.
    QWidget *area = viewport();
    if (wraps()) {
        // Only a move the user or scrollRows() makes on the bar is turned into a new top; one made
        // by showTopOnBar() already matches m_top. The bars are updated afterwards because their
        // steps depend on the rows of the new top line.
        if (!m_scrollingToRow && dy) {
            m_top = lastTop(topOfBar(verticalScrollBar()->value()));
            updateScrollBars();
            area->update();
            if (m_gutter)
                m_gutter->update();
        }
        updateMicroFocus();
        return;
    }
    // Multiplied in 64 bits: a jump from one end of a very long text to the other, counted in
    // pixels, can exceed int.
    const qint64 pixelsY = qint64(dy) * m_lineHeight;
    if (std::abs(dx) < area->width() / 2 && std::abs(pixelsY) < area->height() / 2)
        area->scroll(dx, int(pixelsY));
    else
        area->update();
    if (dy && m_gutter)
        m_gutter->update();
    updateMicroFocus();
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_wrap) {
        // Rows are cut for the new width before the bars are updated, as those ask for row counts.
        // The top row may no longer exist once the line has fewer rows, hence the limit on the
        // next line.
        m_rows->setWidth(viewport()->width() - 2 * textMargin);
        m_top.row = std::min(m_top.row, m_rows->rowCount(m_top.line) - 1);
        viewport()->update();
    }
    updateScrollBars();
    if (m_gutter) {
        const QRect r = contentsRect();
        m_gutter->setGeometry(r.left(), r.top(), m_gutterWidth + foldColumnWidth(),
                              viewport()->height());
    }
}

// Asks for a repaint of the lines from first to last, cut to what is in sight; first must not come
// after last. Lines wholly outside cost nothing, so callers need not test for that.
void TextView::updateLines(qsizetype first, qsizetype last)
{
    if (wraps()) {
        const qsizetype limit = visibleLineCount() + 1;
        const qsizetype a = rowsFromTop({first, 0}, limit);
        const qsizetype b = rowsFromTop({last, m_rows->rowCount(last) - 1}, limit);
        // Both distances are limited, so b < 0 means all the rows lie above the view and a >=
        // limit that they all lie below.
        if (b < 0 || a >= limit)
            return;
        viewport()->update(
            0, int(std::max<qsizetype>(0, a) * m_lineHeight), viewport()->width(),
            int((std::min(b, limit) - std::max<qsizetype>(0, a) + 1) * m_lineHeight));
        return;
    }
    const qsizetype top = verticalScrollBar()->value();
    const qsizetype bottom = top + visibleLineCount();
    qsizetype a = shownRow(first);
    qsizetype b = shownRow(last);
    if (b < top || a > bottom)
        return;
    a = std::max(a, top);
    b = std::min(b, bottom);
    viewport()->update(0, int((a - top) * m_lineHeight), viewport()->width(),
                       int((b - a + 1) * m_lineHeight));
}

// Called when highlighter states of these lines turn out different from what was known, possibly
// in the middle of a paint. The layouts concerned are dropped and their lines painted again.
void TextView::coloursChanged(qsizetype first, qsizetype last)
{
    // Without fold states of their own, the fold ranges rest on the same states as the colours and
    // must hear of the change too.
    if (m_folding && m_foldStates == nullptr) {
        m_foldRanges->statesChanged(first);
        updateGutter();
    }
    const auto again = [this](qsizetype a, qsizetype b) {
        if (a > b)
            return;
        m_layouts->invalidateLines(a, b);
        updateLines(a, b);
    };
    // The lines being painted are painted with what is known now.
    if (m_paintFirst >= 0) {
        again(first, std::min(last, m_paintFirst - 1));
        again(std::max(first, m_paintLast + 1), last);
    } else {
        again(first, last);
    }
}

// The painter is called with the strip's own coordinates. A negative width counts as 0, and with
// folding off that removes the strip.
void TextView::setGutter(int width, GutterPainter painter)
{
    m_gutterWidth = std::max(0, width);
    m_gutterPainter = std::move(painter);
    placeGutter();
}

// 15 pixels for a line height of 20 and never less than 9; 0 with folding off, so the sums of
// widths need no case of their own.
int TextView::foldColumnWidth() const
{
    return m_folding ? std::max(9, m_lineHeight * 3 / 4) : 0;
}

// Makes the strip exist exactly when it has a width and reserves its room beside the viewport.
// Callers that use m_gutter must test it, since it is null without outside gutter and folding.
void TextView::placeGutter()
{
    const int width = m_gutterWidth + foldColumnWidth();
    if (width > 0 && !m_gutter) {
        m_gutter = new TextViewGutter(this);
        m_gutter->show();
    } else if (width == 0 && m_gutter) {
        delete m_gutter;
        m_gutter = nullptr;
    }
    // A changed margin resizes the viewport, and resizeEvent() then cuts wrapped rows for the new
    // width.
    setViewportMargins(width, 0, 0, 0);
    if (m_gutter) {
        const QRect r = contentsRect();
        m_gutter->setGeometry(r.left(), r.top(), width, viewport()->height());
        m_gutter->update();
    }
}

void TextView::updateGutter()
{
    if (m_gutter)
        m_gutter->update();
}

// ---------------------------------------------------------------------------
// Appearance

void TextView::setTabWidth(int columns)
{
    m_layouts->setTabWidth(columns);
    // The core is given the width the layouts report, not the argument, so both count columns
    // alike. Wider or narrower tabs also shift where rows are cut and how wide lines are, so both
    // are found again.
    m_core->setTabWidth(m_layouts->tabWidth());
    m_rows->invalidate();
    m_maxWidth = 0;
    viewport()->update();
}

int TextView::tabWidth() const
{
    return m_layouts->tabWidth();
}

// Null turns the colours off. The view keeps a bare pointer, so the highlighter must live for as
// long as it is set here.
void TextView::setHighlighter(const Highlighter *highlighter)
{
    m_highlighter = highlighter;
    m_states->setHighlighter(highlighter);
    // Folding without a language of its own follows this highlighter, and whether it can share the
    // states of the colours depends on the two being the same. That choice has to be made again.
    setFoldLanguage(m_foldLanguage);
    m_layouts->invalidate();
    viewport()->update();
}

void TextView::setStyleFormat(TextStyle style, const QTextCharFormat &format)
{
    m_styleFormats[size_t(style)] = format;
    m_layouts->invalidate();
    viewport()->update();
}

QTextCharFormat TextView::styleFormat(TextStyle style) const
{
    return m_styleFormats[size_t(style)];
}

// These are laid over the text while painting, so the layouts stay as they are and a repaint is
// enough. Their offsets count in the whole document and do not move with edits; after one the
// caller sets them anew.
void TextView::setExtraHighlights(const QList<ExtraHighlight> &highlights)
{
    m_extraHighlights = highlights;
    viewport()->update();
}

QList<QTextLayout::FormatRange> TextView::formatsFor(qsizetype line, qsizetype from, qsizetype to)
{
    QList<QTextLayout::FormatRange> formats;
    if (!m_highlighter)
        return formats;
    // Asks for only a brief wait so that painting is not held up. States that come out different
    // later are reported to coloursChanged(), which has the lines painted again.
    for (const StyleSpan &span : m_states->spans(line, from, to, LineStates::Wait::Briefly)) {
        const QTextCharFormat &format = m_styleFormats[size_t(span.style)];
        // A style with an empty format looks like plain text, so it adds no range to the layout.
        if (!format.isEmpty())
            formats.append({span.start, span.length, format});
    }
    return formats;
}

quint64 TextView::formatKey(qsizetype line) const
{
    return m_highlighter ? m_states->stateAt(line, LineStates::Wait::Briefly) : 0;
}

void TextView::fontChanged()
{
    const QFontMetricsF metrics(font());
    // Rounded up to whole pixels, so rows do not overlap, and at least 1, because rows and pages
    // are found by dividing by it.
    m_lineHeight = std::max(1, int(std::ceil(metrics.height())));
    m_ascent = int(std::ceil(metrics.ascent()));
    m_layouts->setFont(font());
    if (m_rows)
        m_rows->invalidate();
    // The widths measured so far belong to the old font. The range starts from nothing and grows
    // as lines are painted.
    m_maxWidth = 0;
    updateScrollBars();
    viewport()->update();
    updateGutter();
}

void TextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        if (m_layouts)
            fontChanged();
        break;
    case QEvent::PaletteChange:
    // A window that gains or loses activity may switch to other palette colours, for the selection
    // above all.
    case QEvent::ActivationChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Painting

void TextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    if (wraps()) {
        paintRows(painter, clip);
        return;
    }
    // Rows count the lines shown, which leave out those folded away.
    const qsizetype top = verticalScrollBar()->value();
    const qsizetype count = m_document->lineCount();
    const qsizetype first = lineAtShownRow(top);
    const qsizetype lastShown = lineAtShownRow(top + visibleLineCount());
    // Only rows touched by the area to paint are drawn: with row 100 on top, 20 pixels a row and a
    // clip from 45 to 130, these are rows 102 to 106.
    const qsizetype fromRow = top + std::max(0, clip.top()) / m_lineHeight;
    const qsizetype toRow =
        std::min(m_folded.shownCount(count) - 1, top + clip.bottom() / m_lineHeight);
    const qsizetype from = lineAtShownRow(fromRow);
    const qsizetype to = lineAtShownRow(toRow);
    // Marks the lines being painted for coloursChanged(), so it must be set before the first
    // layout is asked for, which may bring new states, and cleared again at the end.
    m_paintFirst = from;
    m_paintLast = to;
    if (m_highlighter)
        m_states->setShownLines(first, lastShown);
    qsizetype line = from;
    for (qsizetype row = fromRow; row <= toRow && line < count; ++row, line = lineBelow(line))
        paintLine(painter, line, int((row - top) * m_lineHeight), textLeft(), clip);
    // The state after the last line painted tells at once whether an edit in
    // sight changed the lines below (which are then painted again), and keeps
    // the states held there from waiting for edits elsewhere, which could no
    // longer vouch for them.
    if (m_highlighter && to + 1 < count)
        m_states->stateAt(to + 1, LineStates::Wait::Briefly);
    m_paintFirst = m_paintLast = -1;
    // Layouts of lines out of sight are let go, which bounds the memory by the height of the view.
    // The range is all that is in sight, not just the clip, so a blinking caret does not throw
    // away the other lines.
    m_layouts->keepOnly(first, lastShown);
}

// Paints wrapped text from m_top down to the end of the clip. Each row is a call of paintLine() on
// the whole line, shifted so that the row's part falls into place and clipped to it.
void TextView::paintRows(QPainter &painter, const QRect &clip)
{
    const qsizetype count = m_document->lineCount();
    const qsizetype shown = visibleLineCount();
    RowPlace place = m_top;
    int y = 0;
    if (m_highlighter)
        m_states->setShownLines(m_top.line, m_top.line + shown);
    qsizetype lastLine = m_top.line;
    while (y <= clip.bottom() && place.line < count) {
        const qsizetype line = place.line;
        const qsizetype rows = m_rows->rowCount(line);
        // Bounds the work within a line: of a line with thousands of rows only those down to the
        // end of the clip are visited.
        const qsizetype lastRow =
            std::min(rows - 1, place.row + (clip.bottom() - y) / m_lineHeight);
        // A long line is laid out a row at a time: a slice for all its rows
        // in sight would draw all of them on each row, clipped.
        m_paintFirst = m_paintLast = line;
        for (qsizetype row = place.row; row <= lastRow; ++row, y += m_lineHeight) {
            // The row is passed over, yet y still moves on in the loop header, so the rows after
            // it keep their places.
            if (y + m_lineHeight <= clip.top())
                continue;
            const qreal indent = row > 0 ? m_rows->indent(line) : 0;
            const qreal start = m_layouts->xOfColumn(line, m_rows->rowStart(line, row));
            const bool last = row + 1 == rows;
            // The last row is left open up to the viewport's width, since a selected line break
            // and a fold mark are drawn after the text's end.
            const qreal end = last ? start + viewport()->width()
                                   : m_layouts->xOfColumn(line, m_rows->rowEnd(line, row));
            // Where the line's start would lie if this row stood in an unwrapped line. For a row
            // that begins at 800, with an indent of 16 and the text at 4, that is -780, and the
            // character at 800 comes out at 20.
            const qreal left = textLeft() + indent - start;
            const QRectF band(textLeft() + indent, y, last ? viewport()->width() : end - start,
                              m_lineHeight);
            const QRect rowClip = band.toAlignedRect().intersected(clip);
            if (rowClip.isEmpty())
                continue;
            // The caret's line is lit across the whole width on each of its rows.
            if (line == cursorLine() && !m_core->hasBlock())
                painter.fillRect(QRect(clip.left(), y, clip.width(), m_lineHeight),
                                 mixedColour(palette().color(QPalette::Base),
                                             palette().color(QPalette::Text), 0.07));
            painter.save();
            // paintLine() knows nothing of rows and may draw text that belongs to the rows before
            // and after; the clip cuts that away.
            painter.setClipRect(band.intersected(QRectF(clip)));
            paintLine(painter, line, y, left, rowClip);
            painter.restore();
        }
        lastLine = line;
        place = {lineBelow(line), 0};
    }
    if (m_highlighter && lastLine + 1 < count)
        m_states->stateAt(lastLine + 1, LineStates::Wait::Briefly);
    m_paintFirst = m_paintLast = -1;
    // What is kept is what is in sight, not only what this paint's clip held.
    const qsizetype lastShown = std::max(lastLine, rowsAway(m_top, shown).line);
    m_layouts->keepOnly(m_top.line, lastShown);
    m_rows->keepOnly(m_top.line, lastShown);
}

// Paints the part of a line that falls into clip; left is the viewport x of the line's start and
// may be far outside. Drawn in this order, each over the last: the caret line's band, a block's
// rectangle, the text with its overlays, whitespace marks, what follows the line's end, the caret
// and the drop mark.
void TextView::paintLine(QPainter &painter, qsizetype line, int y, qreal left, const QRect &clip)
{
    // The clip in the line's own coordinates. Only a slice covering this is laid out, which keeps
    // very long lines quick.
    const qreal from = clip.left() - left;
    const qreal to = clip.right() + 1 - left;
    const qsizetype lineStart = m_document->lineStart(line);
    const qsizetype length = m_document->lineLength(line);
    const bool caretLine = line == cursorLine();
    const qsizetype caretColumn = m_core->position() - lineStart;

    std::unique_ptr<LineLayouts::Slice> withPreedit;
    // Text still being composed is not in the document, so it is laid into the line for this paint
    // alone and the stored slice stays untouched.
    if (caretLine && !m_preedit.isEmpty())
        withPreedit =
            m_layouts->sliceWithPreedit(line, from, to, caretColumn, m_preedit, m_preeditFormats);
    const LineLayouts::Slice &slice = withPreedit ? *withPreedit : m_layouts->slice(line, from, to);
    const qsizetype sliceStart = lineStart + slice.start;
    const qsizetype sliceEnd = lineStart + slice.end;
    const int preeditLength = withPreedit ? int(m_preedit.size()) : 0;
    // Where an offset of the line stands in the slice's text.
    const auto inSlice = [&](qsizetype offset) {
        // Offsets from the caret on are pushed right by the composed text. With the slice at 100,
        // the caret at 105 and 3 characters composed, 104 stands at 4 and 105 at 8.
        const int at = int(offset - sliceStart);
        return withPreedit && offset >= m_core->position() ? at + preeditLength : at;
    };

    QList<QTextLayout::FormatRange> overlays;
    // The selection is added to the overlays after these, so that it is drawn over them.
    for (const ExtraHighlight &h : m_extraHighlights) {
        const qsizetype a = std::max(h.start, sliceStart);
        const qsizetype b = std::min(h.start + h.length, sliceEnd);
        if (a < b)
            overlays.append({inSlice(a), inSlice(b) - inSlice(a), h.format});
    }
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    const QPalette &pal = palette();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    const bool block = m_core->hasBlock();
    const BlockSelection rectangle = m_core->block();
    const bool inBlock = block && line >= rectangle.top() && line <= rectangle.bottom();
    const qreal advance = m_layouts->advance();
    if (caretLine && !block)
        painter.fillRect(QRectF(clip.left(), y, clip.width(), m_lineHeight),
                         mixedColour(pal.color(QPalette::Base), pal.color(QPalette::Text), 0.07));
    if (inBlock) {
        // The rectangle by display columns, past the line's end too.
        painter.fillRect(QRectF(left + rectangle.left() * advance, y,
                                (rectangle.right() - rectangle.left()) * advance, m_lineHeight),
                         pal.brush(QPalette::Highlight));
        // The rectangle above also covers room with no characters. The overlay is for the
        // characters themselves, which need the selection's text colour, and so it ends with the
        // slice.
        const qsizetype a =
            std::max(lineStart + m_core->columnAtDisplay(line, rectangle.left()), sliceStart);
        const qsizetype b =
            std::min(lineStart + m_core->columnAtDisplay(line, rectangle.right()), sliceEnd);
        if (a < b)
            overlays.append({inSlice(a), inSlice(b) - inSlice(a), selected});
    } else if (hasSelection() && !block) {
        const qsizetype a = std::max(selStart, sliceStart);
        const qsizetype b = std::min(selEnd, sliceEnd);
        if (a < b)
            overlays.append({inSlice(a), inSlice(b) - inSlice(a), selected});
    }
    // The layout holds just the slice, so it is drawn where the slice begins in the line.
    const QPointF origin(left + slice.x, y);
    slice.layout.draw(&painter, origin, overlays);
    if (m_showWhitespace)
        paintWhitespace(painter, slice.layout, origin, line, slice.end == length);

    // The layout's width leads to the line's end only if the slice reaches it; the marks that
    // follow the text are drawn in that case alone.
    if (slice.end == length) {
        const qreal end = slice.layout.lineCount() ? slice.layout.lineAt(0).horizontalAdvance() : 0;
        noteWidth(slice.x + end);
        // A selected line break shows as a selected space after the line.
        const qsizetype lineEnd = lineStart + length;
        // For a line from 10 to 15, a selection up to 16 takes in the break and shows the extra
        // space; one up to 15 does not.
        if (hasSelection() && !block && selStart <= lineEnd && selEnd > lineEnd)
            painter.fillRect(QRectF(origin.x() + end, y, m_layouts->advance(), m_lineHeight),
                             pal.brush(QPalette::Highlight));
        if (!m_folded.isEmpty() && m_folded.foldAt(line).isValid())
            paintFoldMark(painter, line);
    } else if (length > LineLayouts::shortLine) {
        // The slice of a long line may stop short of its end, so the width for the scroll range
        // has to be asked for separately.
        noteWidth(m_layouts->lineWidth(line));
    }

    const int caretWidth =
        std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    // A block of no width. Only the caret in the caret's own line blinks: updateCaret() repaints
    // no other line, so the rest stay shown.
    if (inBlock && rectangle.left() == rectangle.right() && hasFocus() &&
        (m_caretShown || !caretLine)) {
        // A column of carets, where typing goes into every line.
        painter.fillRect(
            QRectF(std::floor(left + rectangle.left() * advance), y, caretWidth, m_lineHeight),
            pal.brush(QPalette::Text));
    } else if (caretLine && m_caretShown && hasFocus() && m_preeditCursorVisible &&
               m_core->position() >= sliceStart && m_core->position() <= sliceEnd) {
        // While text is being composed the caret stands inside it, at the place the input method
        // named.
        const int at = int(m_core->position() - sliceStart) + (withPreedit ? m_preeditCursor : 0);
        const qreal x = slice.layout.lineCount() ? slice.layout.lineAt(0).cursorToX(at) : 0;
        painter.fillRect(QRectF(std::floor(origin.x() + x), y, caretWidth, m_lineHeight),
                         pal.brush(QPalette::Text));
    }
    // The value -1 for no drop never passes the first test, as offsets in a slice start from 0.
    if (m_dropPosition >= sliceStart && m_dropPosition <= sliceEnd &&
        m_document->lineOfOffset(m_dropPosition) == line) {
        const qreal x = slice.xOf(m_dropPosition - lineStart) - slice.x;
        painter.fillRect(QRectF(std::floor(origin.x() + x), y, caretWidth, m_lineHeight),
                         pal.brush(QPalette::Text));
    }
}

// Draws marks over the text already painted, by the indices of the layout's own text, so they also
// fit a slice or a line with composed text in it. lineEnds tells whether the layout reaches the
// line's end.
void TextView::paintWhitespace(QPainter &painter, const QTextLayout &layout, const QPointF &origin,
                               qsizetype line, bool lineEnds)
{
    if (layout.lineCount() == 0)
        return;
    const QTextLine textLine = layout.lineAt(0);
    const QString text = layout.text();
    const QPalette &pal = palette();
    const QColor colour = mixedColour(pal.color(QPalette::Base), pal.color(QPalette::Text), 0.35);
    painter.save();
    painter.setPen(QPen(colour, 1));
    const qreal middle = origin.y() + m_lineHeight / 2.0;
    // At a line height of 20 a space gets a dot of 2 pixels and a no-break space one of 4. In
    // small fonts the size does not fall below 1.5 before rounding.
    const qreal dot = std::max<qreal>(1.5, m_lineHeight / 10.0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u' ' && c != u'\t' && c != QChar::Nbsp)
            continue;
        const qreal x0 = origin.x() + textLine.cursorToX(int(i));
        const qreal x1 = origin.x() + textLine.cursorToX(int(i + 1));
        if (c == u'\t') {
            // An arrow across the tab's width.
            const qreal end = x1 - 2;
            painter.drawLine(QPointF(x0 + 1, middle), QPointF(end, middle));
            painter.drawLine(QPointF(end - dot * 1.5, middle - dot * 1.5), QPointF(end, middle));
            painter.drawLine(QPointF(end - dot * 1.5, middle + dot * 1.5), QPointF(end, middle));
        } else {
            // A dot, a larger one for a no-break space; squares paint fastest.
            const qreal size = std::round(c == QChar::Nbsp ? 2 * dot : dot);
            painter.fillRect(
                QRectF(std::round((x0 + x1 - size) / 2), std::round(middle - size / 2), size, size),
                colour);
        }
    }
    // The last line has no break after it and so gets no sign, which shows whether the text ends
    // in one.
    if (lineEnds && line + 1 < m_document->lineCount()) {
        // A pilcrow after a line that a break ends.
        const qreal x = origin.x() + textLine.horizontalAdvance() + 2;
        QFont font = painter.font();
        painter.setFont(this->font());
        painter.drawText(QRectF(x, origin.y(), m_layouts->advance() * 2, m_lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u00B6"));
        painter.setFont(font);
    }
    painter.restore();
}

void TextView::setShowWhitespace(bool on)
{
    if (on == m_showWhitespace)
        return;
    m_showWhitespace = on;
    viewport()->update();
}

void TextView::restartBlink()
{
    m_caretShown = true;
    // The flash time covers one showing and one hiding, so the timer runs at half of it. A time of
    // 0 or less means no blinking: the timer stops and the caret stays shown.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        m_blinkTimer.start(flash / 2, this);
    else
        m_blinkTimer.stop();
}

void TextView::updateCaret()
{
    // The rectangle is one pixel wider on each side to take in rounding. With text being composed
    // the caret may stand anywhere right of its document place, so all of the row from there on is
    // painted.
    QRect r = cursorRect();
    if (!m_preedit.isEmpty())
        r.setRight(viewport()->width());
    viewport()->update(r.adjusted(-1, 0, 1, 0));
}

void TextView::updateMicroFocus()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

void TextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretShown = !m_caretShown;
        updateCaret();
    } else if (event->timerId() == m_scrollTimer.timerId()) {
        autoScroll();
    } else if (event->timerId() == m_tripleClickTimer.timerId()) {
        // This timer does nothing when it fires; a press counts as a triple click only while it
        // runs. Basic timers repeat, so those meant to fire once are stopped here.
        m_tripleClickTimer.stop();
    } else if (event->timerId() == m_foldMarkerTimer.timerId()) {
        // Set by paintFoldColumn() when it left markers unfinished. The repaint of the column goes
        // on with the search after waiting events have had their turn.
        m_foldMarkerTimer.stop();
        if (m_gutter)
            m_gutter->update(m_gutterWidth, 0, foldColumnWidth(), m_gutter->height());
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    updateCaret();
}

void TextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    // The caret is marked hidden before its place is painted again, which wipes it from the view.
    m_caretShown = false;
    updateCaret();
}

// ---------------------------------------------------------------------------
// Keyboard

namespace {

bool isCommonEditKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::KeypadModifier) {
        // Keys below Key_Escape are those for printable characters. Claiming them keeps a
        // single-letter shortcut of the window from swallowing what is being typed.
        if (event->key() < Qt::Key_Escape)
            return true;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            return false;
        }
    }
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Redo,
        QKeySequence::Undo,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectAll,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
    };
    for (QKeySequence::StandardKey k : keys)
        if (event->matches(k))
            return true;
    return false;
}

} // namespace

// Qt asks this before it runs a shortcut. Accepting makes the key arrive as an ordinary key press,
// so editing keys work here even where the window uses them for something else.
bool TextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCommonEditKey(key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TextView::isTextInput(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // Tested before the modifiers, so a format character such as the zero width joiner is typed
    // even if its key needs Ctrl.
    if (c.category() == QChar::Other_Format)
        return true;
    // A key with Ctrl, Alt or Meta that is no command types nothing, as in a
    // text box of the desktop (on X11 Alt+U carries "u").
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    // A character outside the basic plane arrives as two units, of which the first alone does not
    // count as printable. Control characters fall through to false.
    if (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return true;
    return false;
}

// Runs the command a key stands for and returns whether there was one. Moves are looked up first,
// in the table's order, then the editing commands; after either, the caret is brought into sight.
bool TextView::handleShortcut(QKeyEvent *e)
{
    struct Move
    {
        QKeySequence::StandardKey key;
        bool select;
        CaretMove move;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, false, CaretMove::NextChar},
        {QKeySequence::MoveToPreviousChar, false, CaretMove::PreviousChar},
        {QKeySequence::SelectNextChar, true, CaretMove::NextChar},
        {QKeySequence::SelectPreviousChar, true, CaretMove::PreviousChar},
        {QKeySequence::MoveToNextWord, false, CaretMove::NextWord},
        {QKeySequence::MoveToPreviousWord, false, CaretMove::PreviousWord},
        {QKeySequence::SelectNextWord, true, CaretMove::NextWord},
        {QKeySequence::SelectPreviousWord, true, CaretMove::PreviousWord},
        {QKeySequence::MoveToStartOfLine, false, CaretMove::LineStart},
        {QKeySequence::MoveToStartOfBlock, false, CaretMove::LineStart},
        {QKeySequence::SelectStartOfLine, true, CaretMove::LineStart},
        {QKeySequence::SelectStartOfBlock, true, CaretMove::LineStart},
        {QKeySequence::MoveToEndOfLine, false, CaretMove::LineEnd},
        {QKeySequence::MoveToEndOfBlock, false, CaretMove::LineEnd},
        {QKeySequence::SelectEndOfLine, true, CaretMove::LineEnd},
        {QKeySequence::SelectEndOfBlock, true, CaretMove::LineEnd},
        {QKeySequence::MoveToStartOfDocument, false, CaretMove::DocumentStart},
        {QKeySequence::SelectStartOfDocument, true, CaretMove::DocumentStart},
        {QKeySequence::MoveToEndOfDocument, false, CaretMove::DocumentEnd},
        {QKeySequence::SelectEndOfDocument, true, CaretMove::DocumentEnd},
        {QKeySequence::MoveToNextLine, false, CaretMove::LineDown},
        {QKeySequence::SelectNextLine, true, CaretMove::LineDown},
        {QKeySequence::MoveToPreviousLine, false, CaretMove::LineUp},
        {QKeySequence::SelectPreviousLine, true, CaretMove::LineUp},
        {QKeySequence::MoveToNextPage, false, CaretMove::PageDown},
        {QKeySequence::SelectNextPage, true, CaretMove::PageDown},
        {QKeySequence::MoveToPreviousPage, false, CaretMove::PageUp},
        {QKeySequence::SelectPreviousPage, true, CaretMove::PageUp},
    };
    for (const Move &m : moves) {
        if (!e->matches(m.key))
            continue;
        // In block mode a selecting move stretches the rectangle. Moves that do not select go the
        // usual way below.
        if (m.select && m_core->blockMode()) {
            m_core->moveBlockCaret(m.move);
            ensureCursorVisible();
            updatePrimarySelection();
            return true;
        }
        // Holds during this one move and is put back on return. It tells caretChanged() to step
        // over folds instead of opening them.
        const QScopedValueRollback<bool> keyMove(m_keyMove, true);
        if (m.move == CaretMove::PageDown || m.move == CaretMove::PageUp)
            pageMove(m.move == CaretMove::PageDown ? 1 : -1, m.select);
        else if (wraps() && (m.move == CaretMove::LineStart || m.move == CaretMove::LineEnd))
            rowHomeEnd(m.move == CaretMove::LineEnd, m.select);
        else
            m_core->move(m.move, m.select);
        ensureCursorVisible();
        if (m.select)
            updatePrimarySelection();
        return true;
    }

    // Only the keys of this program delete: the platform's own bindings
    // (Ctrl+D for Delete, Ctrl+K to the line's end on X11) are left alone.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::Cut)) {
        cut();
    } else if (e->matches(QKeySequence::Paste)) {
        paste();
    } else if (e->matches(QKeySequence::Undo)) {
        undo();
    } else if (e->matches(QKeySequence::Redo)) {
        redo();
    } else if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        // The keypad's modifier was taken off above, so Delete there works as well. With Ctrl the
        // key fails this test and gets to the word deletions below.
        m_core->deleteForward();
    } else if (e->key() == Qt::Key_Backspace && !(mods & ~Qt::ShiftModifier)) {
        m_core->deleteBackward();
    } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
        m_core->deleteWordForward();
    } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
        m_core->deleteWordBackward();
    } else if (e->matches(QKeySequence::InsertParagraphSeparator) ||
               e->matches(QKeySequence::InsertLineSeparator)) {
        // Shift+Enter breaks the line as Enter does: the text has one kind of break.
        m_core->breakLine();
    } else {
        return false;
    }
    ensureCursorVisible();
    return true;
}

void TextView::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (!text.isEmpty()) {
        // A slot may destroy the view, after which no member may be touched; the guarded pointer
        // tells.
        QPointer<TextView> alive(this);
        Q_EMIT keyTyped(text.at(0));
        if (!alive)
            return;
    }
    // Asked before the text, because keys such as Enter and Backspace carry a control character as
    // their text and must act as commands.
    if (handleShortcut(event)) {
        event->accept();
        return;
    }
    if (isTextInput(event)) {
        m_core->type(text);
        ensureCursorVisible();
        event->accept();
        return;
    }
    // Left to the parent widget, which may have a use for keys that neither command nor type
    // anything here.
    event->ignore();
}

void TextView::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractScrollArea::keyReleaseEvent(event);
    Q_EMIT keyReleased();
}

// ---------------------------------------------------------------------------
// Mouse

void TextView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QMimeData *mime = clipboard->mimeData(QClipboard::Selection);
            if (mime && mime->hasText() && !mime->text().isEmpty()) {
                // The text is copied first, as the mime data belongs to the clipboard. The caret
                // then goes to the click without a selection, so the paste adds text there and
                // replaces nothing.
                const QString text = mime->text();
                moveCaret(offsetAt(point), false);
                m_core->insert(text, EditKind::Paste);
                ensureCursorVisible();
            }
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!m_folded.isEmpty()) {
        const qsizetype line = m_document->lineOfOffset(offsetAt(point));
        // A press on the mark of a fold opens it and ends there: no caret move and no selection
        // begin.
        if (foldMarkRect(line).contains(point)) {
            unfoldLine(line);
            return;
        }
    }
    const qsizetype offset = offsetAt(point);
    m_lastMousePoint = point;
    // Qt sends the third press as a plain one. It counts as a triple click if it comes while the
    // timer started by the double click runs and close to where that happened.
    if (m_tripleClickTimer.isActive() &&
        (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClickTimer.stop();
        const qsizetype line = m_document->lineOfOffset(offset);
        m_unit = SelectionUnit::Line;
        // The line is taken with its break, up to the next line's start. These two ends are kept,
        // so a drag that follows extends by whole lines around them.
        m_unitStart = m_document->lineStart(line);
        m_unitEnd = line + 1 < m_document->lineCount() ? m_document->lineStart(line + 1)
                                                       : m_document->length();
        setSelection(m_unitStart, m_unitEnd);
        m_selecting = true;
        return;
    }
    m_unit = SelectionUnit::Character;
    if (m_core->blockMode()) {
        // A drag selects a rectangle from where it starts; Shift+click
        // stretches the one there is.
        const BlockCorner corner = blockCornerAt(point);
        BlockSelection b = m_core->block();
        // Three cases: without Shift the rectangle starts at the click; with Shift and no block it
        // starts at the caret; with Shift and a block the anchor stays and only the other corner
        // moves.
        if (!(event->modifiers() & Qt::ShiftModifier) || !m_core->hasBlock()) {
            const qsizetype line = cursorLine();
            b.anchorLine = line;
            b.anchorColumn = m_core->displayColumn(line, cursorColumn());
            if (!(event->modifiers() & Qt::ShiftModifier)) {
                b.anchorLine = corner.line;
                b.anchorColumn = corner.column;
            }
        }
        b.caretLine = corner.line;
        b.caretColumn = corner.column;
        m_core->setBlock(b);
        m_selecting = true;
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        moveCaret(offset, true);
        m_selecting = true;
        return;
    }
    // The test of x leaves out the room right of the line's end, where offsetAt() still gives an
    // offset that may lie in the selection. A press there starts a new selection.
    if (hasSelection() && offset >= selectionStart() && offset <= selectionEnd() &&
        point.x() - textLeft() <= m_layouts->lineWidth(m_document->lineOfOffset(offset))) {
        // Pressed on the selection: a drag may follow.
        m_mayDrag = true;
        // The caret is not moved yet: a drag needs the selection whole. If the button comes up
        // without a drag, mouseReleaseEvent() puts the caret here.
        m_pressPoint = point;
        return;
    }
    moveCaret(offset, false);
    m_selecting = true;
}

void TextView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_mayDrag) {
        if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared first, since the drag runs its own event loop and the release that ends it
            // may not reach this view.
            m_mayDrag = false;
            startDrag();
        }
        return;
    }
    if (!m_selecting)
        return;
    m_lastMousePoint = point;
    // Outside the viewport the timer goes on scrolling and extending the selection even if the
    // mouse stands still.
    if (viewport()->rect().contains(point))
        m_scrollTimer.stop();
    else if (!m_scrollTimer.isActive())
        m_scrollTimer.start(50, this);
    extendMouseSelection(point);
}

// Takes the selection to the point by characters, words or lines, as the press began it.
// autoScroll() calls it too, since scrolling puts other text under a mouse at rest.
void TextView::extendMouseSelection(const QPoint &viewportPoint)
{
    const qsizetype offset = offsetAt(viewportPoint);
    switch (m_unit) {
    case SelectionUnit::Character:
        if (m_core->blockMode()) {
            BlockSelection b = m_core->block();
            if (!m_core->hasBlock()) {
                b.anchorLine = cursorLine();
                b.anchorColumn = m_core->displayColumn(b.anchorLine, cursorColumn());
            }
            const BlockCorner corner = blockCornerAt(viewportPoint);
            b.caretLine = corner.line;
            b.caretColumn = corner.column;
            m_core->setBlock(b);
        } else {
            moveCaret(offset, true);
        }
        break;
    case SelectionUnit::Word: {
        qsizetype start, end;
        m_core->wordAt(offset, start, end);
        // The word first chosen stays selected either way. From the word 10..15, dragging back
        // into 5..8 selects with the anchor at 15 and the caret at 5; dragging on into 18..22
        // gives 10 to 22.
        if (offset < m_unitStart)
            setSelection(m_unitEnd, start);
        else
            setSelection(m_unitStart, std::max(end, m_unitEnd));
        break;
    }
    case SelectionUnit::Line: {
        const qsizetype line = m_document->lineOfOffset(offset);
        const qsizetype start = m_document->lineStart(line);
        const qsizetype end = line + 1 < m_document->lineCount() ? m_document->lineStart(line + 1)
                                                                 : m_document->length();
        // The same by lines: the line first chosen stays whole, and the anchor changes to its far
        // end when the drag goes above it.
        if (start < m_unitStart)
            setSelection(m_unitEnd, start);
        else
            setSelection(m_unitStart, std::max(end, m_unitEnd));
        break;
    }
    }
}

void TextView::autoScroll()
{
    const QPoint p = m_lastMousePoint;
    const QRect r = viewport()->rect();
    if (r.contains(p)) {
        m_scrollTimer.stop();
        return;
    }
    QScrollBar *horizontal = horizontalScrollBar();
    // The further out the mouse, the faster: 45 pixels below the edge, at 20 a row, scrolls 1 + 2
    // = 3 rows at each tick.
    if (p.y() < r.top())
        scrollRows(-1 - (r.top() - p.y()) / m_lineHeight);
    else if (p.y() > r.bottom())
        scrollRows(1 + (p.y() - r.bottom()) / m_lineHeight);
    if (p.x() < r.left())
        horizontal->setValue(horizontal->value() - horizontal->singleStep() - (r.left() - p.x()));
    else if (p.x() > r.right())
        horizontal->setValue(horizontal->value() + horizontal->singleStep() + (p.x() - r.right()));
    // The point is brought back to one pixel beyond the edge, so the selection reaches the row
    // just out of sight and not one far away.
    extendMouseSelection(QPoint(std::clamp(p.x(), r.left(), r.right()),
                                std::clamp(p.y(), r.top() - 1, r.bottom() + 1)));
}

void TextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_scrollTimer.stop();
        // The press on the selection was not followed by a drag, so it was a plain click and drops
        // the selection now.
        if (m_mayDrag) {
            m_mayDrag = false;
            moveCaret(offsetAt(event->position().toPoint()), false);
        }
        if (m_selecting) {
            m_selecting = false;
            // Done once at the end, not at each move of the mouse, so a drag does not hand the
            // clipboard a new object each time.
            updatePrimarySelection();
        }
        Q_EMIT leftButtonReleased();
    }
}

void TextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this event in place of the second press, so for the other buttons it must still
    // work as a press.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    qsizetype offset = 0;
    if (wraps()) {
        offset = offsetAt(point);
    } else {
        const qsizetype line = std::clamp<qsizetype>(firstVisibleLine() + point.y() / m_lineHeight,
                                                     0, m_document->lineCount() - 1);
        offset =
            m_document->lineStart(line) + m_layouts->columnAt(line, point.x() - textLeft(), true);
    }
    qsizetype start, end;
    m_core->wordAt(offset, start, end);
    m_unit = SelectionUnit::Word;
    // The word's ends are kept as the unit that a drag extends from.
    m_unitStart = start;
    m_unitEnd = end;
    m_mayDrag = false;
    setSelection(start, end);
    m_selecting = true;
    m_doubleClickPoint = point;
    m_tripleClickTimer.start(QApplication::doubleClickInterval(), this);
}

void TextView::wheelEvent(QWheelEvent *event)
{
    // Left to the parent widget, which may use Ctrl with the wheel for something of its own.
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    QPoint angle = event->angleDelta();
    QPoint pixels = event->pixelDelta();
    // Shift turns the wheel sideways, as elsewhere on the desktop.
    if ((event->modifiers() & Qt::ShiftModifier) && angle.x() == 0) {
        angle = QPoint(angle.y(), 0);
        pixels = QPoint(pixels.y(), 0);
    }
    QScrollBar *horizontal = horizontalScrollBar();
    if (!pixels.isNull()) {
        m_wheelY += pixels.y();
        const int lines = m_wheelY / m_lineHeight;
        // What does not make a whole row is carried over. At 20 pixels a row, two steps of 15
        // scroll nothing and then one row, with 10 left; without this, slow scrolling on a
        // touchpad would not move the text.
        m_wheelY -= lines * m_lineHeight;
        scrollRows(-lines);
        horizontal->setValue(horizontal->value() - pixels.x());
    } else {
        const int perNotch = QApplication::wheelScrollLines();
        // An ordinary wheel reports 120 for each notch, so 3 lines a notch give 360 / 120 = 3. A
        // finer wheel reporting 30 collects 90 at first and scrolls from its second step on.
        m_wheelY += angle.y() * perNotch;
        const int lines = m_wheelY / 120;
        m_wheelY -= lines * 120;
        scrollRows(-lines);
        m_wheelX += angle.x() * perNotch;
        const int steps = m_wheelX / 120;
        m_wheelX -= steps * 120;
        horizontal->setValue(horizontal->value() - steps * horizontal->singleStep());
    }
    event->accept();
}

// ---------------------------------------------------------------------------
// Drag and drop

void TextView::startDrag()
{
    // Made with new because Qt deletes the object itself when the drag is over.
    QDrag *drag = new QDrag(this);
    drag->setMimeData(mimeForSelection());
    const qsizetype start = selectionStart();
    const qsizetype length = selectionEnd() - start;
    // While exec() runs, events go on being handled and the text may change. If its length differs
    // afterwards, the remembered start and length may name other text, so nothing is removed.
    const TextSnapshot before = m_document->snapshot();
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move to another program takes the text away here; a move within the
    // view was done by the drop.
    if (action == Qt::MoveAction && drag->target() != viewport() &&
        m_document->length() == before.length())
        m_core->edit(start, start + length, QStringView(), EditKind::Command);
}

void TextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // From here until the drop or the leaving, paintLine() draws a caret at this offset to show
    // where the text would go.
    m_dropPosition = offsetAt(event->position().toPoint());
    viewport()->update();
}

void TextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const qsizetype offset = offsetAt(event->position().toPoint());
    if (offset != m_dropPosition) {
        m_dropPosition = offset;
        viewport()->update();
    }
}

void TextView::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event);
    m_dropPosition = -1;
    viewport()->update();
}

// Puts the dropped text in. A move within the view is made here as one edit, both removal and
// insertion; any other drop is inserted at the point, and for a move startDrag() on the source's
// side removes the text.
void TextView::dropEvent(QDropEvent *event)
{
    m_dropPosition = -1;
    viewport()->update();
    const QString text = event->mimeData()->hasText() ? event->mimeData()->text() : QString();
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    const qsizetype offset = m_core->validPosition(offsetAt(event->position().toPoint()));
    const bool fromHere = event->source() == viewport() || event->source() == this;
    if (fromHere && event->dropAction() == Qt::MoveAction) {
        const qsizetype start = selectionStart();
        const qsizetype end = selectionEnd();
        // Text dropped onto itself, its edges included, has nowhere to go, and the event is
        // refused.
        if (offset >= start && offset <= end) {
            event->ignore();
            return;
        }
        // The move is one edit: undo puts the text back where it was.
        const qsizetype target = offset > end ? offset - (end - start) : offset;
        TextEdit move;
        const TextReplacement removal{start, end - start, QString()};
        const TextReplacement insertion{offset, 0, text};
        // Both replacements count in the text before the change and must stand in text order, so
        // the removal comes first only if the drop lies after the selection.
        move.replacements =
            offset > end ? std::vector{removal, insertion} : std::vector{insertion, removal};
        // Given in offsets after the move: "ab" taken from "abcdef" and dropped at 4 makes
        // "cdabef", where the target is 4 - 2 = 2 and the selection runs from 2 to 4.
        move.selectionAfter = {target, target + (end - start)};
        m_core->apply(move, EditKind::Paste);
        ensureCursorVisible();
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    moveCaret(offset, false);
    m_core->insert(text, EditKind::Paste);
    ensureCursorVisible();
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------
// Context menu

QMenu *TextView::createContextMenu()
{
    // Each action is enabled by the state at this moment, so the menu is to be made anew each time
    // it is opened. The caller deletes it; otherwise it lives as long as the view.
    auto *menu = new QMenu(this);
    const bool shortcuts = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    const auto add = [&](const QString &caption, QKeySequence::StandardKey key, bool enabled,
                         const char *name, void (TextView::*slot)()) {
        QString text = caption;
        // The part after the tab is shown as the shortcut but binds no key. The keys themselves
        // are dealt with in handleShortcut().
        if (shortcuts && key != QKeySequence::UnknownKey)
            text += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu->addAction(text);
        action->setEnabled(enabled);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("Vyj&mout"), QKeySequence::Cut, hasSelection(), "edit-cut", &TextView::cut);
    add(QStringLiteral("&Kopírovat"), QKeySequence::Copy, hasSelection(), "edit-copy",
        &TextView::copy);
    add(QStringLiteral("&Vložit"), QKeySequence::Paste, canPaste(), "edit-paste", &TextView::paste);
    add(QStringLiteral("Smazat"), QKeySequence::UnknownKey, hasSelection(), "edit-delete",
        &TextView::removeSelectedText);
    menu->addSeparator();
    add(QStringLiteral("Vybrat vše"), QKeySequence::SelectAll, m_document->length() > 0,
        "select-all", &TextView::selectAll);
    return menu;
}

void TextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    QPoint at = event->globalPos();
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // Opened by key, the menu belongs at the caret, wherever the mouse happens to be.
    if (keyboard)
        at = viewport()->mapToGlobal(cursorRect().bottomLeft());
    // Called before the menu is shown, so the hook can add actions that fit the text at the given
    // offset.
    if (m_contextMenuHook)
        m_contextMenuHook(menu,
                          keyboard ? m_core->position() : offsetAt(viewport()->mapFromGlobal(at)));
    menu->exec(at);
    delete menu;
}

// ---------------------------------------------------------------------------
// Input methods

void TextView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    // One event may both commit text and bring the next composition. The commit is made first,
    // since the composed text is then shown at the caret's new place.
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        qsizetype from = selectionStart();
        qsizetype to = selectionEnd();
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            // The replacement is counted from the caret: at 20, a start of -3 and length of 3
            // replace 17 to 20. Both ends are held within the document; without a replacement the
            // commit takes the selection's place.
            from = std::clamp<qsizetype>(m_core->position() + event->replacementStart(), 0,
                                         m_document->length());
            to = std::clamp<qsizetype>(from + event->replacementLength(), from,
                                       m_document->length());
        }
        m_core->edit(from, to, commit, EditKind::Typing);
        ensureCursorVisible();
    }
    const qsizetype lineStart = m_document->lineStart(cursorLine());
    m_preedit = event->preeditString();
    m_preeditFormats.clear();
    // Unless an attribute says otherwise, the caret stands visibly after the composed text.
    m_preeditCursor = int(m_preedit.size());
    m_preeditCursorVisible = true;
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = a.start;
            m_preeditCursorVisible = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid())
                m_preeditFormats.append({a.start, a.length, format});
        } else if (a.type == QInputMethodEvent::Selection && commit.isEmpty() &&
                   m_preedit.isEmpty()) {
            setSelection(lineStart + a.start, lineStart + a.start + a.length);
        }
    }
    // The composed text is not in the document, so no change is reported for it and the line must
    // be repainted from here.
    updateLines(cursorLine(), cursorLine());
    ensureCursorVisible();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = cursorLine();
    const qsizetype lineStart = m_document->lineStart(line);
    const qsizetype length = m_document->lineLength(line);
    // The text around the caret: the caret's line, or a part of it that
    // stands for it when the line is long.
    const qsizetype column = m_core->position() - lineStart;
    // In a long line at column 5000 the text told reaches from about 3976 to 6024, so a query
    // costs the same however long the line is. The cuts are left to cutBefore() and cutAfter(),
    // which may shift them a little.
    const qsizetype from = length > 2048 ? cutBefore(m_document, line, column - 1024) : 0;
    const qsizetype to = length > 2048 ? cutAfter(m_document, line, column + 1024) : length;
    // Turns a document offset into a place in that text. An anchor in another line, or far off in
    // this one, is reported at the nearer end.
    const auto local = [&](qsizetype offset) {
        return int(std::clamp<qsizetype>(offset - lineStart, from, to) - from);
    };
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // cursorRect() counts in the viewport, while the query is answered for the whole view,
        // gutter included.
        return cursorRect().translated(viewport()->pos());
    case Qt::ImAnchorRectangle:
        return cursorRect(m_core->anchor()).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return local(m_core->position());
    case Qt::ImAnchorPosition:
        return local(m_core->anchor());
    case Qt::ImSurroundingText:
        return m_document->text(lineStart + from, to - from);
    case Qt::ImCurrentSelection: {
        const qsizetype a = std::max(selectionStart(), lineStart + from);
        const qsizetype b = std::min(selectionEnd(), lineStart + to);
        return a < b ? m_document->text(a, b - a) : QString();
    }
    case Qt::ImTextBeforeCursor:
        // Taken from the same from..to as the surrounding text, so that the answers to the
        // separate queries fit together.
        return m_document->text(lineStart + from, column - from);
    case Qt::ImTextAfterCursor:
        return m_document->text(m_core->position(), to - column);
    case Qt::ImAbsolutePosition:
        return clampToInt(m_core->position());
    case Qt::ImMaximumTextLength:
        return QVariant();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImEnterKeyType:
        return Qt::EnterKeyReturn;
    case Qt::ImReadOnly:
        return false;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace textengine

// ---------------------------------------------------------------------------
// Folding

namespace textengine {

void TextView::setFolding(bool on)
{
    if (on == m_folding)
        return;
    // Opened while leaving: with the column gone the user would have no triangle to click for the
    // lines still hidden.
    if (!on)
        unfoldAll();
    m_folding = on;
    placeGutter();
}

// Null makes folding follow the highlighter of the colours. If the languages are the same the
// states are shared; if not, a second LineStates runs over the document. A null m_foldStates is
// how other methods tell that they are shared.
void TextView::setFoldLanguage(const Highlighter *highlighter)
{
    m_foldLanguage = highlighter;
    const Highlighter *language = highlighter ? highlighter : m_highlighter;
    if (language == m_highlighter) {
        m_foldStates.reset();
        m_foldRanges->setLanguage(language, [this](qsizetype line) {
            return m_states->stateAt(line, LineStates::Wait::Briefly);
        });
    } else {
        m_foldStates = std::make_unique<LineStates>(m_document);
        m_foldStates->setHighlighter(language);
        m_foldStates->setChangedHandler([this](qsizetype first, qsizetype) {
            m_foldRanges->statesChanged(first);
            updateGutter();
        });
        m_foldRanges->setLanguage(language, [this](qsizetype line) {
            return m_foldStates->stateAt(line, LineStates::Wait::Briefly);
        });
    }
    updateGutter();
}

// Returns whether the line was folded. It is not when folding is off, when no range starts at the
// line, or when another fold already hides it.
bool TextView::foldLine(qsizetype line)
{
    if (!m_folding)
        return false;
    const LineRange range = m_foldRanges->rangeAt(line);
    if (!range.isValid() || m_folded.isHidden(line))
        return false;
    fold(range);
    return true;
}

void TextView::fold(LineRange range)
{
    const qsizetype top = firstVisibleLine();
    // The fold is made first, as isHidden() has to know of it. The caret then goes to a line that
    // stays in sight, so caretChanged() finds no fold to open there.
    m_folded.fold(range);
    // What the fold hides leaves the caret and the selection: they go to
    // the end of its first line.
    if (m_folded.isHidden(m_document->lineOfOffset(m_core->position())) ||
        m_folded.isHidden(m_document->lineOfOffset(m_core->anchor())))
        m_core->setCaret(m_document->lineStart(range.first) + m_document->lineLength(range.first));
    foldsMoved(top);
}

bool TextView::unfoldLine(qsizetype line)
{
    // Read before the fold opens, because the bar's value counts shown lines and would name
    // another line afterwards.
    const qsizetype top = firstVisibleLine();
    if (!m_folded.unfold(line))
        return false;
    foldsMoved(top);
    return true;
}

void TextView::toggleFoldAtCaret()
{
    const qsizetype line = cursorLine();
    // A fold that starts at the caret's line is opened; otherwise the range around the line is
    // folded, which may start further up.
    if (unfoldLine(line) || !m_folding)
        return;
    const LineRange range = m_foldRanges->rangeAround(line);
    if (range.isValid())
        fold(range);
}

void TextView::unfoldAll()
{
    if (m_folded.isEmpty())
        return;
    const qsizetype top = firstVisibleLine();
    m_folded.unfoldAll();
    foldsMoved(top);
}

void TextView::unfoldAround(qsizetype offset)
{
    const LineRange fold = m_folded.foldHiding(m_document->lineOfOffset(offset));
    if (fold.isValid())
        unfoldLine(fold.first);
}

bool TextView::stepOverFold(qsizetype oldPosition)
{
    const qsizetype position = m_core->position();
    const LineRange fold = m_folded.foldHiding(m_document->lineOfOffset(position));
    if (!fold.isValid())
        return false;
    // An anchor apart from the caret means the key was selecting, so the anchor is kept.
    const bool select = m_core->anchor() != position;
    const qsizetype target = position > oldPosition ? m_document->lineStart(fold.last)
                                                    : m_document->lineStart(fold.first) +
                                                          m_document->lineLength(fold.first);
    m_core->setCaret(target, select);
    return true;
}

// The last step of every change to the folds made by the methods here: restores the top, whose row
// number has shifted, and repaints. top must have been read before the change; a negative one
// takes the line now on top.
void TextView::foldsMoved(qsizetype top)
{
    // The line at the top stays there, or the fold that now hides it.
    if (top < 0)
        top = firstVisibleLine();
    if (const LineRange fold = m_folded.foldHiding(top); fold.isValid())
        top = fold.first;
    if (wraps()) {
        // The row within the line is kept only if the line stays the same; a fold's first line is
        // shown from its start.
        m_top = {top, top == m_top.line ? m_top.row : 0};
        showTopOnBar();
    } else {
        updateScrollBars();
        verticalScrollBar()->setValue(clampToInt(shownRow(top)));
    }
    viewport()->update();
    updateGutter();
    updateMicroFocus();
    Q_EMIT foldsChanged();
}

QString TextView::foldMarkText(qsizetype hiddenLines)
{
    // Czech has three forms: 1 gives "… 1 řádek", 3 gives "… 3 řádky", and 12 gives "… 12 řádků".
    const qsizetype n = hiddenLines;
    const QString word = n == 1             ? QStringLiteral("řádek")
                         : n >= 2 && n <= 4 ? QStringLiteral("řádky")
                                            : QStringLiteral("řádků");
    return QStringLiteral("… %1 %2").arg(n).arg(word);
}

// The mark's place in the viewport, one character's width after the line's end. Painting and
// mousePressEvent() both use it, so the area that answers a click is the one drawn. Without a fold
// it is empty and contains no point.
QRect TextView::foldMarkRect(qsizetype line) const
{
    const LineRange fold = m_folded.foldAt(line);
    if (!fold.isValid())
        return {};
    const QRect end = cursorRect(m_document->lineStart(line) + m_document->lineLength(line));
    const QFontMetrics metrics(font());
    const int width =
        metrics.horizontalAdvance(foldMarkText(fold.last - fold.first - 1)) + m_lineHeight / 2;
    return QRect(end.left() + int(m_layouts->advance()), end.top() + 1, width, m_lineHeight - 2);
}

void TextView::paintFoldMark(QPainter &painter, qsizetype line)
{
    const LineRange fold = m_folded.foldAt(line);
    const QRect rect = foldMarkRect(line);
    const QPalette &pal = palette();
    // Selected when the selection takes the hidden lines.
    const bool selected = hasSelection() && !m_core->hasBlock() &&
                          selectionStart() <= m_document->lineStart(fold.first + 1) &&
                          selectionEnd() >= m_document->lineStart(fold.last);
    const QColor base = pal.color(QPalette::Base);
    const QColor text = pal.color(QPalette::Text);
    painter.save();
    // The mark may stick out of the clip set for the row. The painter is restored at the end, so
    // the row's clip is back afterwards.
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? pal.color(QPalette::Highlight) : mixedColour(base, text, 0.12));
    painter.drawRoundedRect(QRectF(rect), 3, 3);
    painter.setPen(selected ? pal.color(QPalette::HighlightedText) : mixedColour(text, base, 0.3));
    painter.setFont(font());
    painter.drawText(rect, Qt::AlignCenter, foldMarkText(fold.last - fold.first - 1));
    painter.restore();
}

// Draws a triangle at each line in sight that is folded or could be. Runs for the strip, whose y
// is that of the viewport, so lineTop() serves here too.
void TextView::paintFoldColumn(QPainter &painter, const QRect &rect)
{
    const QPalette &pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor text = pal.color(QPalette::Text);
    const int left = m_gutterWidth;
    const int width = foldColumnWidth();
    // Only without an outside painter's part beside it does the column get a faint ground of its
    // own.
    if (!m_gutterPainter || m_gutterWidth == 0)
        painter.fillRect(QRect(left, rect.top(), width, rect.height()),
                         mixedColour(base, text, 0.04));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal size = std::min<qreal>(width - 2, m_lineHeight * 0.5);
    const qsizetype count = m_document->lineCount();
    const qsizetype first = firstVisibleLine();
    // Declared outside the loop because it is read after it: the guard below needs the line the
    // loop ended at, and so do the fold states at the end.
    qsizetype line = first;
    // What was found for lines out of sight is let go.
    const auto keep = qScopeGuard([&] { m_foldRanges->keepOnly(first, line); });
    // Unclosed elements are looked for as far as a matching tag may stand:
    // a paint reads about two of those searches, the rest waits.
    qsizetype budget = 2 * FoldRanges::reach;
    for (; line < count; line = lineBelow(line)) {
        const int top = lineTop(line);
        if (top > rect.bottom())
            break;
        if (top + m_lineHeight <= rect.top())
            continue;
        const bool folded = m_folded.foldAt(line).isValid();
        if (!folded) {
            // An empty answer means the budget ran out before the range was known, unlike an
            // invalid range, which means there is nothing to fold. The marker is then left out and
            // a timer of 0 has the column painted again, with a fresh budget.
            const std::optional<LineRange> range = m_foldRanges->rangeWithin(line, budget);
            if (!range) {
                m_foldMarkerTimer.start(0, this);
                continue;
            }
            if (!range->isValid())
                continue;
        }
        // Open: a triangle pointing down; folded: one pointing right.
        const QPointF c(left + width / 2.0, top + m_lineHeight / 2.0);
        const qreal h = size / 2;
        QPolygonF shape;
        if (folded)
            shape << QPointF(c.x() - h * 0.6, c.y() - h) << QPointF(c.x() + h * 0.7, c.y())
                  << QPointF(c.x() - h * 0.6, c.y() + h);
        else
            shape << QPointF(c.x() - h, c.y() - h * 0.6) << QPointF(c.x() + h, c.y() - h * 0.6)
                  << QPointF(c.x(), c.y() + h * 0.7);
        painter.setBrush(folded ? text : mixedColour(text, base, 0.5));
        painter.drawPolygon(shape);
    }
    painter.restore();
    // States of their own, which no paint of the text asks for: the state
    // below the lines in sight tells whether an edit changed those in sight.
    if (m_foldStates)
        m_foldStates->stateAt(std::min(line, count - 1), LineStates::Wait::Briefly);
}

void TextView::foldColumnClicked(int y)
{
    // Found through offsetAt(), so in wrapped text a click beside any row of a line counts for
    // that line. A folded line is opened; only if there was no fold is one made.
    const qsizetype line = m_document->lineOfOffset(offsetAt(QPoint(0, y)));
    if (!unfoldLine(line))
        foldLine(line);
}

} // namespace textengine
