#pragma once
// The list of recently used files: full paths, the most recent first.

#include "platform/paths.h"

#include <QString>
#include <QStringList>

namespace history {

constexpr int maxEntries = 10;

// Puts path at the head of list: an entry naming the same file under the
// rules (letter case counts on Posix, not on Windows) is removed first, and the
// list is cut to maxEntries.
void add(QStringList &list, const QString &path, paths::Rules rules = paths::platformRules());

// The caption of a menu item that shows text as it is: "&" does not become an
// access key, control characters show as visible symbols.
QString menuCaption(const QString &text);

// The caption of an entry while the submenu is shown: path relative to baseFolder.
QString relativeCaption(const QString &baseFolder, const QString &path,
                        paths::Rules rules = paths::platformRules());

} // namespace history
