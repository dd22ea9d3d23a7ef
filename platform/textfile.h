#pragma once
// Documents are bytes on disk; the editor shows characters. This file turns one
// into the other without losing a byte, and writes files so that a failed save
// never damages the file that was there before.
//
// In-memory form of a document text ("raw text"): lines are separated by
// QChar::ParagraphSeparator (U+2029), exactly as QTextDocument::toRawText()
// gives them and as QPlainTextEdit::setPlainText() takes them. Characters that a
// QTextDocument cannot keep inside a line (U+2029, U+FDD0, U+FDD1) are replaced
// on load by stand-ins chosen so that they do not occur in the file, and turned
// back on save.

#include <QByteArray>
#include <QList>
#include <QString>

namespace textfile {

// UTF-16 files always carry their byte order mark, which is not part of the text.
enum class Encoding { Utf8, Windows1250, Utf16Le, Utf16Be };
enum class LineBreak { Lf, CrLf, Cr };

// What a file "is" on disk, kept per document so that a save writes it back the same way.
struct Format
{
    Encoding encoding = Encoding::Utf8;
    LineBreak lineBreak = LineBreak::Lf; // the platform's style for new documents
    // Stand-ins for U+2029, U+FDD0, U+FDD1 in this order; empty when the file held none.
    QString standIns;
};

// The break style new documents get on this platform.
LineBreak platformLineBreak();

struct Decoded
{
    QString rawText; // lines separated by U+2029
    Format format;
    // Set, in Czech for the user, when the bytes cannot be held without changing
    // them (UTF-32, broken UTF-16, no free stand-ins); rawText is then empty and
    // the file must not be opened.
    QString problem;
};

// A UTF-16 byte order mark (LE or BE) gives UTF-16. Otherwise valid UTF-8 (a
// byte order mark stays in the text as U+FEFF) is read as UTF-8, anything else
// as Windows-1250, where every byte 0x00..0xFF has a character that encodes back
// to the same byte. The break style is the one the bytes use; mixed breaks give
// CrLf; a text without breaks gets the platform's style.
Decoded decode(const QByteArray &bytes);

// The characters of bytes exactly as they are, line breaks (CR, LF) included
// and no stand-ins: for files the program parses itself. The encoding is chosen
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

// The reason for a failed file operation (an errno value) in Czech: the
// program's own words for the reasons a file command meets, the system's text
// after a Czech lead-in for any other.
QString reasonText(int error);

// The inverse of decode. Returns false, writing nothing to bytes, when a
// character cannot be held by the encoding; problem then says which character
// and on which line (1-based), in Czech, for the user.
bool encode(const QString &rawText, const Format &format, QByteArray &bytes, QString &problem);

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
