/*
 * Reads a mask such as "*.htm*;*.txt" into regular expressions and tests file names against them.
 * The single test, the reusable matcher and the folder listing share the same two helpers, so they
 * agree on every name. A listing is read unsorted, filtered and only then sorted.
 */
#include "settings/filemask.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace filemask {

// The all-files entry has to stay last: with no filter chosen, FilePanel::applyFileMask() falls
// back to the last index.
const QList<Filter> &filters()
{
    static const QList<Filter> list = {
        {QStringLiteral("HTML soubory (*.htm,*.html)"), QStringLiteral("*.htm*")},
        {QStringLiteral("PHP soubory (*.php*)"), QStringLiteral("*.php*")},
        {QStringLiteral("Textové soubory (*.txt)"), QStringLiteral("*.txt")},
        {QStringLiteral("INI soubory (*.ini)"), QStringLiteral("*.ini")},
        {QStringLiteral("CSS soubory (*.css)"), QStringLiteral("*.css")},
        {QStringLiteral("Všechny soubory (*.*)"), QStringLiteral("*.*")},
    };
    return list;
}

static QList<QRegularExpression> patterns(const QString &mask)
{
    QList<QRegularExpression> result;
    for (QString pattern : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        // A part of blanks only, as in "*.txt; ", gives no pattern; a mask left without patterns
        // matches no name.
        if (pattern.isEmpty())
            continue;
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        // The expression is anchored at both ends, so "*.txt" takes "a.txt" but not "a.txt.bak".
        result.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                         QRegularExpression::CaseInsensitiveOption));
    }
    return result;
}

static bool matchesAny(const QString &name, const QList<QRegularExpression> &res)
{
    return std::any_of(res.begin(), res.end(),
                       [&](const QRegularExpression &re) { return re.match(name).hasMatch(); });
}

bool matches(const QString &name, const QString &mask)
{
    return matchesAny(name, patterns(mask));
}

Matcher::Matcher(const QString &mask) : m_patterns(patterns(mask)) {}

bool Matcher::matches(const QString &name) const
{
    return matchesAny(name, m_patterns);
}

QStringList listFiles(const QString &folder, const QString &mask)
{
    const QList<QRegularExpression> res = patterns(mask);
    QStringList names;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort))
        if (matchesAny(name, res))
            names.append(name);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Names equal but for case fall back to the exact comparison, which fixes their order:
        // "A.txt" comes before "a.txt".
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace filemask
