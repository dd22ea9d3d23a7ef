#pragma once
// The document editor: a plain multi-line text box over QPlainTextEdit that
// offers exactly the operations the program uses on a document.
//
// Offsets count characters from 0 at the start of the text, a line break
// counting as two characters (CR LF), whatever the break style on disk.
// Texts handed in and out (replaceSelection, text, line) use CR LF breaks.

#include "platform/textfile.h"

#include <QPlainTextEdit>
#include <QPoint>

class Editor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit Editor(QWidget *parent = nullptr);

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

    // Column (x) and line (y) of the selection's end, both from 0.
    QPoint caretPos() const;
    int lineCount() const;
    QString line(int i) const;
    // The whole text with CR LF breaks.
    QString text() const;

    // Replaces the whole text by a loaded one (lines separated by U+2029); the
    // modified flag stays clear, the caret stands at the start, no undo.
    void loadRawText(const QString &rawText, const textfile::Format &format);
    // The text as it goes to disk (lines separated by U+2029).
    QString rawText() const;
    const textfile::Format &fileFormat() const { return m_format; }

    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // One level of undo: undoes the last edit; used again it brings the edit back.
    void undoOnce();
    bool canUndo() const;

    // Converts between offsets and positions of the underlying document.
    int offsetOfPosition(int position) const;
    int positionOfOffset(int offset) const;

Q_SIGNALS:
    // A character was typed; emitted before the editor handles it.
    void keyTyped(QChar key);
    void keyReleased();
    void leftClicked();
    // The text changed, for whatever reason.
    void changed();

protected:
    // Only text goes in, as plain text; clipboard or dropped data without text
    // (empty, or an image only) is refused, never handed to the widget.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void forgetUndo();

    textfile::Format m_format;
    bool m_modified = false;
    bool m_loading = false;
    bool m_inUndo = false;
    bool m_lastWasUndo = false;
};
