#pragma once
// Comment and uncomment with the syntax of the language the lines are in:
// HTML's <!-- -->, CSS's /* */, and // line comments for JavaScript and PHP.
//
// Line comments go on each line of the selection (as the line commands take
// it) at the least indentation of those lines, or come off when every line
// that is not blank has one. A block comment goes around the selection when
// it lies within a line, else around the lines' text without their
// indentation; it comes off when the text is one comment already, or when it
// stands inside a comment, that comment's markers.

#include "textengine/textedit.h"

#include <optional>

namespace editing {

class SourceText;

// Nothing to do in plain text.
std::optional<textengine::TextEdit> toggleComment(const SourceText &source,
                                                  textengine::TextSelection selection);

} // namespace editing
