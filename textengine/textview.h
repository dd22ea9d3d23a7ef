#pragma once
// The text view: shows a TextDocument in a fixed-pitch font without wrapping
// and edits it as a plain text box does, with the keyboard, the mouse, the
// clipboards, drag and drop and input methods.
//
// It lays out and paints only the lines on screen, and of a long line only
// the slice around the visible columns, so the size of the document and the
// length of its lines do not change what a key or a repaint costs.
//
// Offsets are the document's: a line break counts two. The caret is the
// moving end of the selection; it never stands inside a surrogate pair,
// between a letter and its combining marks or inside a line break.
//
// Undo: the view remembers the last edit, typing run together as one edit as
// a plain text box does; undo() takes it back and redo() brings it back, as
// often as asked, until the next edit replaces it. A change made to the
// document from outside the view forgets it.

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
class TextView : public QAbstractScrollArea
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

    qsizetype cursorPosition() const { return m_position; }
    qsizetype anchor() const { return m_anchor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_position); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_position); }
    bool hasSelection() const { return m_anchor != m_position; }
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

    // Colouring: the highlighter is not owned and stays while set.
    void setHighlighter(const Highlighter *highlighter);
    const Highlighter *highlighter() const { return m_highlighter; }
    // The lines' colouring states under the highlighter, for commands that
    // ask what the text is at a place.
    LineStates *lineStates() const { return m_states.get(); }
    void setStyleFormat(TextStyle style, const QTextCharFormat &format);
    QTextCharFormat styleFormat(TextStyle style) const;
    void setExtraHighlights(const QList<ExtraHighlight> &highlights);

    // A gutter of width pixels left of the text, painted by painter (a width
    // of 0 takes it away). The view repaints it when its lines move.
    void setGutter(int width, GutterPainter painter);
    int gutterWidth() const { return m_gutterWidth; }
    void updateGutter();

    qsizetype firstVisibleLine() const;
    // The lines that fit in the viewport, the last one maybe in part.
    qsizetype visibleLineCount() const;
    int lineHeight() const { return m_lineHeight; }
    // The top of line in viewport (and gutter) coordinates.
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
    // How an edit joins the remembered one.
    enum class EditKind {
        Typing,         // text typed with nothing selected
        LineBreak,      // Enter
        DeleteBackward, // one character before the caret
        DeleteForward,  // one character after the caret
        Other,          // one edit of its own
    };
    struct Step
    {
        qsizetype offset;
        QString removed;
        qsizetype insertedLength;
        // Filled when the step is undone, to redo it.
        QString inserted;
    };
    struct UndoGroup
    {
        std::vector<Step> steps;
        qsizetype anchorBefore = 0;
        qsizetype positionBefore = 0;
        qsizetype anchorAfter = 0;
        qsizetype positionAfter = 0;
        EditKind kind = EditKind::Other;
        bool joinable = false; // typed text may still join it
        bool undone = false;
    };
    enum class SelectionUnit { Character, Word, Line };

    void attach(TextDocument *document);
    void ensureVisible(qsizetype offset);
    void onDocumentChanged(const TextChange &change);
    qsizetype adjusted(qsizetype offset, const TextChange &change) const;

    // Edits the document, records the edit for undo and moves the caret
    // after it.
    void edit(qsizetype from, qsizetype to, QStringView text, EditKind kind,
              bool keepCaret = false);
    void applyGroup(UndoGroup &group, bool forward);
    void finishEdit(qsizetype oldAnchor, qsizetype oldPosition);

    void moveCaret(qsizetype position, bool keepAnchor, bool keepColumn = false);
    void setCaretAndAnchor(qsizetype anchor, qsizetype position);
    void caretChanged(qsizetype oldAnchor, qsizetype oldPosition);
    qsizetype validPosition(qsizetype offset) const;
    qsizetype nextPosition(qsizetype offset) const;
    qsizetype previousPosition(qsizetype offset) const;
    qsizetype nextWordPosition(qsizetype offset) const;
    qsizetype previousWordPosition(qsizetype offset) const;
    void wordAt(qsizetype offset, qsizetype &start, qsizetype &end) const;
    qsizetype lineEndOffset(qsizetype line) const;
    qsizetype offsetInLine(qsizetype line, qreal x) const;
    qreal xOf(qsizetype offset) const;
    void moveVertically(qsizetype lines, bool keepAnchor);
    void pageMove(int direction, bool keepAnchor);
    bool handleShortcut(QKeyEvent *event);
    bool isTextInput(const QKeyEvent *event) const;

    void extendMouseSelection(const QPoint &viewportPoint);
    void startDrag();
    void autoScroll();
    void insertFromMime(const QMimeData *mime);
    QMimeData *mimeForSelection() const;
    void updatePrimarySelection();

    void paintLine(QPainter &painter, qsizetype line, int y, const QRect &clip);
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
    std::unique_ptr<TextDocument> m_ownDocument;
    std::unique_ptr<LineLayouts> m_layouts;
    std::unique_ptr<LineStates> m_states;
    const Highlighter *m_highlighter = nullptr;
    std::array<QTextCharFormat, 15> m_styleFormats;
    quint64 m_formatsVersion = 1;
    QList<ExtraHighlight> m_extraHighlights;
    // The lines the paint under way paints, while it does.
    qsizetype m_paintFirst = -1;
    qsizetype m_paintLast = -1;

    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    // The x that Up and Down keep, or negative when it is the caret's own.
    qreal m_wantedX = -1;
    int m_lineHeight = 16;
    int m_ascent = 12;
    qreal m_maxWidth = 0;

    std::optional<UndoGroup> m_undo;
    bool m_ownEdit = false;
    // Edits join one undo step while set (moving text by drag and drop).
    bool m_compound = false;
    bool m_textChangedPending = false;
    TextChange m_lastChange;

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
    QWidget *m_gutter = nullptr;
    friend class TextViewGutter;
    friend class TextViewAccessible;
};

} // namespace textengine
