#pragma once
// The look of each colouring style, derived from a palette: hues of their
// own, made dark on a light base and light on a dark one until they stand
// out from the base as well as body text must (contrast 4.5:1).

#include "textengine/highlighting.h"

#include <QList>
#include <QPalette>
#include <QTextCharFormat>

namespace textengine {

// Indexed by int(TextStyle). Normal text has the palette's text colour.
QList<QTextCharFormat> highlightFormats(const QPalette &palette);

// The background that marks the matches of a search in sight: a warm hue
// that stands out from the base and the caret line's tint while the text
// on it, body text and every style, stays as readable as the hue allows.
QColor foundMarkColour(const QPalette &palette);

// The contrast ratio of two colours as the accessibility guidelines define
// it, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

} // namespace textengine
