#pragma once
// A change a command makes to the text in one go (indenting lines, toggling a
// comment, moving lines, closing a tag): several replacements taken as one
// edit, which one undo takes back whole, and the selection after it.

#include <QString>
#include <QtGlobal>

#include <vector>

namespace textengine {

// Replaces length characters at offset with text (any break style; breaks
// become the document's). Offsets are those of the text before the change.
struct TextReplacement
{
    qsizetype offset = 0;
    qsizetype length = 0;
    QString text;
};

// The caret stands at position; anchor is the other end of the selection.
struct TextSelection
{
    qsizetype anchor = 0;
    qsizetype position = 0;
};

// The replacements do not overlap and stand in text order; selectionAfter is
// given in offsets of the text after all of them.
struct TextEdit
{
    std::vector<TextReplacement> replacements;
    TextSelection selectionAfter;

    bool isEmpty() const { return replacements.empty(); }
};

} // namespace textengine
