#pragma once
// Texts from outside the program (file names, paths) shown on one line.

#include <QString>

namespace displaytext {

// text with every character that would break its line, move to the next tab
// stop or show nothing replaced by something visible that common fonts have:
// a tab by "→", a line break (CR, LF, NEL, the line and paragraph
// separators) by "↵", any other control character in caret notation ("^A").
QString visible(const QString &text);

} // namespace displaytext
