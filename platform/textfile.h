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
#include <QString>

namespace textfile {

enum class Encoding { Utf8, Windows1250 };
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
};

// Valid UTF-8 (a byte order mark stays in the text as U+FEFF) is read as UTF-8,
// anything else as Windows-1250, where every byte 0x00..0xFF has a character that
// encodes back to the same byte. The break style is the one the bytes use; mixed
// breaks give CrLf; a text without breaks gets the platform's style.
Decoded decode(const QByteArray &bytes);

// Reads a whole file. On failure returns false and sets errorText to the
// system's message (no permission, a folder, no such file).
bool readFile(const QString &path, QByteArray &bytes, QString &errorText);

// The inverse of decode. Returns false, writing nothing to bytes, when a
// character cannot be held by the encoding; problem then says which character
// and on which line (1-based), in Czech, for the user.
bool encode(const QString &rawText, const Format &format, QByteArray &bytes, QString &problem);

// Replaces the file at path with bytes so that on any failure the old file is
// still whole: checked writes, flush, fdatasync, rename, folder fsync. Keeps the
// permission bits; a symbolic link stays a link and its target gets the bytes;
// a file with several hard links or another owner keeps its identity (written in
// place after a verified backup copy beside it). On failure returns false and
// sets errorText to the system's message.
bool saveFile(const QString &path, const QByteArray &bytes, QString &errorText);

} // namespace textfile
