/*
 * Moves a search query's mask, subfolder choice and options between the query and the settings
 * file. Both directions use the same section and keys, so a key changed in one must change in the
 * other.
 */
#include "filesearch/searchsettings.h"

#include "settings/settingsini.h"
#include "settings/settingskeys.h"

namespace searchsettings {

using namespace settingskeys;

void read(const SettingsIni &ini, filesearch::Query &query)
{
    const filesearch::Query defaults;
    query.mask = ini.readString(FileSearch, SearchMask, defaults.mask);
    // A stored mask of nothing but blanks counts as missing, so the default mask replaces it.
    if (query.mask.trimmed().isEmpty())
        query.mask = defaults.mask;
    query.subfolders = ini.readBool(FileSearch, SearchSubfolders, defaults.subfolders);
    query.options.matchCase = ini.readBool(FileSearch, SearchMatchCase, false);
    query.options.wholeWords = ini.readBool(FileSearch, SearchWholeWords, false);
    query.options.regularExpression = ini.readBool(FileSearch, SearchRegularExpression, false);
}

bool write(SettingsIni &ini, const filesearch::Query &query)
{
    bool ok = ini.writeString(FileSearch, SearchMask, query.mask);
    // The write stands left of && so that it runs even after an earlier one failed.
    ok = ini.writeBool(FileSearch, SearchSubfolders, query.subfolders) && ok;
    ok = ini.writeBool(FileSearch, SearchMatchCase, query.options.matchCase) && ok;
    ok = ini.writeBool(FileSearch, SearchWholeWords, query.options.wholeWords) && ok;
    ok = ini.writeBool(FileSearch, SearchRegularExpression, query.options.regularExpression) && ok;
    return ok;
}

} // namespace searchsettings
