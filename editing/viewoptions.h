#pragma once
// How the documents are shown, kept in the settings file's section "view":
// highlight (colouring, boolean, on), linenumbers (boolean, on), zoom (the
// text size in points up or down from the standard one, integer, 0),
// whitespace (spaces, tabs and line ends marked, boolean, off) and wrap (long
// lines wrapped at the window's edge, boolean, off).

#include <QString>

class SettingsIni;

namespace viewoptions {

extern const QString &section;

struct ViewOptions
{
    bool highlight = true;
    bool lineNumbers = true;
    int zoom = 0;
    bool whitespace = false;
    bool wrap = false;
};

ViewOptions read(const SettingsIni &ini);
// Each returns false when the settings file could not be written.
bool writeHighlight(SettingsIni &ini, bool on);
bool writeLineNumbers(SettingsIni &ini, bool on);
bool writeZoom(SettingsIni &ini, int zoom);
bool writeWhitespace(SettingsIni &ini, bool on);
bool writeWrap(SettingsIni &ini, bool on);

} // namespace viewoptions
