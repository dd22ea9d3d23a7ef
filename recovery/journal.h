#pragma once
// The recovery journal of one document: everything needed to bring back a
// document whose changes were never saved, in one file.
//
// Layout (UTF-8 header lines, then the text, then a check line):
//   Kalto recovery journal 4
//   path <the document's path, percent-encoded; empty for a new document>
//   encoding utf-8 | windows-1250 | utf-16le | utf-16be | iso-8859-2 | windows-1252
//   breaks lf | crlf | cr
//   changed <ms since the epoch of the last change>
//   file <1 dev inode size mtime-ns ctime-ns observed-ns hash-hex> | file 0
//   link <the file a save wrote through the path, percent-encoded>
//        (only when the path was a symbolic link)
//   kinds <runs of break kinds: u|l|c|r and a count, e.g. "u40 l1 u7"> (only
//    when some break keeps a way of its own: u the usual break, l LF, c CR LF, r CR)
//   text <byte count>
//   (empty line)
//   <the text: UTF-8, line breaks CR LF; a lone surrogate kept as its own
//    three-byte sequence, so that any text comes back exactly>
//   check <BLAKE2b-256 of every byte before this line, hex>
// A UTF-8 byte order mark is the text's first character (U+FEFF), as the file
// reader keeps it, so it comes back with the text; UTF-16 always has one.
// Version 2 (the same fields, UTF-8 and Windows-1250 only) still reads; a
// later version is reported as a newer format, never read in part.
//
// A file is written whole or not at all (see JournalWriter); one that does
// not end in a matching check line is damaged and is never read in part.

#include "recovery/fileidentity.h"

#include "platform/textfile.h"
#include "textengine/textdocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace recovery {

struct JournalHeader
{
    QString path;
    textfile::Format format;
    // The document's file when it was read or last saved.
    FileIdentity file;
    QDateTime changed;
};

// Hands a document's text to f in consecutive pieces, line breaks as CR LF,
// with their kinds. Runs on the journal's own thread, so it may read only
// what nothing changes any more: a copy of the text, or a textengine::TextSnapshot.
using TextSource = std::function<void(const textengine::KindedChunkFunction &f)>;

// The text engine's document as it stood when the snapshot was taken.
TextSource snapshotSource(textengine::TextSnapshot snapshot);

struct Journal
{
    JournalHeader header;
    QString text; // line breaks as CR LF
    // A textengine::BreakKind for each break of text; empty when all are Usual.
    QByteArray breakKinds;
};

enum class ReadResult {
    Ok,
    Damaged,    // cut short, changed, or no journal of ours at all
    NewerFormat // a journal of a later version of the program
};

// Hands the journal's bytes to sink in order, a slice of the text at a time:
// the whole text's bytes are never held. The text is read twice (it must give
// the same text both times). sink returns 0 or an errno, which stops the
// writing and is returned; 0 when all was written.
using ByteSink = std::function<int(QByteArrayView bytes)>;
int writeJournal(const JournalHeader &header, const TextSource &text, const ByteSink &sink);
// The whole journal in one array.
QByteArray serialize(const JournalHeader &header, const TextSource &text);
ReadResult parse(QByteArrayView bytes, Journal &journal);

} // namespace recovery
