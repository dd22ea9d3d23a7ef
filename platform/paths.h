#pragma once
// Path arithmetic of the program, under the rules of a platform: on Linux "/"
// separates and names are compared with letter case; on Windows "\" and "/"
// separate, drives exist and names are compared without case.

#include <QString>

namespace paths {

enum class Rules { Posix, Windows };

// The rules of the platform the program runs on.
Rules platformRules();

// The file name part of a path: the text after its last separator (and, on
// Windows, after a drive colon).
QString fileNamePart(const QString &path, Rules rules = platformRules());

// The folder part of a path including its last separator; empty when there is none.
QString folderPart(const QString &path, Rules rules = platformRules());

} // namespace paths
