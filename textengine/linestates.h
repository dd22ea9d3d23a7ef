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
//
// Painting need not wait for states far ahead (the end of a large document
// right after it was opened): asked with Wait::Briefly, a state or a slice that
// would take more than a moment to reach is guessed, and the states ahead are
// coloured on a worker thread over a snapshot of the text, as far as the edits
// made meanwhile leave them true. Whenever colours handed out before may have
// been wrong (a guess, or lines below an edit that changed their states), the
// changed handler is told which lines to paint again.

#include "textengine/highlighting.h"
#include "textengine/internedstates.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QObject;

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
    // Wait::Briefly colours at most about this many characters to reach what
    // it is asked for (a millisecond or so).
    static constexpr qsizetype briefWork = 262144;

    enum class Wait {
        Always,  // the true state, however long it takes
        Briefly, // the true state when it is near, a guess otherwise
    };
    // Lines [first, last] may show colours other than those now known.
    using ChangedHandler = std::function<void(qsizetype first, qsizetype last)>;

    explicit LineStates(const TextDocument *document);
    ~LineStates();

    // Forgets every state; with no highlighter every line is Normal. The
    // highlighter is called on a worker thread too.
    void setHighlighter(const Highlighter *highlighter);
    const Highlighter *highlighter() const { return m_highlighter; }
    void setChangedHandler(ChangedHandler handler) { m_changed = std::move(handler); }

    // The state at the start of line.
    HighlightState stateAt(qsizetype line, Wait wait = Wait::Always);
    // The spans of the columns [from, to) of line, starts relative to from,
    // in order; what no span covers is Normal.
    QList<StyleSpan> spans(qsizetype line, qsizetype from, qsizetype to, Wait wait = Wait::Always);
    // Whether the worker is colouring ahead.
    bool isColouringAhead() const { return bool(m_job); }
    // The lines in sight: guesses elsewhere are let go, as whatever shows
    // those lines again asks again.
    void setShownLines(qsizetype first, qsizetype last);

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
        // The last valid column when a brief try to reach far into the
        // line last failed.
        qsizetype gaveUpAt = -1;
    };
    // What the worker found, in the order of the text: the state at the
    // start of a line (column 0) or at a checkpoint of a long line.
    struct Found
    {
        qsizetype line;
        qsizetype column;
        HighlightState state;
    };
    struct Job;

    // Computes the states up to target's; with a budget, stops once about
    // that many characters are coloured and tells whether it got there.
    bool computeUpTo(qsizetype target, qsizetype budget = -1);
    // Colours short lines from line on in one pass over the text; stops at a
    // long line, at target, where the held states hold again or once the
    // budget is spent (spending it).
    void streamLines(qsizetype line, qsizetype target, qsizetype &budget);
    // Records the state at the start of line; false when states are known
    // far enough.
    bool store(qsizetype line, HighlightState state, qsizetype target);
    HighlightState longLineEnd(qsizetype line, HighlightState start);
    Checkpoints &checkpointsOf(qsizetype line, HighlightState start);
    // Extends the checkpoints to column; with a budget, stops once about that
    // many characters are coloured (spending it).
    void extendCheckpoints(qsizetype line, Checkpoints &cps, qsizetype column,
                           qsizetype *budget = nullptr);
    HighlightState colour(qsizetype line, qsizetype from, qsizetype to, HighlightState state,
                          QList<StyleSpan> *spans) const;
    qsizetype colourCutFrom(qsizetype line, qsizetype column) const;
    QList<StyleSpan> clipped(const QList<StyleSpan> &raw, qsizetype base, qsizetype from,
                             qsizetype to) const;

    // Colouring ahead.
    // Has the worker colour from line on, unless a job under way serves: one
    // that started before and that no edit cut short before line. (One cut
    // short later stops where it can no longer help and starts again there.)
    void colourAheadFrom(qsizetype line);
    // After a job was cut short: another one for the guesses still waiting.
    void colourAheadForGuesses();
    void stopColouringAhead();
    void takeFound(const std::shared_ptr<Job> &job, const std::vector<Found> &found, bool done);
    void guessed(qsizetype first, qsizetype last);
    void report(qsizetype first, qsizetype last);
    void flushReport();

    const TextDocument *m_document;
    const Highlighter *m_highlighter = nullptr;
    // m_states[n] is the state at the start of line n; [0, m_valid) hold.
    InternedStates m_states;
    qsizetype m_valid = 0;
    // When pending, m_states[m_valid, size) held before the last edits, and
    // hold again once one at m_matchFrom or later comes out equal.
    bool m_pending = false;
    qsizetype m_matchFrom = 0;
    // Where the known states ended when a brief try to reach a line far
    // ahead last failed.
    qsizetype m_gaveUpAt = -1;
    QHash<qsizetype, Checkpoints> m_checkpoints;

    // The worker's job, while it runs; what it finds holds before the place
    // of the first edit made since it took its snapshot.
    std::shared_ptr<Job> m_job;
    std::thread m_worker;
    std::unique_ptr<QObject> m_receiver;
    qsizetype m_limitLine = 0;
    qsizetype m_limitColumn = 0;
    // Lines painted with a guessed state (Normal), and long lines painted
    // from a guessed state at the least column given.
    qsizetype m_guessFirst = -1;
    qsizetype m_guessLast = -1;
    QHash<qsizetype, qsizetype> m_guessedSlices;
    ChangedHandler m_changed;
    qsizetype m_reportFirst = -1;
    qsizetype m_reportLast = -1;
};

} // namespace textengine
