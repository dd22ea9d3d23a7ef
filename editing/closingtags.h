#pragma once
// Closing as one types: the end tag of an HTML start tag when its ">" is
// typed, the innermost open element's end tag when "</" is, and in CSS,
// JavaScript and PHP code the partner of an opening bracket or quote, which
// typing the partner then steps over. Never inside a word, in a comment, in a
// string (except to step over its closing quote), and never a second time
// where the end tag or partner stands already.

#include "textengine/textedit.h"

#include <QChar>

#include <optional>

namespace editing {

class SourceText;

// What typing c over the selection makes: the character with what closes it,
// the caret stepping over a partner (an edit without replacements), or
// nothing special, when c is typed as usual.
std::optional<textengine::TextEdit> typedWithClosing(const SourceText &source,
                                                     textengine::TextSelection selection, QChar c);

} // namespace editing
