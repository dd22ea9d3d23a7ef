#pragma once
// The options of the page checks, kept in sections of their own of the
// settings file: [htmlcheck] warnings, accessibility; [spelling] check,
// comments.

#include "checks/htmlcheck.h"

class SettingsIni;

namespace checks {

struct SpellingOptions
{
    bool check = false;    // the spelling is marked
    bool comments = false; // comments are read too
};

HtmlCheckOptions readHtmlCheckOptions(const SettingsIni &ini);
bool writeHtmlCheckOptions(SettingsIni &ini, const HtmlCheckOptions &options);
SpellingOptions readSpellingOptions(const SettingsIni &ini);
bool writeSpellingOptions(SettingsIni &ini, const SpellingOptions &options);

} // namespace checks
