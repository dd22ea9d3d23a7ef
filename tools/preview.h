#pragma once
// The preview file of a never-saved document: "kaltotmp.htm" in a folder of the
// user's own inside the temporary folder. The name is fixed and the temporary
// folder is shared, so the file is never written through a link or into a
// folder that someone else could have prepared.

#include <QByteArray>
#include <QString>

namespace preview {

// The temporary folder: "TEMP" when set and not empty, else the system's.
QString tempFolder();

// The user's private folder inside tempRoot ("kalto-" and the user id).
QString privateFolder(const QString &tempRoot);

// Writes bytes to privateFolder(tempRoot) + "/kaltotmp.htm", creating the
// folder with mode 0700 when missing. Refuses, before writing anything, when
// the folder is not a real folder owned by the user and closed to others, or
// when the file is a link or not a regular file of the user's. On success sets
// path to the written file; on failure returns false with errorText set.
bool write(const QString &tempRoot, const QByteArray &bytes, QString &path, QString &errorText);

} // namespace preview
