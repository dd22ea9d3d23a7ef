#pragma once
// The text the editing moves work on: the document, with what its colouring
// knows of it, so that a move can ask which language and what kind of text
// (code, a string, a comment, a tag) stands at a place.

#include "textengine/highlighting.h"

#include <QList>

#include <functional>
#include <memory>

namespace textengine {
class LineStates;
class TextDocument;
} // namespace textengine

namespace editing {

class SourceText
{
public:
    // The colouring state at the start of a line, as the view has it.
    using LineStateFunction = std::function<textengine::HighlightState(qsizetype line)>;

    // A null highlighter makes the whole text plain. Without lineState the
    // states are worked out here from the document's start, as far as asked.
    SourceText(const textengine::TextDocument &document, const textengine::Highlighter *highlighter,
               LineStateFunction lineState = {});
    ~SourceText();
    SourceText(const SourceText &) = delete;
    SourceText &operator=(const SourceText &) = delete;

    const textengine::TextDocument &document() const { return m_document; }

    // Where a character typed at offset would stand.
    textengine::TextContext contextAt(qsizetype offset) const;
    // The style spans of a whole line, starts from the line's start.
    QList<textengine::StyleSpan> lineSpans(qsizetype line) const;

private:
    textengine::HighlightState lineState(qsizetype line) const;

    const textengine::TextDocument &m_document;
    const textengine::Highlighter *m_highlighter;
    LineStateFunction m_lineState;
    mutable std::unique_ptr<textengine::LineStates> m_ownStates;
};

} // namespace editing
