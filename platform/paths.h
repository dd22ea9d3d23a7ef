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

// The drive part of a path: "C:" or "\\server\share" on Windows; always empty on Posix.
QString drivePart(const QString &path, Rules rules = platformRules());

// The path of file relative to the folder baseFolder (with or without a final
// separator): "..\" for each folder of the base after the common ones, then the
// file's own folders after the common ones, then its name; separators are the
// rules' own ("\" on Windows). Folder names are compared without case on
// Windows. When the drive parts differ, file is returned unchanged.
QString relativePath(const QString &baseFolder, const QString &file, Rules rules = platformRules());

} // namespace paths
