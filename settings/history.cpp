/*
 * Moves a used path to the front of a bounded list and makes menu captions from paths.
 */
#include "settings/history.h"

#include "platform/displaytext.h"

namespace history {

void add(QStringList &list, const QString &path, paths::Rules rules)
{
    const Qt::CaseSensitivity cs =
        rules == paths::Rules::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(path, cs) == 0) {
            list.removeAt(i);
            break;
        }
    }
    // Cut to 9 before the new path goes in, so the list ends with at most 10.
    while (list.size() > maxEntries - 1)
        list.removeLast();
    list.prepend(path);
}

QString menuCaption(const QString &text)
{
    // A tab would start the shortcut column, a line break a second line.
    QString caption = displaytext::visible(text);
    // Menus read a doubled ampersand as a plain one: R&D shows as such only when written R&&D.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

QString relativeCaption(const QString &baseFolder, const QString &path, paths::Rules rules)
{
    return menuCaption(paths::relativePath(baseFolder, path, rules));
}

} // namespace history
