#pragma once
// The choices of the last search of a folder's files, kept in the settings
// file's section "filesearch" so that the next start offers them again: mask
// (string, "*.html;*.css;*.js;*.php"), subfolders (boolean, on), matchcase,
// wholewords and regularexpression (booleans, off). The search text and the
// folder are not kept: the folder offered follows the current document.

#include "filesearch/filesearch.h"

class SettingsIni;

namespace searchsettings {

// Sets query's mask and options from the file (the defaults where a key is missing).
void read(const SettingsIni &ini, filesearch::Query &query);
// False when the settings file could not be written.
bool write(SettingsIni &ini, const filesearch::Query &query);

} // namespace searchsettings
