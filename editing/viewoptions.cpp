/*
 * Moves the view options between the settings file and a ViewOptions value, with the same section
 * and key names for reading and writing.
 */
#include "editing/viewoptions.h"

#include "settings/settingsini.h"
#include "settings/settingskeys.h"

namespace viewoptions {

const QString &section = settingskeys::View;

namespace {

// The keys stay private to these functions; section alone is visible outside.
const QString &highlightKey = settingskeys::Highlight;
const QString &lineNumbersKey = settingskeys::LineNumbers;
const QString &zoomKey = settingskeys::Zoom;
const QString &whitespaceKey = settingskeys::Whitespace;
const QString &wrapKey = settingskeys::Wrap;

} // namespace

ViewOptions read(const SettingsIni &ini)
{
    // A fresh ViewOptions supplies the defaults, each passed along as the value to fall back on,
    // so they are set in one place, the struct.
    ViewOptions options;
    options.highlight = ini.readBool(section, highlightKey, options.highlight);
    options.lineNumbers = ini.readBool(section, lineNumbersKey, options.lineNumbers);
    options.zoom = ini.readInteger(section, zoomKey, options.zoom);
    options.whitespace = ini.readBool(section, whitespaceKey, options.whitespace);
    options.wrap = ini.readBool(section, wrapKey, options.wrap);
    return options;
}

// Each option is written by itself, so changing one does not write the others.
bool writeHighlight(SettingsIni &ini, bool on)
{
    return ini.writeBool(section, highlightKey, on);
}

bool writeLineNumbers(SettingsIni &ini, bool on)
{
    return ini.writeBool(section, lineNumbersKey, on);
}

bool writeZoom(SettingsIni &ini, int zoom)
{
    return ini.writeInteger(section, zoomKey, zoom);
}

bool writeWhitespace(SettingsIni &ini, bool on)
{
    return ini.writeBool(section, whitespaceKey, on);
}

bool writeWrap(SettingsIni &ini, bool on)
{
    return ini.writeBool(section, wrapKey, on);
}

} // namespace viewoptions
