/*
 * Creates the program's folder below the user's state home and hands back its path only after
 * checking what really lies there; a failure at any step yields an empty path and, if the caller
 * asked for it, a message.
 */
#include "platform/statefolder.h"

#include "platform/messagetexts.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace statefolder {

namespace {

QString stateHome()
{
    // XDG: a relative value is invalid and must be ignored.
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

QString failure(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
    return QString();
}

} // namespace

QString pathUnder(const QString &base, QString *errorText)
{
    const QString folder = QDir::cleanPath(base + QStringLiteral("/kalto"));
    if (!QDir().mkpath(base))
        return failure(errorText, texts::about(base, texts::FolderCannotCreate));
    const QByteArray name = QFile::encodeName(folder);
    // An entry that already exists is let through here because the checks below judge it. The mode
    // counts only at creation, so an existing folder with wider permissions is refused, not
    // tightened.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return failure(errorText, texts::about(folder, textfile::reasonText(errno)));
    struct stat st;
    // lstat does not follow links, so a link fails S_ISDIR even when it leads to a private folder.
    if (::lstat(name.constData(), &st) != 0)
        return failure(errorText, texts::about(folder, textfile::reasonText(errno)));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0)
        return failure(errorText, texts::about(folder, texts::FolderNotPrivate));
    return folder;
}

QString path(QString *errorText)
{
    return pathUnder(stateHome(), errorText);
}

} // namespace statefolder
