#pragma once
// Texts from outside the program (file names, paths) shown on one line.

#include <QString>

namespace displaytext {

// text with every character that would break its line, move to the next tab
// stop or show nothing (C0 controls, DEL, NEL, the line and paragraph
// separators) replaced by a visible symbol of the Control Pictures block.
QString visible(const QString &text);

} // namespace displaytext
