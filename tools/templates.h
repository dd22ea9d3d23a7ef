#pragma once
// Document templates: "*.sbl" files whose text holds the caret marker "||" at
// the spot where typing begins. Texts here are document texts (lines separated
// by CR LF), and positions are the editor's offsets.

#include <QList>
#include <QString>

namespace templates {

// The caret marker.
QString marker();

// The name a template file is listed under: the file name without everything
// from its last "." on ("a.b.sbl" gives "a.b"; a name without a dot stays whole).
QString nameFromFileName(const QString &fileName);

// A menu caption that shows name literally ("&" would otherwise make an access key).
QString menuCaption(const QString &name);

struct Entry
{
    QString name; // as listed
    QString path; // the file the entry was built from
};

// The templates of folder: its regular, not hidden "*.sbl" files (extension in
// any letter case), ordered by name. A missing folder gives an empty list.
QList<Entry> list(const QString &folder);

// Removes the first marker of text and returns where it stood, or -1 when
// the text holds none (the text is then left alone).
int takeMarker(QString &text);

// text with the marker inserted at position (clamped to the text).
QString withMarker(const QString &text, int position);

// The folder templates are saved into: programFolder when it is a folder that
// can be written, else userFolder, which is created when missing. Empty, with
// errorText set, when neither can be used.
QString saveFolder(const QString &programFolder, const QString &userFolder, QString &errorText);

} // namespace templates
