#pragma once
// Where a place of the text before an edit's replacements comes to stand
// after them.

#include "textengine/textedit.h"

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

} // namespace editing
