#pragma once
// The HTML check of a page: the findings of the HTML5 checker (libtidy) over
// the page's text, PHP blocks stood in for, each at its line and column in
// the editor's own counting (a byte order mark is a character of line 0, a
// tab one column). Plain code: runs on any thread, one check at a time.

#include <QList>
#include <QString>

namespace checks {

struct HtmlFinding
{
    enum class Level { Error, Warning, Accessibility };
    int line = -1;  // from 0; -1 when the finding has no place
    int column = 0; // from 0, in characters of the line
    Level level = Level::Error;
    QString message; // in Czech where a translation exists, else the checker's own
};

struct HtmlCheckOptions
{
    bool warnings = true;       // warnings besides errors
    bool accessibility = false; // the accessibility checks of level 1
};

// text in any break style; nothing of it changes.
QList<HtmlFinding> checkHtml(const QString &text, const HtmlCheckOptions &options);

// The Czech name of a finding's level, as the results list shows it.
QString levelName(HtmlFinding::Level level);

} // namespace checks
