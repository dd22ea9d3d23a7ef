#pragma once
// The document model behind the editor: a piece table over the loaded text
// and an append buffer, kept in a balanced tree whose nodes carry character
// and line-break counts, so that every query and edit is O(log n) and nothing
// copies the whole text.
//
// Offsets count characters (UTF-16 code units) from 0; a line break is held
// as the two characters CR LF and counts two, whatever the file's break
// style. Text handed in may use CR LF, LF or CR breaks: each becomes one
// CR LF break. The model never holds a lone CR or LF, so an offset between a
// break's CR and LF is no place in the text: a position there moves to the
// break's start, the end of a range there moves to the break's end; an empty
// range is a position. Offsets and lines out of range are clamped.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace textengine {

// One edit, as the changed signal reports it. Lengths count characters as
// offsets do; lines count from 0.
struct TextChange
{
    qsizetype offset = 0;
    qsizetype removedLength = 0;
    qsizetype insertedLength = 0;
    qsizetype firstLine = 0; // the line that holds offset
    qsizetype removedBreaks = 0;
    qsizetype insertedBreaks = 0;
};

// Where a place of the text before change stands after it: before the
// change it stays, after it it moves along, inside the removed range it goes
// to the end of the inserted text.
inline qsizetype offsetAfter(qsizetype offset, const TextChange &change)
{
    if (offset < change.offset)
        return offset;
    if (offset >= change.offset + change.removedLength)
        return offset + change.insertedLength - change.removedLength;
    return change.offset + change.insertedLength;
}

// True when change replaced the whole text; lengthAfter is the text's length after it.
inline bool replacesWholeText(const TextChange &change, qsizetype lengthAfter)
{
    return change.offset == 0 &&
           change.removedLength == lengthAfter - change.insertedLength + change.removedLength;
}

// How a line break was written in the file the text came from. Usual is the
// document's own style, which every break typed or pasted takes; the others
// keep a break of a file with mixed breaks as it was. Held one byte a break.
enum class BreakKind : quint8 { Usual = 0, Lf, CrLf, Cr };

// Called with consecutive pieces of a text in order, breaks as CR LF; returns
// false to stop early. A range that starts or ends inside a CR LF is given
// with the whole break, so its pieces may hold one character more at either
// end than asked for: count what they hold, not what was asked.
using ChunkFunction = std::function<bool(QStringView chunk)>;
// The same with the kinds of the breaks whose CR stands in chunk, one each in
// order; kinds is null when all of them are Usual.
using KindedChunkFunction = std::function<bool(QStringView chunk, const BreakKind *kinds)>;

// A stretch of a text as it is held: UTF-16 characters in chars, or when
// chars is null one byte a character in bytes, a byte below 0x80 standing for
// itself, another for the character table gives it.
struct RawChunk
{
    const char16_t *chars = nullptr;
    const quint8 *bytes = nullptr;
    const char16_t *table = nullptr;
    qsizetype size = 0;
};
// The whole text in such stretches, in order, with the kinds of the breaks
// whose CR stands in each as KindedChunkFunction has them.
using KindedRawChunkFunction = std::function<bool(const RawChunk &chunk, const BreakKind *kinds)>;

class TextDocument;

// A text as a file reader makes it, piece by piece, for TextDocument::setText.
// It is kept in blocks: a block whose characters fit (ASCII and at most 128
// others) takes one byte a character, any other block two. A piece may use
// CR LF, LF or CR breaks and may end inside a CR LF: each break becomes one
// CR LF. Copies share the blocks.
class LoadedText
{
public:
    LoadedText();
    explicit LoadedText(QStringView text);
    LoadedText(const LoadedText &other);
    LoadedText(LoadedText &&other) noexcept;
    LoadedText &operator=(const LoadedText &other);
    LoadedText &operator=(LoadedText &&other) noexcept;
    ~LoadedText();

    void append(QStringView text);
    // For a file reader that decodes straight into the text, without a copy:
    // room for n characters at its end (n at most roomInBlock()), to be
    // written with every break as CR LF and no CR LF cut at the end, then
    // handed over with appendWritten, which says how many were written and
    // how many breaks they hold. roomInBlock is never less than 256.
    qsizetype roomInBlock() const;
    char16_t *appendRoom(qsizetype n);
    void appendWritten(qsizetype written, qsizetype breaks);
    // The same one byte a character, into a block that keeps them so: bytes
    // below 0x80 stand for themselves, a character above ASCII for the byte
    // byteOf gives it, which is 0 once the block names all it can (then
    // hand over what was written before it; the next room is a new block).
    quint8 *narrowRoom(qsizetype n);
    quint8 byteOf(char16_t c);
    // Which byte each UTF-16 code unit has in the block narrowRoom gave room
    // in, 0 where byteOf has not named it yet; valid until narrowWritten.
    const quint8 *namedBytes() const;
    void narrowWritten(qsizetype written, qsizetype breaks);
    // At least chars more characters are to come: a long text maps the room
    // it will surely fill in large pages.
    void expectAtLeast(qsizetype chars);
    void clear();
    // Characters (a break counting two) and breaks so far.
    qsizetype length() const;
    qsizetype breakCount() const;
    bool isEmpty() const { return length() == 0; }
    QString toString() const;

private:
    friend class TextDocument;
    struct Data;
    std::unique_ptr<Data> d;
};

// Bytes that the characters and break positions of every document's text
// take now, in this process.
qsizetype heldTextBytes();

// A stretch of a text held as the pieces that made it, sharing their buffers
// (no copy of the characters), with the kinds of its breaks: what an edit
// took out, to be put back exactly as it was. Safe to keep on any thread.
class TextPieces
{
public:
    TextPieces();
    qsizetype length() const;
    bool isEmpty() const { return length() == 0; }
    // The pieces of other after (append) or before (prepend) these.
    void append(const TextPieces &other);
    void prepend(const TextPieces &other);
    QString toString() const;

private:
    friend class TextDocument;
    struct Data;
    std::shared_ptr<const Data> d;
};

// The text as it stood when the snapshot was taken. Cheap to take on the
// window thread (no copy of the text) and safe to read on any thread while the
// document goes on changing.
class TextSnapshot
{
public:
    TextSnapshot();
    qsizetype length() const;
    qsizetype lineCount() const;
    void forEachChunk(qsizetype offset, qsizetype length, const ChunkFunction &f) const;
    void forEachChunk(const ChunkFunction &f) const { forEachChunk(0, length(), f); }
    void forEachKindedChunk(const KindedChunkFunction &f) const;
    // The same as the text is held, without widening what is one byte a
    // character.
    void forEachKindedRawChunk(const KindedRawChunkFunction &f) const;
    QString toString() const;

private:
    friend class TextDocument;
    struct Data;
    std::shared_ptr<const Data> d;
};

class TextDocument : public QObject
{
    Q_OBJECT
public:
    explicit TextDocument(QObject *parent = nullptr);
    // A document holding the snapshot's text, sharing its pieces (no copy):
    // every query of the model over a snapshot, on any thread.
    explicit TextDocument(const TextSnapshot &snapshot, QObject *parent = nullptr);
    ~TextDocument() override;

    // Replaces the whole text, taking a loaded text's blocks as they are.
    // breakKinds, when not empty, holds a BreakKind for each break of text in
    // order: the breaks keep them while they stand. Emits changed.
    void setText(LoadedText text, QByteArray breakKinds = {});
    void setText(const QString &text, QByteArray breakKinds = {});

    qsizetype length() const;
    // At least 1: an empty text is one empty line.
    qsizetype lineCount() const;
    qsizetype lineStart(qsizetype line) const;
    // Without the break.
    qsizetype lineLength(qsizetype line) const;
    qsizetype lineOfOffset(qsizetype offset) const;
    // QChar() outside the text.
    QChar charAt(qsizetype offset) const;
    QString text(qsizetype offset, qsizetype length) const;
    QString lineText(qsizetype line) const;
    QString toString() const;
    void forEachChunk(qsizetype offset, qsizetype length, const ChunkFunction &f) const;
    // The whole text with the kinds of its breaks.
    void forEachKindedChunk(const KindedChunkFunction &f) const;
    // The same pieces, the last one first.
    void forEachChunkBackward(qsizetype offset, qsizetype length, const ChunkFunction &f) const;

    // Edits; each emits changed once, after the text changed (an edit that
    // changes nothing emits nothing).
    void insert(qsizetype offset, QStringView text);
    void remove(qsizetype offset, qsizetype length);
    void replace(qsizetype offset, qsizetype length, QStringView text);
    // The same with pieces taken from this document (or one made from its
    // snapshot), each break keeping its kind.
    void replace(qsizetype offset, qsizetype length, const TextPieces &pieces);
    // The pieces of [offset, offset + length), its ends moved as text() moves them.
    TextPieces pieces(qsizetype offset, qsizetype length) const;

    // The first match of needle at or after from (backward: the last one that
    // starts before from); -1 when there is none. Runs over the pieces without
    // joining the text, a loaded text's one-byte blocks on their bytes; a match
    // may span pieces, blocks and breaks. An empty needle matches nowhere.
    qsizetype find(QStringView needle, qsizetype from,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    qsizetype findBackward(QStringView needle, qsizetype from,
                           Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    TextSnapshot snapshot() const;

Q_SIGNALS:
    void changed(const textengine::TextChange &change);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace textengine
