#pragma once
// Indenting: one level more or less on whole lines, and a Tab typed as a tab
// or as spaces.

#include "textengine/textedit.h"

#include <QString>

#include <optional>

namespace textengine {
class TextDocument;
}

namespace editing {

// One level of indentation: a tab, or width spaces.
struct IndentUnit
{
    int width = 4;
    bool tabs = false;

    QString text() const { return tabs ? QStringLiteral("\t") : QString(width, u' '); }
};

// Every line of the selection (as the line commands take it) gets one level
// more; empty lines stay empty unless the caret's line is the only one.
std::optional<textengine::TextEdit> indentLines(const textengine::TextDocument &doc,
                                                textengine::TextSelection selection,
                                                IndentUnit unit);
// Every line of the selection loses a leading tab or up to one level of
// spaces; nothing to do when none has any.
std::optional<textengine::TextEdit> unindentLines(const textengine::TextDocument &doc,
                                                  textengine::TextSelection selection,
                                                  IndentUnit unit);
// Tab: over several lines it indents them; otherwise the selection becomes a
// tab, or the spaces up to the next multiple of the width, the tabs before it
// taken as the view shows them, tabColumns wide. Nothing to do only over
// several empty lines.
std::optional<textengine::TextEdit> typeTab(const textengine::TextDocument &doc,
                                            textengine::TextSelection selection, IndentUnit unit,
                                            int tabColumns = 8);

} // namespace editing
