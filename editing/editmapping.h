#pragma once
// Where a place of the text before an edit's replacements comes to stand
// after them.

#include "textengine/textedit.h"

#include <optional>
#include <vector>

namespace editing {

// A place inside a replaced range goes to the end of what replaced it; a place
// at a pure insertion goes after the inserted text when after is set, else
// stays before it.
inline qsizetype mapOffset(const std::vector<textengine::TextReplacement> &replacements,
                           qsizetype offset, bool after)
{
    qsizetype delta = 0;
    for (const textengine::TextReplacement &r : replacements) {
        const qsizetype grown = r.text.size() - r.length;
        if (offset < r.offset || (offset == r.offset && r.length == 0 && !after))
            break;
        if (offset < r.offset + r.length)
            return r.offset + delta + r.text.size();
        delta += grown;
    }
    return offset + delta;
}

// Where a selection stands after the replacements. A caret alone goes along
// with what is inserted at its place. Of a selection the lower end stays
// before what goes in at its place; the upper end goes after it when grow is
// set, so that the selection takes in what goes in at its ends, else it stays
// before it too (a selection of whole lines keeps ending at a line's start).
inline textengine::TextSelection
mapSelection(const std::vector<textengine::TextReplacement> &replacements,
             textengine::TextSelection s, bool grow)
{
    const bool caret = s.anchor == s.position;
    const bool anchorLow = s.anchor < s.position;
    return {mapOffset(replacements, s.anchor, caret || (grow && !anchorLow)),
            mapOffset(replacements, s.position, caret || (grow && anchorLow))};
}

// The replacements as one edit with the selection mapped through them;
// nothing to do when there are none.
inline std::optional<textengine::TextEdit>
editOf(std::vector<textengine::TextReplacement> replacements, textengine::TextSelection selection,
       bool grow)
{
    if (replacements.empty())
        return std::nullopt;
    textengine::TextEdit edit;
    edit.selectionAfter = mapSelection(replacements, selection, grow);
    edit.replacements = std::move(replacements);
    return edit;
}

} // namespace editing
