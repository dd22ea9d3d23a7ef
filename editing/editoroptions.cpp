/*
 * Moves the editor options between their struct and one section of the settings file, keeping the
 * indent width in range both when reading and when writing.
 */
#include "editing/editoroptions.h"

#include "settings/settingsini.h"
#include "settings/settingskeys.h"

#include <algorithm>

namespace editoroptions {

namespace keys = settingskeys;

EditorOptions read(const SettingsIni &ini)
{
    EditorOptions o;
    // The struct's own default is passed as the fallback value, so the defaults are defined in one
    // place.
    o.multiUndo = ini.readBool(keys::Editor, keys::MultiUndo, o.multiUndo);
    o.tabIndent = ini.readBool(keys::Editor, keys::TabIndent, o.tabIndent);
    o.closeTags = ini.readBool(keys::Editor, keys::CloseTags, o.closeTags);
    // A stored 40 becomes 16 and a 0 becomes 1.
    o.indentWidth = std::clamp(ini.readInteger(keys::Editor, keys::IndentWidth, o.indentWidth),
                               minIndentWidth, maxIndentWidth);
    o.indentTabs = ini.readBool(keys::Editor, keys::IndentTabs, o.indentTabs);
    return o;
}

bool write(SettingsIni &ini, const EditorOptions &options)
{
    // Every key is written, also after a failure, as the other options do.
    bool ok = ini.writeBool(keys::Editor, keys::MultiUndo, options.multiUndo);
    // The write stands to the left of &&; with ok first, an earlier failure would skip it.
    ok = ini.writeBool(keys::Editor, keys::TabIndent, options.tabIndent) && ok;
    ok = ini.writeBool(keys::Editor, keys::CloseTags, options.closeTags) && ok;
    ok = ini.writeInteger(keys::Editor, keys::IndentWidth,
                          std::clamp(options.indentWidth, minIndentWidth, maxIndentWidth)) &&
         ok;
    ok = ini.writeBool(keys::Editor, keys::IndentTabs, options.indentTabs) && ok;
    return ok;
}

} // namespace editoroptions
