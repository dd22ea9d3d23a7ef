/*
 * Finds template files, handles the caret marker in their text, and picks the folder for new ones.
 * takeMarker and withMarker are each other's inverse as long as the text holds no earlier marker
 * of its own. The functions share no state.
 */
#include "tools/templates.h"

#include "platform/messagetexts.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace templates {

QString marker()
{
    return QStringLiteral("||");
}

QString nameFromFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString menuCaption(const QString &name)
{
    QString caption = name;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

QList<Entry> list(const QString &folder)
{
    QList<Entry> entries;
    // QDir takes an empty path as the current folder, which would list unrelated files.
    if (folder.isEmpty())
        return entries;
    const QDir dir(folder);
    // QDir matches name filters without letter case unless told otherwise.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.sbl")}, QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo &fi : files)
        entries.append({nameFromFileName(fi.fileName()), fi.filePath()});
    QCollator collator;
    // Numeric mode compares digits as numbers, so "page2" comes before "page10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&collator](const Entry &a, const Entry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return entries;
}

int takeMarker(QString &text)
{
    // Only the first marker is removed; later "||" pairs, such as an operator in a script, remain
    // text.
    const qsizetype at = text.indexOf(marker());
    if (at < 0)
        return -1;
    text.remove(at, marker().size());
    return int(at);
}

QString withMarker(const QString &text, int position)
{
    // For a text of 4 characters, position 10 becomes 4 and -3 becomes 0.
    const qsizetype at = qBound(qsizetype(0), qsizetype(position), text.size());
    QString marked = text;
    marked.insert(at, marker());
    return marked;
}

QString saveFolder(const QString &programFolder, const QString &userFolder, QString &errorText)
{
    const QFileInfo program(programFolder);
    if (program.isDir() && program.isWritable())
        return program.filePath();
    if (userFolder.isEmpty()) {
        errorText = texts::about(programFolder, texts::TemplatesFolderReadOnly);
        return QString();
    }
    // mkpath also succeeds when the folder exists. The writable test must follow it, as a folder
    // not yet created would fail.
    if (!QDir().mkpath(userFolder) || !QFileInfo(userFolder).isWritable()) {
        errorText = texts::about(userFolder, texts::TemplatesFolderUnusable);
        return QString();
    }
    return userFolder;
}

} // namespace templates
