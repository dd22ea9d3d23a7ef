/*
 * Splits paths purely as text, without touching the disk, so "." and ".." are not resolved. The
 * name and the folder part are both cut at the index from lastSeparator, so joined they give back
 * the path. relativePath takes the drives off both paths, breaks the rest into folder names and
 * counts how many leading names agree before it builds the result.
 */
#include "platform/paths.h"

#include <QStringList>

namespace paths {

Rules platformRules()
{
#ifdef Q_OS_WIN
    return Rules::Windows;
#else
    return Rules::Posix;
#endif
}

static bool isSeparator(QChar c, Rules rules)
{
    if (rules == Rules::Windows)
        return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
    return c == QLatin1Char('/');
}

static qsizetype lastSeparator(const QString &path, Rules rules)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path.at(i), rules))
            return i;
    // -1 spares both callers a special case: adding 1 gives 0, so the name is the whole path and
    // the folder is empty.
    return -1;
}

QString fileNamePart(const QString &path, Rules rules)
{
    return path.mid(lastSeparator(path, rules) + 1);
}

QString folderPart(const QString &path, Rules rules)
{
    return path.left(lastSeparator(path, rules) + 1);
}

QString drivePart(const QString &path, Rules rules)
{
    if (rules == Rules::Posix)
        return QString();
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return path.left(2);
    auto sep = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    if (path.size() >= 2 && sep(path.at(0)) && sep(path.at(1))) {
        // \\server\share: up to the separator after the share name.
        int seen = 0;
        // For \\srv\share\x the first separator found ends srv and the second ends share, so the
        // result is \\srv\share.
        for (qsizetype i = 2; i < path.size(); ++i)
            if (sep(path.at(i)) && ++seen == 2)
                return path.left(i);
        return path;
    }
    return QString();
}

static QStringList folderNames(const QString &folder, Rules rules)
{
    QStringList names;
    QString current;
    for (const QChar c : folder) {
        // Empty names are dropped, so leading, doubled and final separators make no difference:
        // /a//b/ gives a and b.
        if (c == QLatin1Char('/') || (rules == Rules::Windows && c == QLatin1Char('\\'))) {
            if (!current.isEmpty())
                names.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        names.append(current);
    return names;
}

QString relativePath(const QString &baseFolder, const QString &file, Rules rules)
{
    const Qt::CaseSensitivity cs =
        rules == Rules::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString baseDrive = drivePart(baseFolder, rules);
    const QString fileDrive = drivePart(file, rules);
    if (baseDrive.compare(fileDrive, cs) != 0)
        return file;
    const QStringList base = folderNames(baseFolder.mid(baseDrive.size()), rules);
    const QString fileFolder = folderPart(file, rules).mid(fileDrive.size());
    const QStringList own = folderNames(fileFolder, rules);
    // With base /a/b and file /a/c/x.txt, common stops at 1: one ".." for b, then c, then the
    // name, giving ../c/x.txt.
    qsizetype common = 0;
    while (common < base.size() && common < own.size() &&
           base.at(common).compare(own.at(common), cs) == 0)
        ++common;
    const QString sep = rules == Rules::Windows ? QStringLiteral("\\") : QStringLiteral("/");
    QString result;
    for (qsizetype i = common; i < base.size(); ++i)
        result += QStringLiteral("..") + sep;
    for (qsizetype i = common; i < own.size(); ++i)
        result += own.at(i) + sep;
    return result + fileNamePart(file, rules);
}

} // namespace paths
