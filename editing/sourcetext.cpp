/*
 * Answers colouring questions by running the highlighter over one line, or its beginning, from the
 * state at that line's start. That state comes from the caller's function or from line states kept
 * here.
 */
#include "editing/sourcetext.h"

#include "textengine/linestates.h"
#include "textengine/textdocument.h"

namespace editing {

using textengine::HighlightState;
using textengine::TextContext;

SourceText::SourceText(const textengine::TextDocument &document,
                       const textengine::Highlighter *highlighter, LineStateFunction lineState)
    : m_document(document), m_highlighter(highlighter), m_lineState(std::move(lineState))
{
}

// Defined here because unique_ptr needs the complete LineStates to delete it.
SourceText::~SourceText() = default;

HighlightState SourceText::lineState(qsizetype line) const
{
    if (m_lineState)
        return m_lineState(line);
    // Created at the first question and kept, hence mutable.
    if (!m_ownStates) {
        m_ownStates = std::make_unique<textengine::LineStates>(&m_document);
        m_ownStates->setHighlighter(m_highlighter);
    }
    return m_ownStates->stateAt(line);
}

TextContext SourceText::contextAt(qsizetype offset) const
{
    if (!m_highlighter)
        return {};
    const qsizetype line = m_document.lineOfOffset(offset);
    const qsizetype start = m_document.lineStart(line);
    // Colouring stops at offset, so the state reached there describes the place, whatever follows
    // it.
    const QString before = m_document.text(start, offset - start);
    return m_highlighter->context(m_highlighter->highlight(before, lineState(line), nullptr));
}

QList<textengine::StyleSpan> SourceText::lineSpans(qsizetype line) const
{
    QList<textengine::StyleSpan> spans;
    if (m_highlighter)
        m_highlighter->highlight(m_document.lineText(line), lineState(line), &spans);
    return spans;
}

} // namespace editing
