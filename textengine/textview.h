#pragma once
// The text view: shows a TextDocument in a fixed-pitch font, its long lines
// wrapped at the window's edge or not, and edits it as a plain text box does, with the keyboard,
// the mouse, the clipboards, drag and drop and input methods.
//
// It lays out and paints only the lines on screen, and of a long line only
// the slice around the visible columns, so the size of the document and the
// length of its lines do not change what a key or a repaint costs.
//
// Offsets are the document's: a line break counts two. The caret is the
// moving end of the selection; it never stands inside a surrogate pair,
// between a letter and its combining marks or inside a line break.
//
// The caret, the selection, the moves and the edits with their undo history
// are those of an EditingCore over the document: the view turns keys, the
// mouse, drops and input methods into the core's commands, and paints.

#include "textengine/editingcore.h"
#include "textengine/foldedlines.h"
#include "textengine/foldranges.h"
#include "textengine/highlighting.h"
#include "textengine/textdocument.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QTextCharFormat>
#include <QTextLayout>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QMenu;

namespace textengine {

class LineLayouts;
class LineStates;
class RowMap;
class TextView : public QAbstractScrollArea, private LineGeometry
{
    Q_OBJECT
public:
    // A range of the text shown with a format of its own, over the colouring
    // (a matching tag, a found word).
    struct ExtraHighlight
    {
        qsizetype start = 0;
        qsizetype length = 0;
        QTextCharFormat format;
    };
    // Paints the gutter; rect is the part to paint, in the gutter's own
    // coordinates, which share their y with the viewport's.
    using GutterPainter = std::function<void(QPainter &painter, const QRect &rect)>;

    explicit TextView(QWidget *parent = nullptr);
    ~TextView() override;

    // The document shown: the view's own one, or one set from outside that
    // must outlive the view or be replaced first (null gives back the own one).
    TextDocument *document() const { return m_document; }
    void setDocument(TextDocument *document);
    // The editing core shown and edited: the view's own one, or one set from
    // outside that must outlive the view or be replaced first (null gives
    // back the own one). Setting it puts its caret at the start.
    EditingCore *core() const { return m_core; }
    void setCore(EditingCore *core);

    qsizetype cursorPosition() const { return m_core->position(); }
    qsizetype anchor() const { return m_core->anchor(); }
    qsizetype selectionStart() const { return m_core->selectionStart(); }
    qsizetype selectionEnd() const { return m_core->selectionEnd(); }
    bool hasSelection() const { return m_core->hasSelection(); }
    // With CR LF breaks.
    QString selectedText() const;
    // Moves the caret to offset with nothing selected.
    void setCursorPosition(qsizetype offset);
    // Selects from anchor to position; the caret stands at position.
    void setSelection(qsizetype anchor, qsizetype position);
    qsizetype cursorLine() const;
    qsizetype cursorColumn() const;
    void ensureCursorVisible();

    // Replaces the selection with text (any break style) as typed text does,
    // as one edit of its own; the caret ends after it.
    void insertText(QStringView text);
    // Removes the selection as the Delete key does.
    void removeSelectedText();
    // Replaces the range [from, to) with text as one edit of its own, which
    // undo takes back whole. The caret and the anchor keep their places in the
    // text around the range; one inside it goes to the end of the new text.
    // (A replace-all far down leaves the view where it was, and with it the
    // colouring of the lines between.)
    void replaceText(qsizetype from, qsizetype to, QStringView text);

    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    void clearUndo();
    bool canPaste() const;

    void setTabWidth(int columns);
    int tabWidth() const;
    // Long lines wrap at the viewport's edge into rows (see RowMap); caret
    // up and down then move by rows, Home and End to the row's start and end
    // and from there to the line's.
    void setWordWrap(bool wrap);
    bool wordWrap() const;

    // Folding (off at first): a marker in a column of the gutter at each line
    // that starts a range that can fold (see FoldRanges); a click on it folds
    // the range to its first and last lines, with a mark after the first
    // telling how many lines are hidden, and a click on the marker or the
    // mark unfolds it. Caret moves step over a fold; an edit of its hidden
    // lines, or the caret or a selection put into them from elsewhere (a
    // search), unfolds it. Turning folding off unfolds all.
    void setFolding(bool on);
    bool folding() const { return m_folding; }
    // The language whose ranges fold, when it is not the colouring's (the
    // colouring turned off); null: the colouring's.
    void setFoldLanguage(const Highlighter *highlighter);
    FoldRanges &foldRanges() { return *m_foldRanges; }
    const FoldedLines &foldedLines() const { return m_folded; }
    // Folds the range starting on line; false when none does.
    bool foldLine(qsizetype line);
    bool unfoldLine(qsizetype line);
    // Unfolds the fold on the caret's line, or else folds the innermost
    // range around it.
    void toggleFoldAtCaret();
    void unfoldAll();
    // The next line shown below line (past the last line when none).
    qsizetype lineBelow(qsizetype line) const { return m_folded.lineBelow(line); }
    // Where the mark of a fold starting on line stands, in viewport
    // coordinates; empty when line holds no fold.
    QRect foldMarkRect(qsizetype line) const;
    // What the mark of a fold hiding that many lines says.
    static QString foldMarkText(qsizetype hiddenLines);

    // Spaces, tabs and line ends shown as faint marks (off at first).
    void setShowWhitespace(bool on);
    bool showWhitespace() const { return m_showWhitespace; }
    // a with the share of b mixed in, for light marks that suit the palette.
    static QColor mixedColour(const QColor &a, const QColor &b, qreal share);

    // Colouring: the highlighter is not owned and stays while set.
    void setHighlighter(const Highlighter *highlighter);
    const Highlighter *highlighter() const { return m_highlighter; }
    // The lines' colouring states under the highlighter, for commands that
    // ask what the text is at a place.
    LineStates *lineStates() const { return m_states.get(); }
    void setStyleFormat(TextStyle style, const QTextCharFormat &format);
    QTextCharFormat styleFormat(TextStyle style) const;
    void setExtraHighlights(const QList<ExtraHighlight> &highlights);

    // Called with the context menu before it shows, and the offset it was
    // asked for (under the pointer, or the caret's for the menu key), to add
    // items of its own.
    using ContextMenuHook = std::function<void(QMenu *menu, qsizetype offset)>;
    void setContextMenuHook(ContextMenuHook hook) { m_contextMenuHook = std::move(hook); }

    // A gutter of width pixels left of the text, painted by painter (a width
    // of 0 takes it away). The view repaints it when its lines move.
    void setGutter(int width, GutterPainter painter);
    int gutterWidth() const { return m_gutterWidth; }
    void updateGutter();

    // The line at the top of the viewport (when wrapping, the line of the
    // top row, which may be a row after its first).
    qsizetype firstVisibleLine() const;
    // The lines that fit in the viewport, the last one maybe in part.
    qsizetype visibleLineCount() const;
    int lineHeight() const { return m_lineHeight; }
    // Scrolls line to the middle of the viewport, as far as the text goes.
    void centreOnLine(qsizetype line);
    // The top of line's first row in viewport (and gutter) coordinates.
    int lineTop(qsizetype line) const;
    // The caret's rectangle in viewport coordinates.
    QRect cursorRect() const;
    QRect cursorRect(qsizetype offset) const;
    // The offset nearest to a point of the viewport.
    qsizetype offsetAt(const QPoint &viewportPoint) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public Q_SLOTS:
    void copy();
    void cut();
    // Does nothing when the clipboard holds no text.
    void paste();
    void selectAll();
    void undo();
    void redo();

Q_SIGNALS:
    // A key that carries text was pressed; emitted before the view handles it.
    void keyTyped(QChar key);
    void keyReleased();
    void leftButtonReleased();
    // The text changed, for whatever reason; emitted after the change.
    void textChanged();
    void cursorPositionChanged();
    void selectionChanged();
    // A range was folded or unfolded.
    void foldsChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class SelectionUnit { Character, Word, Line };
    struct BlockCorner
    {
        qsizetype line;
        qsizetype column; // display column, maybe past the line's end
    };
    BlockCorner blockCornerAt(const QPoint &viewportPoint) const;

    // The geometry of vertical moves, for the core.
    qreal xOfColumn(qsizetype line, qsizetype column) override;
    qsizetype columnAt(qsizetype line, qreal x) override;
    qsizetype pageLines() override;
    qsizetype offsetRowsAway(qsizetype offset, qsizetype rows, qreal x) override;

    // A row of the view: a line, and which of its rows.
    struct RowPlace
    {
        qsizetype line = 0;
        qsizetype row = 0;
    };
    bool wraps() const;
    RowPlace placeOf(qsizetype offset) const;
    // The row rows below place (above when negative), stopping at the first
    // and the last row.
    RowPlace rowsAway(RowPlace place, qsizetype rows) const;
    // How many rows place stands below the top row (negative above it),
    // counted no further than limit either way.
    qsizetype rowsFromTop(RowPlace place, qsizetype limit) const;
    qsizetype rowsFromTopOf(RowPlace top, RowPlace place, qsizetype limit) const;
    void scrollToRow(RowPlace top);
    void scrollRows(qsizetype rows);
    qsizetype barScale() const;
    void showTopOnBar();
    RowPlace topOfBar(int value) const;
    RowPlace lastTop(RowPlace top) const;
    void rowHomeEnd(bool end, bool keepAnchor);
    // The row of the vertical bar and the line shown there, when not wrapping.
    qsizetype shownRow(qsizetype line) const;
    qsizetype lineAtShownRow(qsizetype row) const;

    void fold(LineRange range);
    // After folds changed: top is the line to keep at the top (-1: the one there).
    void foldsMoved(qsizetype top = -1);
    // After a caret move from the keyboard into hidden lines: past the fold.
    bool stepOverFold(qsizetype oldPosition);
    // A caret or a selection put into hidden lines from elsewhere shows them.
    void unfoldAround(qsizetype offset);
    int foldColumnWidth() const;
    void placeGutter();
    void paintFoldColumn(QPainter &painter, const QRect &rect);
    void paintFoldMark(QPainter &painter, qsizetype line);
    void foldColumnClicked(int y);

    void attach(EditingCore *core);
    void ensureVisible(qsizetype offset);
    void onDocumentChanged(const TextChange &change);
    void moveCaret(qsizetype position, bool keepAnchor);
    qreal xOf(qsizetype offset) const;
    qsizetype offsetInLine(qsizetype line, qreal x) const;
    void caretChanged(qsizetype oldAnchor, qsizetype oldPosition);
    void pageMove(int direction, bool keepAnchor);
    bool handleShortcut(QKeyEvent *event);
    static bool isTextInput(const QKeyEvent *event);

    void extendMouseSelection(const QPoint &viewportPoint);
    void startDrag();
    void autoScroll();
    void insertFromMime(const QMimeData *mime);
    QMimeData *mimeForSelection() const;
    void updatePrimarySelection();

    void paintLine(QPainter &painter, qsizetype line, int y, qreal left, const QRect &clip);
    void paintRows(QPainter &painter, const QRect &clip);
    void paintWhitespace(QPainter &painter, const QTextLayout &layout, const QPointF &origin,
                         qsizetype line, bool lineEnds);
    QList<QTextLayout::FormatRange> formatsFor(qsizetype line, qsizetype from, qsizetype to);
    quint64 formatKey(qsizetype line) const;
    void fontChanged();
    void updateScrollBars();
    void noteWidth(qreal width);
    void restartBlink();
    void updateCaret();
    void updateMicroFocus();
    void updateLines(qsizetype first, qsizetype last);
    void coloursChanged(qsizetype first, qsizetype last);
    int textLeft() const;
    QMenu *createContextMenu();

    TextDocument *m_document = nullptr;
    EditingCore *m_core = nullptr;
    std::unique_ptr<TextDocument> m_ownDocument;
    std::unique_ptr<EditingCore> m_ownCore;
    // The core made for a document set from outside.
    std::unique_ptr<EditingCore> m_documentCore;
    std::unique_ptr<LineLayouts> m_layouts;
    std::unique_ptr<LineStates> m_states;
    std::unique_ptr<RowMap> m_rows;
    bool m_wrap = false;
    // The top row when wrapping; the vertical bar shows it.
    RowPlace m_top;
    bool m_scrollingToRow = false;
    const Highlighter *m_highlighter = nullptr;
    std::array<QTextCharFormat, 15> m_styleFormats;
    quint64 m_formatsVersion = 1;
    QList<ExtraHighlight> m_extraHighlights;
    // The lines the paint under way paints, while it does.
    qsizetype m_paintFirst = -1;
    qsizetype m_paintLast = -1;

    bool m_showWhitespace = false;
    bool m_folding = false;
    FoldedLines m_folded;
    std::unique_ptr<FoldRanges> m_foldRanges;
    const Highlighter *m_foldLanguage = nullptr;
    // The states of the fold language when the colouring's differs.
    std::unique_ptr<LineStates> m_foldStates;
    // A caret move from the keyboard is under way.
    bool m_keyMove = false;
    // The markers of lines whose ranges a paint had no time to look for
    // are looked for at the next turn of the event loop.
    QBasicTimer m_foldMarkerTimer;
    int m_lineHeight = 16;
    int m_ascent = 12;
    qreal m_maxWidth = 0;

    QString m_preedit;
    QList<QTextLayout::FormatRange> m_preeditFormats;
    int m_preeditCursor = 0;
    bool m_preeditCursorVisible = true;

    QBasicTimer m_blinkTimer;
    bool m_caretShown = true;
    QBasicTimer m_scrollTimer;
    QPoint m_lastMousePoint;
    int m_wheelX = 0;
    int m_wheelY = 0;
    bool m_selecting = false;
    SelectionUnit m_unit = SelectionUnit::Character;
    qsizetype m_unitStart = 0;
    qsizetype m_unitEnd = 0;
    QBasicTimer m_tripleClickTimer;
    QPoint m_doubleClickPoint;
    bool m_mayDrag = false;
    QPoint m_pressPoint;
    qsizetype m_dropPosition = -1;

    int m_gutterWidth = 0;
    GutterPainter m_gutterPainter;
    ContextMenuHook m_contextMenuHook;
    QWidget *m_gutter = nullptr;
    friend class TextViewGutter;
    friend class TextViewAccessible;
};

} // namespace textengine
