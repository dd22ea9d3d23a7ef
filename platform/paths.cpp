#include "platform/paths.h"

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

} // namespace paths
