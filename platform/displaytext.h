#pragma once
// Texts from outside the program (file names, paths) shown on one line.

#include <QString>

namespace displaytext {

// text with every character that would break its line, move to the next tab
// stop or show nothing replaced by something visible that common fonts have:
// a tab by "→", a line break (CR, LF, NEL, the line and paragraph
// separators) by "↵", any other control character in caret notation ("^A").
QString visible(const QString &text);

// text broken into lines of at most columns characters, so that a long name
// without blanks fits on the screen in a tooltip.
QString wrapped(const QString &text, int columns = 80);

} // namespace displaytext
