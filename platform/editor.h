#pragma once
// The document editor: a plain multi-line text box that offers exactly the
// operations the program uses on a document. It owns its text model and the
// widget that shows it; nothing outside this class sees either.
//
// Offsets count characters from 0 at the start of the text, a line break
// counting as two characters (CR LF), whatever the break style on disk.
// Texts handed in and out (load, replaceSelection, text, line) use CR LF
// breaks; a lone CR or LF handed in becomes one break too.
//
// Events, in the order a caller can rely on:
// - keyTyped(c) for a key that types a character (Enter and Shift+Enter as
//   CR), emitted before the editor handles the key, and for each character an
//   input method commits, before it is typed; Delete, keys with Ctrl, Alt or
//   Meta and keys that type nothing emit nothing;
// - changed() after the text changed, for whatever reason, with the caret
//   already after the change;
// - savedTextAgain() after changed(), when undo or redo has brought the
//   text back to the saved one (the modified flag is clear again);
// - keyReleased() after any key is released; leftClicked() after the left
//   mouse button is released over the text;
// - zoomRequested(steps) when the wheel is turned with Ctrl held (away from
//   the user: steps > 0); the editor's own zoom is the caller's to change.

#include "platform/textfile.h"
#include "textengine/editingcore.h"
#include "textengine/highlighting.h"
#include "textengine/search.h"
#include "textengine/tagscan.h"
#include "textengine/textdocument.h"
#include "textengine/textedit.h"

#include <QList>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace textengine {
class Highlighter;
class LineStates;
class TextView;
} // namespace textengine

class QPagedPaintDevice;

class Editor : public QWidget
{
    Q_OBJECT
public:
    explicit Editor(QWidget *parent = nullptr);
    ~Editor() override;

    // Lower end of the selection.
    int selStart() const;
    // The caret moves to offset, nothing selected.
    void setSelStart(int offset);
    int selLength() const;
    // Selects length characters from the current selection start.
    void setSelLength(int length);
    // Replaces the selection with text; the caret ends after it. An ordinary
    // change of the document (marks it modified, emits changed) that cannot be undone.
    void replaceSelection(const QString &text);
    bool hasSelection() const;

    // Column (x) and line (y) of the selection's end, both from 0.
    QPoint caretPos() const;
    int lineCount() const;
    QString line(int i) const;
    // The offset where line i starts.
    int lineStart(int i) const;
    // The number of characters, breaks counting two.
    int length() const;
    // The whole text with CR LF breaks.
    Q_INVOKABLE QString text() const;
    // The text's bytes in the file's encoding and break style, encoded piece by
    // piece; false, with problem said in Czech, when a character cannot be held.
    bool encode(QByteArray &bytes, QString &problem) const;
    // The same bytes made piece by piece for a save that writes them as they
    // come; valid while the editor lives and the text does not change.
    textfile::ByteProducer fileBytes() const;
    // The text as it stands now, to be read on any thread while editing goes on.
    textengine::TextSnapshot snapshot() const;

    // Replaces the whole text by a loaded one (any break style; CR LF text is
    // kept without a copy); the modified flag stays clear, the caret stands at
    // the start, no undo.
    void load(textengine::LoadedText text, const textfile::Format &format,
              QByteArray breakKinds = {});
    void load(const QString &text, const textfile::Format &format, QByteArray breakKinds = {});
    const textfile::Format &fileFormat() const { return m_format; }
    // The format the next save writes.
    void setFileFormat(const textfile::Format &format) { m_format = format; }
    // The user's choice of what the next save writes: the encoding, the break
    // style (with format.ownBreaks false every break takes it) and, for UTF-8,
    // whether the text starts with a byte order mark: adding or removing it
    // is an edit of the first character, which undo takes back. The document
    // counts as changed, and formatChosen follows.
    void chooseFileFormat(const textfile::Format &format, bool byteOrderMark);
    // The loaded file's breaks were not all alike and each is written back as
    // it was.
    bool mixedBreaks() const { return m_mixedBreaks && m_format.ownBreaks; }
    // The file's breaks were not all alike when it was read, and it has not
    // been saved with one style since: each can be written back as it was.
    bool hasOwnBreaks() const { return m_mixedBreaks; }
    // The encoding the page's head names for itself (textfile::declaredEncoding).
    bool declaredEncoding(textfile::Encoding &encoding) const;
    // The text starts with a byte order mark (U+FEFF), which a save writes too.
    bool startsWithByteOrderMark() const;

    // A read-only editor takes no typing, command, undo or redo; load still works.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    bool modified() const { return m_modified; }
    // Clearing it marks the text as the saved one.
    void setModified(bool modified);
    // What a save writes, taken as it stands now: the save may run on while
    // editing goes on.
    struct SavePoint
    {
        textengine::TextSnapshot text;
        textfile::Format format;
        qint64 version = -1;
        qint64 state = -1;
    };
    SavePoint savePoint();
    // The text has changed since point was taken.
    bool changedSince(const SavePoint &point) const { return m_version != point.version; }
    // The text of point is in its file now: the saved one. A text changed
    // since stays modified; in a deep history undo back to point clears it.
    void setSaved(const SavePoint &point);

    // One level of undo: undoes the last edit; used again it brings the edit
    // back. With a deeper history it undoes one step.
    void undoOnce();
    bool canUndo() const;
    // The undo history: one level at first. With more steps (at least 2)
    // undoOnce and redo walk back and forth through them, the program's
    // insertions (replaceSelection) are steps too, and the modified flag
    // follows the history: back at the saved text it is clear again.
    void setHistoryDepth(int steps);
    int historyDepth() const { return m_core.historyDepth(); }
    void redo();
    bool canRedo() const;
    // A change of several replacements as one edit that one undo takes back
    // (an edit of the given kind); the selection becomes the edit's
    // selectionAfter.
    void applyEdit(const textengine::TextEdit &edit,
                   textengine::EditKind kind = textengine::EditKind::Command);
    // Types text over the selection as keys do: it joins the typing just
    // before it in one undo step.
    void type(const QString &text);

    // What the editing moves make of keys. The typing hook is asked for each
    // character a key types, after keyTyped: true when it made the edit itself
    // (the character is not typed then). The Tab hook is asked for Tab
    // (backward false) and Shift+Tab: true when it took the key, which
    // otherwise moves the focus. Without hooks neither is asked.
    void setTypingHook(std::function<bool(QChar c)> hook) { m_typingHook = std::move(hook); }
    void setTabHook(std::function<bool(bool backward)> hook) { m_tabHook = std::move(hook); }
    // The columns a tab stands for.
    int tabWidth() const;

    // The clipboard and the selection. Paste does nothing when the clipboard
    // holds no text.
    void copy();
    void cut();
    void paste();
    bool canPaste() const;
    void selectAll();
    // Scrolls so that the caret is in view.
    void ensureCaretVisible();

    // The colouring of the language the file name's extension stands for; an
    // empty name (a document never saved) is coloured as HTML. Shown while
    // highlighting is on (it is at first). The matching tag of the element
    // under the caret is marked in markup while highlighting is on.
    void setFileName(const QString &fileName);
    void setHighlighting(bool on);
    bool highlighting() const { return m_highlighting; }
    // The colouring shown now; null for none.
    const textengine::Highlighter *highlighter() const;
    // The colouring of the document's language, also while highlighting is off,
    // and the colouring state at the start of a line under it (the view's
    // states, or while it does not colour with the language, states the editor
    // keeps for the commands); empty for a document without a language.
    const textengine::Highlighter *languageHighlighter() const { return m_languageHighlighter; }
    std::function<textengine::HighlightState(qsizetype line)> languageLineStates() const;
    // The text, for commands that work out a change of it; they change it
    // through the editor (replaceRange).
    const textengine::TextDocument &document() const { return m_document; }

    // A gutter left of the text with the line numbers, counted from 1.
    void setLineNumbers(bool on);
    bool lineNumbers() const { return m_lineNumbers; }
    // Long lines wrapped at the window's edge.
    void setWordWrap(bool on);
    bool wordWrap() const;
    // Folding (see TextView): the fold on the caret's line unfolds, or else
    // the innermost range around it folds; and every fold unfolds.
    void toggleFold();
    void unfoldAll();

    // The size of the text: steps of one point up (positive) or down from the
    // standard size, kept between minZoom and maxZoom.
    static constexpr int minZoom = -6;
    static constexpr int maxZoom = 30;
    void setZoom(int steps);
    int zoom() const { return m_zoom; }

    // Prints the text on device as it is shown (colours while highlighting is
    // on, line numbers while shown), each page headed by title and its number;
    // returns the number of pages, 0 when the device could not be painted on.
    int print(QPagedPaintDevice *device, const QString &title) const;

    // The selected text with CR LF breaks.
    QString selectedText() const;
    // Search selects what it finds and brings it into view. findNext looks
    // after the selection when the selection is a match itself (from its start
    // otherwise); findPrevious before the selection. Invalid when none.
    textengine::SearchMatch findNext(const textengine::TextSearch &search);
    textengine::SearchMatch findPrevious(const textengine::TextSearch &search);
    // Replaces the selection when it is a match, as one edit that undo takes
    // back; false when it is not a match.
    bool replaceSelectedMatch(const textengine::TextSearch &search, const QString &replacement);
    // Replaces every match as one edit that one undo takes back whole; the
    // caret keeps its place in the text around; returns the number of matches
    // (0, replacing nothing, when the search failed).
    qsizetype replaceAll(const textengine::TextSearch &search, const QString &replacement);
    // The same with the edit found already (by a search over a snapshot of
    // this text, which has not changed since).
    void applyReplaceAll(const textengine::ReplaceAllEdit &edit);
    // Selects a match found and brings it into view.
    void showMatch(const textengine::SearchMatch &match);

    // Puts the caret at the start of line (from 0) and brings it into view.
    void goToLine(int line);

    // The start tag the caret stands in; invalid when there is none.
    tagscan::StartTag startTagAtCaret() const;
    // Replaces length characters at offset with text as one edit that undo
    // takes back; the caret goes to caret when that lies in the new text, else
    // keeps its place around the range (after the new text when inside it).
    void replaceRange(int offset, int length, const QString &text, int caret = -1);
    // The tag under the caret and its match as they are marked now, in text order.
    QList<tagscan::TagSpan> markedTags() const { return m_markedTags; }
    // The bracket at the caret and its partner, each an offset, or -1 when
    // there is none; the finder tells them, and the two found are marked as
    // the matching tag is.
    struct BracketPair
    {
        qsizetype bracket = -1;
        qsizetype partner = -1;
    };
    using BracketFinder = std::function<BracketPair(const Editor &editor, qsizetype caret)>;
    void setBracketFinder(BracketFinder finder);
    BracketPair markedBrackets() const { return m_markedBrackets; }

    // Spaces, tabs and line ends as faint marks.
    void setShowWhitespace(bool on);
    bool showWhitespace() const;
    // Block selection: Shift with the arrows and drags select a rectangle,
    // and typing, deleting, cut and paste act on each of its lines.
    void setBlockSelection(bool on);
    bool blockSelection() const { return m_core.blockMode(); }

    // The widget that shows the text and takes clicks and drops (keys go to
    // the editor, which hands them on), and the caret's place in it.
    QWidget *textArea() const;
    QRect caretRect() const;

    // Room above the text for a bar laid over the editor's top edge, and
    // where the text is shown, in the editor's coordinates.
    void setTopMargin(int pixels);
    QRect textRect() const;

    // ---- For the checks that mark the text (spelling) ------------------
    // The lines in sight: the first and how many fit (the last maybe in part).
    qsizetype firstVisibleLine() const;
    qsizetype visibleLineCount() const;
    // The next line shown below line, past those folded away (past the last
    // line when none).
    qsizetype lineBelow(qsizetype line) const;
    // Ranges drawn with a red wavy underline, beside the matching tags'
    // marks; they move with the text as it is edited, and a range an edit
    // touches goes.
    struct Range
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    void setSpellingMarks(const QList<Range> &marks);
    const QList<Range> &spellingMarks() const { return m_spellingMarks; }
    // Every match of search in sight marked with a background of its own (no
    // search: none); the marks follow the view as it scrolls and the text as
    // it changes.
    void setFoundMarks(const std::optional<textengine::TextSearch> &search);
    const QList<Range> &foundMarks() const { return m_foundMarks; }
    // Adds items to the text's context menu, for the offset it is shown for.
    void setContextMenuHook(std::function<void(QMenu *menu, qsizetype offset)> hook);

Q_SIGNALS:
    // The editor is being destroyed, its text still whole: what reads it
    // (from a child object too, which goes only later) lets go of it now.
    void aboutToGo();
    // The lines in sight changed (scrolled, resized).
    void viewMoved();
    void keyTyped(QChar key);
    void keyReleased();
    void leftClicked();
    void changed();
    // chooseFileFormat changed what the next save writes.
    void formatChosen();
    void savedTextAgain();
    void zoomRequested(int steps);

protected:
    // Keys and input sent to the editor itself go on to its text area.
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // False when the key is taken here and must not reach the text area.
    bool beforeKey(QKeyEvent *event);
    bool beforeInputMethod(QInputMethodEvent *event);
    void applyHighlighter();
    void applyColours();
    void updateGutterWidth();
    void paintGutter(QPainter &painter, const QRect &rect);
    void markTags();
    void showMarks();
    void moveSpellingMarks(const textengine::TextChange &change);
    void markFound();
    bool markup() const;

    textengine::TextDocument m_document;
    textengine::EditingCore m_core{&m_document};
    textengine::TextView *m_view = nullptr;
    textfile::Format m_format;
    bool m_mixedBreaks = false;
    bool m_modified = false;
    // Counts the changes of the text, to tell a text changed since a save point.
    qint64 m_version = 0;
    bool m_loading = false;
    bool m_forwarding = false;
    bool m_committing = false;

    const textengine::Highlighter *m_languageHighlighter = nullptr;
    bool m_highlighting = true;
    bool m_lineNumbers = false;
    int m_gutterDigits = 0;
    int m_zoom = 0;
    int m_wheelSteps = 0;
    QTimer m_tagTimer;
    QList<tagscan::TagSpan> m_markedTags;
    std::function<bool(QChar c)> m_typingHook;
    std::function<bool(bool backward)> m_tabHook;
    BracketFinder m_bracketFinder;
    BracketPair m_markedBrackets;
    QList<Range> m_spellingMarks;
    std::optional<textengine::TextSearch> m_foundSearch;
    QList<Range> m_foundMarks;
    // The language's colouring states while the view does not colour with it.
    mutable std::unique_ptr<textengine::LineStates> m_ownStates;
};
