#pragma once
// The program's private folder in the user's state folder
// ($XDG_STATE_HOME/kalto, by default ~/.local/state/kalto): what must survive a
// crash of the program but is no setting (recovery journals, records of saves
// that were interrupted). Only the user may enter it.

#include <QString>

namespace statefolder {

// The folder's path, created with mode 0700 when missing (parents with the
// usual mode). Empty, with errorText set, when it cannot be made or when what
// is there is not a real folder (a link, a file) owned by the user and closed
// to others; nothing is ever written into such a folder.
QString path(QString *errorText = nullptr);

// The folder under a base given explicitly (tests, and path() with the
// user's state home): base + "/kalto", with the same checks.
QString pathUnder(const QString &stateHome, QString *errorText = nullptr);

} // namespace statefolder
