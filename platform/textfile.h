#pragma once
// Documents are bytes on disk; the editor shows characters. This file turns one
// into the other without losing a byte, and writes files so that a failed save
// never damages the file that was there before.
//
// In memory a document's lines are separated by CR LF, whatever the file uses
// (the form the editor's text model keeps without a copy); every other
// character stands for itself. A file whose lines end in different ways keeps
// the way of each break beside the text (textengine::BreakKind), so that each
// is written back as it was read.

#include "textengine/textdocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

namespace textfile {

// UTF-16 files always carry their byte order mark, which is not part of the text.
// ISO-8859-2 and Windows-1252 (also for pages that say ISO-8859-1) are read
// only when a file says so (declaredEncoding).
enum class Encoding { Utf8, Windows1250, Utf16Le, Utf16Be, Iso88592, Windows1252 };
enum class LineBreak { Lf, CrLf, Cr };

// What a file "is" on disk, kept per document so that a save writes it back the same way.
struct Format
{
    Encoding encoding = Encoding::Utf8;
    // The break new lines get and every break without a kind of its own: the
    // file's most common one; the platform's style for new documents.
    LineBreak lineBreak = LineBreak::Lf;
    // A break read with a way of its own (a file with mixed breaks) is written
    // back that way; false once the user chose one style for every break.
    bool ownBreaks = true;

    friend bool operator==(const Format &a, const Format &b)
    {
        return a.encoding == b.encoding && a.lineBreak == b.lineBreak && a.ownBreaks == b.ownBreaks;
    }
    friend bool operator!=(const Format &a, const Format &b) { return !(a == b); }
};

// The break style new documents get on this platform.
LineBreak platformLineBreak();

// The encoding's name for the user ("UTF-8", "ISO-8859-2", ...).
QString encodingName(Encoding encoding);
// What a status bar shows of a document's format: "UTF-8 · CR LF",
// "UTF-8 BOM · LF", "Windows-1250 · smíšené konce řádků".
QString formatCaption(const Format &format, bool byteOrderMark, bool mixedBreaks);

struct Decoded
{
    textengine::LoadedText text; // lines separated by CR LF
    Format format;
    // When the file's breaks are not all alike: a textengine::BreakKind for
    // each break of text, in order (for TextDocument::setText); else empty.
    QByteArray breakKinds;
    // The text holds U+0000 or many other control characters: the file is
    // hardly text, and an edit the user did not mean could damage it.
    bool binary = false;
    // Set, in Czech for the user, when a file that meant to be UTF-8 was not
    // and was read in another encoding: which line, which encoding.
    QString notice;
    // Set, in Czech for the user, when the bytes cannot be held without changing
    // them (UTF-32, broken UTF-16); text is then empty and the file must not be
    // opened.
    QString problem;
};

// The encoding head (a file's first 1,024 bytes) declares: a meta element's
// charset (also in a Content-Type content attribute, not in a comment), an
// XML declaration's encoding, a style sheet's @charset. False when it names
// none this program reads.
bool declaredEncoding(QByteArrayView head, Encoding &encoding);

// A UTF-16 byte order mark (LE or BE) gives UTF-16. Otherwise valid UTF-8 (a
// byte order mark stays in the text as U+FEFF) is read as UTF-8, anything else
// in the 8-bit encoding the file declares, else as Windows-1250; in each every
// byte 0x00..0xFF has a character that encodes back to the same byte. The break style is the one
// the bytes use most (with mixed breaks, breakKinds says each one's); a text without breaks gets
// the platform's style.
Decoded decode(const QByteArray &bytes);

// The characters of bytes exactly as they are, line breaks (CR, LF) as they
// stand: for files the program parses itself. The encoding is chosen
// as decode chooses it; problem is set when decode would refuse the bytes.
struct PlainText
{
    QString text;
    Encoding encoding = Encoding::Utf8;
    QString problem;
};
PlainText decodePlain(const QByteArray &bytes);
// The inverse of decodePlain; false, with problem set, when a character cannot
// be held by the encoding.
bool encodePlain(const QString &text, Encoding encoding, QByteArray &bytes, QString &problem);

// The largest file that readFile reads: a document takes several times its size
// in memory, and beyond this the program could not hold it.
constexpr qint64 maxFileSize = (qint64(1) << 30) - 1;

// Reads a whole ordinary file of at most maxFileSize bytes. On failure returns
// false and sets errorText to the reason in Czech (no permission, a folder, not
// an ordinary file, too big, no such file).
bool readFile(const QString &path, QByteArray &bytes, QString &errorText);

// Opens path for reading when it is an ordinary file of at most maxFileSize
// bytes, without waiting on a named pipe or a device that stands at the name
// now; the descriptor (close it), or -1 with errorText set to the reason in
// Czech. For every path the user did not just choose: another program may
// have put anything there.
int openOrdinary(const QString &path, QString &errorText);

// Sees a file's bytes as readDocument reads them: piece stands at offset in
// the file. Every pass over the file starts with a call at offset 0 (its piece
// may be empty), and what was seen before that call no longer counts.
using PieceObserver = std::function<void(qint64 offset, QByteArrayView piece)>;

// How many bytes readDocument reads at a time unless told otherwise.
constexpr qsizetype readPieceSize = qsizetype(1) << 20;

// readFile and decode in one, with the same refusals, messages and result,
// but reading the file in pieces of pieceSize bytes and decoding each as it
// comes, so that the file's bytes are never all held beside their text. A
// file that is not UTF-8 is read again from the start as Windows-1250. A file
// whose size or times change while it is read is read again; when that keeps
// happening it is refused, so that the text is never made of two versions of
// the file. On failure returns false and sets errorText to the reason in Czech
// (for bytes that cannot be held, decoded.problem says the same).
bool readDocument(const QString &path, Decoded &decoded, QString &errorText,
                  const PieceObserver &observe = {}, qsizetype pieceSize = readPieceSize);
// readDocument in the encoding the user chose, whatever the file declares or
// starts with (a UTF-16 byte order mark is then two characters). UTF-8 bytes
// that are not valid are refused (decoded.problem names the line): reading
// them as UTF-8 could not keep them. UTF-16 cannot be chosen.
bool readDocumentAs(const QString &path, Encoding encoding, Decoded &decoded, QString &errorText,
                    const PieceObserver &observe = {}, qsizetype pieceSize = readPieceSize);

// A file name's bytes as the program holds names, when they come back from
// it exactly; false for bytes that are not valid UTF-8 (the name would stand
// for another file).
bool decodeFileName(const QByteArray &name, QString &path);
// The same bytes for a message: what is UTF-8 as text, any other byte as \xNN.
QString shownFileName(const QByteArray &name);

// Whether a path can be opened: a file exists at it (Exists), or nothing does
// and a new document may take it (Free), or neither, with errorText saying why
// in Czech (a name too long, a part of the path that is not a folder).
enum class PathState { Exists, Free, Unusable };
PathState pathState(const QString &path, QString &errorText);

// The reason for a failed file operation (an errno value) in Czech: the
// program's own words for the reasons a file command meets, the system's text
// after a Czech lead-in for any other.
QString reasonText(int error);

// Turns a text that arrives in pieces into the bytes of a file: a document
// text (CR LF, or a lone CR or LF, is one break, written in the file's style)
// or in plain mode every character as itself. A piece may end inside a break
// or a surrogate pair. A UTF-16 text starts with its byte order mark.
class Encoder
{
public:
    explicit Encoder(const Format &format);
    Encoder(Encoding encoding, LineBreak lineBreak, bool plain);

    // Appends the bytes of piece to out. False, appending nothing, when a
    // character cannot be held by the encoding; problem() then says which
    // character and on which line (1-based), in Czech, for the user.
    bool add(QStringView piece, QByteArray &out);
    // The same for a piece held one byte a character (textengine::RawChunk).
    bool add(const textengine::RawChunk &piece, QByteArray &out);
    // The kinds of the breaks that the next pieces start, one each in order
    // (as TextDocument::forEachKindedChunk gives them); null writes each in
    // the file's style. A kind other than Usual is written as it says, unless
    // the format's ownBreaks is false.
    void setBreakKinds(const textengine::BreakKind *kinds)
    {
        m_kinds = m_ownBreaks ? kinds : nullptr;
    }
    // After the last piece: false when the text ended inside a surrogate pair.
    bool finish(QByteArray &out);
    const QString &problem() const { return m_problem; }

private:
    char *putUnit(char *o, char16_t u) const;
    char *putBreak(char *o);
    bool putCodePoint(char *&o, char32_t cp);
    bool fail(char32_t cp);
    template <typename Unit>
    bool addUnits(const Unit *s, qsizetype n, const char16_t *table, QByteArray &out);

    Encoding m_encoding;
    bool m_plain;
    char m_break[2] = {};
    int m_breakLength = 0;
    const textengine::BreakKind *m_kinds = nullptr;
    bool m_ownBreaks = true;
    bool m_started = false;
    bool m_afterCr = false;
    char16_t m_pendingHigh = 0;
    qsizetype m_line = 1;
    QString m_problem;
};

// The inverse of decode for a whole text. Returns false, writing nothing to
// bytes, when a character cannot be held by the encoding; problem then says
// which character and on which line (1-based), in Czech, for the user.
bool encode(QStringView text, const Format &format, QByteArray &bytes, QString &problem);

// Replaces the file at path with bytes so that on any failure the old file is
// still whole: checked writes, flush, fdatasync, rename, folder fsync. Keeps the
// permission bits, the group, the access ACL and the user.* extended
// attributes, and never widens a permission; a symbolic link stays a link and
// its target gets the bytes. Where a rename would change what the file is
// (several hard links, another owner, attributes or group that cannot be set
// on a new file) or is impossible (a folder that refuses new files), the file
// is rewritten in place after a verified, synced backup copy (beside it, or in
// the state folder) and a synced record of the save in the state folder; a
// failure restores from the copy. A file without any write bit is not written,
// also not by root. Temporary files that a killed save of the same file left
// are removed first. On failure returns false and sets errorText to the reason
// in Czech.
bool saveFile(const QString &path, const QByteArray &bytes, QString &errorText);

// The file a save to path writes: path itself, or where its chain of
// symbolic links ends (relative links taken from their own folder); path
// when the chain cannot be followed.
QString saveTarget(const QString &path);

// Takes the bytes of a file piece by piece, in order; false stops the save.
using ByteSink = std::function<bool(QByteArrayView chunk)>;
// Hands a file's bytes to sink; false, with problem said in Czech, when they
// cannot be made (a character the encoding cannot hold).
using ByteProducer = std::function<bool(const ByteSink &sink, QString &problem)>;
// saveFile for bytes made while they are written, so that no whole copy of
// them is held (the in-place route gathers them first: it writes them twice).
// produce is called once; when it fails, the file stays as it was.
bool saveFile(const QString &path, const ByteProducer &produce, QString &errorText);

// The bytes of a text in a file's encoding and break style (the kinds of its
// breaks kept), made a piece at a time on whatever thread calls it; false,
// with problem said in Czech, when a character cannot be held.
ByteProducer textBytes(textengine::TextSnapshot text, const Format &format);

// An in-place save that was cut short (the program was killed while it
// rewrote a file): the file may be incomplete, backup holds its old text.
struct InterruptedSave
{
    QString target;
    QString backup;
    QString record;
};

// Looks at the saves that earlier runs left unfinished: removes the temporary
// files of ordinary saves, and the backups of in-place saves that had finished
// or had not yet cut their file. Returns the in-place saves whose file may be
// incomplete, for the user to decide.
QList<InterruptedSave> interruptedSaves();
// Puts the backup's text back into the file (through saveFile); on success the
// backup and the record go. On failure errorText says why; both stay.
bool restoreInterruptedSave(const InterruptedSave &save, QString &errorText);
// Leaves the file and the backup as they are and forgets the save.
void forgetInterruptedSave(const InterruptedSave &save);

} // namespace textfile
