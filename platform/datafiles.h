#pragma once
// Where the files the program comes with lie (the element database, the
// templates folder): beside the program, as a program unpacked into a folder of
// its own or run from its build folder has them; else in the data folder of an
// installed program, share/kalto/ beside its bin/ folder.

#include <QString>

namespace datafiles {

// The data folder of an installed program whose executable lies in programDir.
QString installedDataFolder(const QString &programDir);

// Whether the program in programDir is an installed one: its data folder is
// there. Such a program's folder belongs to the system (/usr/bin), and what a
// user changes is kept elsewhere.
bool runsInstalled(const QString &programDir);

// The path of name (a file or a folder): beside the program when it is there,
// else in the installed data folder when it is there, else beside the program
// (the place a message then names).
QString locate(const QString &programDir, const QString &name);

} // namespace datafiles
