#pragma once
// The commands on whole lines: duplicate, move up or down, delete. Each works
// on the caret's line, or on every line the selection touches (a selection
// that ends at the start of a line leaves that line out), and returns the
// change as one edit, or nothing when there is nothing to do.

#include "textengine/textedit.h"

#include <optional>

namespace textengine {
class TextDocument;
}

namespace editing {

struct LineSpan
{
    qsizetype first = 0;
    qsizetype last = 0;
};

LineSpan selectedLines(const textengine::TextDocument &doc, textengine::TextSelection selection);

// The copy goes below the lines and takes the selection.
std::optional<textengine::TextEdit> duplicateLines(const textengine::TextDocument &doc,
                                                   textengine::TextSelection selection);
// The lines swap places with the one above (below); the selection moves along.
std::optional<textengine::TextEdit> moveLinesUp(const textengine::TextDocument &doc,
                                                textengine::TextSelection selection);
std::optional<textengine::TextEdit> moveLinesDown(const textengine::TextDocument &doc,
                                                  textengine::TextSelection selection);
// The caret keeps its column, as far as the line that comes up has one.
std::optional<textengine::TextEdit> deleteLines(const textengine::TextDocument &doc,
                                                textengine::TextSelection selection);

} // namespace editing
