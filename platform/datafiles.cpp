/*
 * Works out paths from the program's folder by asking the disk anew on each call; nothing is
 * cached.
 */
#include "platform/datafiles.h"

#include <QDir>
#include <QFileInfo>

namespace datafiles {

// cleanPath works on the text alone, so the folder need not exist: /usr/bin joined with
// ../share/kalto gives /usr/share/kalto.
QString installedDataFolder(const QString &programDir)
{
    // Set by the build from its install folders (GNUInstallDirs).
    return QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(KALTO_DATA_FROM_BIN));
}

bool runsInstalled(const QString &programDir)
{
    // A plain file of that name does not count.
    return QFileInfo(installedDataFolder(programDir)).isDir();
}

QString locate(const QString &programDir, const QString &name)
{
    QString dir = programDir;
    // A programDir of "/" keeps its single slash.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString beside = dir + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = installedDataFolder(programDir) + QLatin1Char('/') + name;
    return QFileInfo::exists(installed) ? installed : beside;
}

} // namespace datafiles
