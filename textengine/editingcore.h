#pragma once
// The editing core: the caret and the selection over a TextDocument, the
// moves of the caret, the edits a user or the program makes, and the undo
// history of those edits. It needs no window: a view shows its document and
// selection and turns keys, the mouse and input methods into its commands.
//
// Offsets are the document's (a line break counts two). The caret is the
// moving end of the selection; it never stands inside a surrogate pair,
// between a letter and its combining marks or inside a line break.
//
// Undo: every edit made through the core is recorded as one step of the
// history, a command's several replacements too. A step joins the one before
// it only when both are typing (or both delete one character the same way),
// the new one is adjacent, comes within joinInterval of the last one, and the
// selection did not move in between. The history keeps historyDepth() steps
// (one at first: undo takes the last edit back, redo brings it back, until the
// next edit replaces it) and at most a bounded number of characters, the
// newest step always. A program's insertion is undoable only in a history of
// more than one step; otherwise it forgets the history. A change made to the
// document from outside the core forgets the history as well.

#include "textengine/textdocument.h"
#include "textengine/textedit.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace textengine {

// Where the columns of a line stand across, for moves up and down that keep
// their x, and how many lines a page holds.
class LineGeometry
{
public:
    virtual ~LineGeometry() = default;
    virtual qreal xOfColumn(qsizetype line, qsizetype column) = 0;
    virtual qsizetype columnAt(qsizetype line, qreal x) = 0;
    virtual qsizetype pageLines() = 0;
    // When the view shows lines in rows of its own (wrapped): the offset at
    // x rows rows below (above when negative) offset's row, as far as there
    // are rows, or -1 when offset is on the first or last row already; x and
    // xOfColumn are then measured in rows. -2 when rows are lines.
    virtual qsizetype offsetRowsAway(qsizetype offset, qsizetype rows, qreal x)
    {
        Q_UNUSED(offset);
        Q_UNUSED(rows);
        Q_UNUSED(x);
        return -2;
    }
};

// What an edit is, which decides how it joins the step before it.
enum class EditKind {
    Typing,         // typed text, over the selection or at the caret
    LineBreak,      // Enter: a step of its own
    DeleteBackward, // one character before the caret
    DeleteForward,  // one character after the caret
    Paste,          // the clipboard, a drop, a middle click
    Insertion,      // the program's insertion (a tag, a template, a date)
    Command,        // anything else: a range removed or replaced, a command
};

enum class CaretMove {
    NextChar,
    PreviousChar,
    NextWord,
    PreviousWord,
    LineStart,
    LineEnd,
    DocumentStart,
    DocumentEnd,
    LineDown,
    LineUp,
    PageDown,
    PageUp,
};

// A rectangle of the text between two corners, in display columns (a tab
// reaches to the next tab stop) that may stand past a line's end.
struct BlockSelection
{
    qsizetype anchorLine = 0;
    qsizetype anchorColumn = 0;
    qsizetype caretLine = 0;
    qsizetype caretColumn = 0;

    qsizetype top() const { return std::min(anchorLine, caretLine); }
    qsizetype bottom() const { return std::max(anchorLine, caretLine); }
    qsizetype left() const { return std::min(anchorColumn, caretColumn); }
    qsizetype right() const { return std::max(anchorColumn, caretColumn); }
};

// The nearest column at or before (or after) column where line may be cut
// for layout (never inside a letter).
qsizetype cutBefore(const TextDocument *document, qsizetype line, qsizetype column);
qsizetype cutAfter(const TextDocument *document, qsizetype line, qsizetype column);

class EditingCore : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 joinInterval = 500; // ms
    // Characters the history holds at most besides its newest step.
    static constexpr qsizetype defaultHistoryCharacters = qsizetype(32) << 20;
    // apply() makes at least this many replacements one change of the range
    // they span when that range holds at most joinedSpanPerReplacement
    // characters for each.
    static constexpr qsizetype joinedReplacements = 64;
    static constexpr qsizetype joinedSpanPerReplacement = 4096;

    // The document must outlive the core.
    explicit EditingCore(TextDocument *document, QObject *parent = nullptr);
    ~EditingCore() override;

    TextDocument *document() const { return m_document; }

    // The geometry for vertical moves; not owned. Without one a column is
    // one unit wide and a page is 20 lines.
    void setGeometry(LineGeometry *geometry) { m_geometry = geometry; }

    // --- Caret and selection
    qsizetype position() const { return m_position; }
    qsizetype anchor() const { return m_anchor; }
    TextSelection selection() const { return {m_anchor, m_position}; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_position); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_position); }
    bool hasSelection() const { return m_anchor != m_position; }
    // With CR LF breaks.
    QString selectedText() const;
    qsizetype caretLine() const;
    qsizetype caretColumn() const;
    // Selects from anchor to position (both made valid places).
    void setSelection(qsizetype anchor, qsizetype position);
    // Moves the caret to offset; the anchor stays with keepAnchor, else goes along.
    void setCaret(qsizetype offset, bool keepAnchor = false);
    void selectAll();
    void move(CaretMove move, bool select);
    // Moves the caret lines down (up when negative), keeping its x; selecting
    // past the first or last line reaches the text's start or end.
    void moveLines(qsizetype lines, bool select);

    // --- Block selection
    // In block mode Shift with the arrows selects a rectangle (see
    // moveBlockCaret), and typing, deleting and pasting act on each of its
    // lines: a line too short to reach the rectangle's left edge is padded
    // with spaces up to it when text goes in. A character belongs to the
    // rectangle when its first column does; text goes in before the first
    // character that starts at or right of the column (after a tab the
    // column falls inside). Several lines pasted at a caret go in as a
    // block there. Turning the mode off leaves the ordinary selection
    // between the corners.
    void setBlockMode(bool on);
    bool blockMode() const { return m_blockMode; }
    // A block is there in block mode only, once selected; any other move or
    // edit ends it. The anchor and the caret stand at the corners' places
    // in their lines meanwhile.
    bool hasBlock() const { return m_block.has_value(); }
    BlockSelection block() const { return m_block.value_or(BlockSelection{}); }
    void setBlock(const BlockSelection &block);
    // Moves the block's caret corner (the caret's place when there is no
    // block yet) by a character, a line, a page or to the line's start or end;
    // left and right go on past a line's end.
    void moveBlockCaret(CaretMove move);
    void setTabWidth(int columns);
    int tabWidth() const { return m_tabWidth; }
    // The display column of column in line, and the first column of line
    // whose character starts at or after a display column (the line's
    // length when none does).
    qsizetype displayColumn(qsizetype line, qsizetype column) const;
    qsizetype columnAtDisplay(qsizetype line, qsizetype displayColumn) const;

    // --- Places in the text
    qsizetype validPosition(qsizetype offset) const;
    qsizetype nextPosition(qsizetype offset) const;
    qsizetype previousPosition(qsizetype offset) const;
    qsizetype nextWordPosition(qsizetype offset) const;
    qsizetype previousWordPosition(qsizetype offset) const;
    // The word, run of separators or run of spaces at offset.
    void wordAt(qsizetype offset, qsizetype &start, qsizetype &end) const;
    qsizetype lineEnd(qsizetype line) const;

    // --- Edits; each is one step of the history (or joins the last one)
    // Types text over the selection or at the caret.
    void type(QStringView text);
    // Enter (over the selection, which makes it an edit of its own kind).
    void breakLine();
    // Backspace and Delete: the selection, else one character (a letter
    // with its marks forward, one character back).
    void deleteBackward();
    void deleteForward();
    void deleteWordBackward();
    void deleteWordForward();
    void deleteToLineEnd();
    void removeSelection();
    // Replaces the selection with text of the given kind; the caret ends after it.
    void insert(QStringView text, EditKind kind);
    // Replaces [from, to) with text; the caret ends after it.
    void edit(qsizetype from, qsizetype to, QStringView text, EditKind kind);
    // Replaces [from, to) with text as a command; the caret and the anchor
    // keep their places in the text around the range (one inside it goes to
    // the end of the new text).
    void replace(qsizetype from, qsizetype to, QStringView text);
    // Applies several replacements as one step; the selection becomes the
    // edit's selectionAfter.
    void apply(const TextEdit &edit, EditKind kind = EditKind::Command);

    // While read-only, no edit, undo or redo changes the text (a load still does).
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // --- History
    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    void undo();
    void redo();
    void clearHistory();
    // Steps kept (at least 1); fewer when they hold too many characters.
    void setHistoryDepth(int steps);
    int historyDepth() const { return m_depth; }
    void setHistoryCharacterLimit(qsizetype characters);
    // Characters the history holds now.
    qsizetype historyCharacters() const { return m_historyCharacters; }
    // The text as it stands now is the saved one; isClean() tells whether
    // undo and redo have come back to it (in a deep history no edit joins a
    // step made before the mark). forgetClean() leaves no text clean.
    void markClean();
    void forgetClean() { m_cleanState = -1; }
    // The text as it stands now, for a markClean(state) once it is saved;
    // in a deep history no edit joins the step it ends any more.
    qint64 cleanPoint();
    void markClean(qint64 state) { m_cleanState = state; }
    bool isClean() const { return m_cleanState >= 0 && m_cleanState == currentState(); }
    // The clock the joining of steps reads, in milliseconds; for tests.
    void setClock(std::function<qint64()> now) { m_clock = std::move(now); }
    // True while the core changes the document itself.
    bool isEditing() const { return m_editing; }

Q_SIGNALS:
    // Every change of the document, as it happens, before the caret is put right.
    void documentChanged(const textengine::TextChange &change);
    // After an edit is complete, with the caret in its place (once for a
    // step of several replacements); a slot may edit on.
    void textChanged();
    // The caret or the anchor moved from where they were.
    void selectionMoved(qsizetype oldAnchor, qsizetype oldPosition);
    // The block came, went or changed its corners.
    void blockChanged();

private:
    // What an edit took out and put in, as the document's pieces: brought
    // back, each break keeps the kind it had.
    struct Step
    {
        qsizetype offset;
        TextPieces removed;
        qsizetype insertedLength;
        // Filled while the step is undone, to redo it.
        TextPieces inserted;
    };
    struct Group
    {
        std::vector<Step> steps; // in the order applied
        TextSelection before;
        TextSelection after;
        EditKind kind = EditKind::Command;
        qint64 time = 0;
        // The text after this step, told apart from every other.
        qint64 state = 0;
        qsizetype characters() const;
    };

    void onDocumentChanged(const TextChange &change);
    void dropBlock();
    // Selects block, its corners' places as anchor and caret.
    void placeBlock(const BlockSelection &block);
    QString blockText() const;
    // Replaces block's part of each line with the line's text from
    // lines (the first for every line when it holds one), as one step; the
    // block ends as a column after the text.
    void replaceBlock(BlockSelection block, const QStringList &lines, EditKind kind);
    // Backspace and Delete on a block that is a column only.
    void deleteInColumn(bool backward);
    // Backspace or Delete on a selection or a block; false when there is neither.
    bool deleteSelected(bool backward);
    qsizetype widthOf(QStringView text, qsizetype fromColumn) const;
    // Puts [from, to) in order: clamped, never half way through a break.
    void normalize(qsizetype &from, qsizetype &to) const;
    // Applies a replacement of [from, to) and returns the step that undoes it.
    Step replaceRange(qsizetype from, qsizetype to, QStringView text);
    bool joins(EditKind kind, qsizetype from, qsizetype to, qint64 now) const;
    void record(Group group);
    void trimHistory();
    void applyGroup(Group &group, bool forward);
    // Undo (forward false) or redo: the newest group of from goes to to, applied.
    void moveThroughHistory(std::deque<Group> &from, std::deque<Group> &to, bool forward);
    void finish(const TextSelection &old);
    void setCaretAndAnchor(qsizetype anchor, qsizetype position);
    void moveCaret(qsizetype position, bool keepAnchor, bool keepColumn = false);
    void selectionSet(const TextSelection &old);
    qreal xOf(qsizetype offset);
    qsizetype offsetInLine(qsizetype line, qreal x);
    qint64 now() const;
    // The text as the history stands now: the state of the last step done.
    qint64 currentState() const { return m_done.empty() ? m_baseState : m_done.back().state; }

    TextDocument *m_document;
    LineGeometry *m_geometry = nullptr;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    // The x that Up and Down keep, or negative when it is the caret's own.
    qreal m_wantedX = -1;
    bool m_blockMode = false;
    std::optional<BlockSelection> m_block;
    int m_tabWidth = 8;

    std::deque<Group> m_done;
    std::deque<Group> m_undone;
    int m_depth = 1;
    qsizetype m_characterLimit = defaultHistoryCharacters;
    qsizetype m_historyCharacters = 0;
    // The last step may take the next edit in: no move, undo or outside
    // change came since.
    bool m_mayJoin = false;
    bool m_readOnly = false;
    // States of texts: the one before the oldest step kept, the saved one
    // (negative for none), the last given out.
    qint64 m_baseState = 0;
    qint64 m_cleanState = 0;
    qint64 m_lastState = 0;
    bool m_editing = false;
    bool m_textChangedPending = false;
    TextChange m_lastChange;
    std::function<qint64()> m_clock;
};

} // namespace textengine
