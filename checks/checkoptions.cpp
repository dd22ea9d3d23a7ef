/*
 * Moves the options of the page checks between their structs and the settings, with one section
 * for each struct and one boolean key for each field.
 */
#include "checks/checkoptions.h"

#include "settings/settingsini.h"

namespace checks {

namespace {

const QString htmlSection = QStringLiteral("htmlcheck");
const QString spellingSection = QStringLiteral("spelling");

} // namespace

HtmlCheckOptions readHtmlCheckOptions(const SettingsIni &ini)
{
    // The struct's own defaults are what readBool gets as its last argument, so they are not
    // repeated here.
    HtmlCheckOptions o;
    o.warnings = ini.readBool(htmlSection, QStringLiteral("warnings"), o.warnings);
    o.accessibility = ini.readBool(htmlSection, QStringLiteral("accessibility"), o.accessibility);
    return o;
}

bool writeHtmlCheckOptions(SettingsIni &ini, const HtmlCheckOptions &options)
{
    // The && stops at the first failed write: if warnings fails, accessibility is not tried and
    // the result is false.
    return ini.writeBool(htmlSection, QStringLiteral("warnings"), options.warnings) &&
           ini.writeBool(htmlSection, QStringLiteral("accessibility"), options.accessibility);
}

SpellingOptions readSpellingOptions(const SettingsIni &ini)
{
    SpellingOptions o;
    o.check = ini.readBool(spellingSection, QStringLiteral("check"), o.check);
    o.comments = ini.readBool(spellingSection, QStringLiteral("comments"), o.comments);
    return o;
}

bool writeSpellingOptions(SettingsIni &ini, const SpellingOptions &options)
{
    return ini.writeBool(spellingSection, QStringLiteral("check"), options.check) &&
           ini.writeBool(spellingSection, QStringLiteral("comments"), options.comments);
}

} // namespace checks
