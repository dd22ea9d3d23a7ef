#pragma once
// The colouring states of a document's lines, computed only as far as they are
// asked for: the state at the start of line n comes from line n - 1, so
// showing the top of a document never colours the rest of it.
//
// After an edit the states from the edited line on are computed again when
// asked for; as soon as one comes out equal to the state held before the edit,
// the states held after it hold again, so an edit costs the lines whose
// colouring it really changes. A very long line keeps states at checkpoints
// inside it, so that a slice of it is coloured from the nearest checkpoint and
// an edit in it costs the same few thousand characters wherever it is.

#include "textengine/highlighting.h"

#include <QHash>
#include <QList>

#include <vector>

namespace textengine {

class TextDocument;
struct TextChange;

class LineStates
{
public:
    // Lines longer than this are coloured from checkpoints.
    static constexpr qsizetype longLine = 8192;
    // About this many characters lie between two checkpoints.
    static constexpr qsizetype checkpointDistance = 4096;

    explicit LineStates(const TextDocument *document);

    // Forgets every state; with no highlighter every line is Normal.
    void setHighlighter(const Highlighter *highlighter);
    const Highlighter *highlighter() const { return m_highlighter; }

    // The state at the start of line.
    HighlightState stateAt(qsizetype line);
    // The spans of the columns [from, to) of line, starts relative to from,
    // in order; what no span covers is Normal.
    QList<StyleSpan> spans(qsizetype line, qsizetype from, qsizetype to);

    // To be told of every change of the document, in order.
    void documentChanged(const TextChange &change);

private:
    struct Checkpoint
    {
        qsizetype column;
        HighlightState state;
    };
    struct Checkpoints
    {
        // points[0] is the line's start.
        std::vector<Checkpoint> points;
        // points[0, valid) hold; when pending, the rest held before edits
        // and hold again once one of them at matchFrom or later is met with
        // an equal state (one before an edit would vouch for the text after
        // it, which changed).
        size_t valid = 1;
        bool pending = false;
        qsizetype matchFrom = 0;
    };

    void computeUpTo(qsizetype line);
    // Colours short lines from line on in one pass over the text; stops at a
    // long line, at target or where the held states hold again.
    void streamLines(qsizetype line, qsizetype target);
    // Records the state at the start of line; false when states are known
    // far enough.
    bool store(qsizetype line, HighlightState state, qsizetype target);
    HighlightState longLineEnd(qsizetype line, HighlightState start);
    Checkpoints &checkpointsOf(qsizetype line, HighlightState start);
    void extendCheckpoints(qsizetype line, Checkpoints &cps, qsizetype column);
    HighlightState colour(qsizetype line, qsizetype from, qsizetype to, HighlightState state,
                          QList<StyleSpan> *spans) const;
    qsizetype colourCutFrom(qsizetype line, qsizetype column) const;

    const TextDocument *m_document;
    const Highlighter *m_highlighter = nullptr;
    // m_states[n] is the state at the start of line n; [0, m_valid) hold.
    std::vector<HighlightState> m_states;
    qsizetype m_valid = 0;
    // When pending, m_states[m_valid, size) held before the last edits, and
    // hold again once one at m_matchFrom or later comes out equal.
    bool m_pending = false;
    qsizetype m_matchFrom = 0;
    QHash<qsizetype, Checkpoints> m_checkpoints;
};

} // namespace textengine
