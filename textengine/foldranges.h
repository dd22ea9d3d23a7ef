#pragma once
// Where a document's lines can be folded: the ranges of lines that start on
// a line and end two or more lines below it, so that folding hides at least
// one line between the two, which stay in sight.
//
// A range is an HTML element whose start and end tags stand on different
// lines (void and self-closed elements have none), a block in braces of CSS,
// JavaScript or PHP, or a comment of any of them over several lines. The
// language at each place comes from the highlighter's states, so a brace in a
// string or in a page's text starts nothing, and the braces of one language
// pair only with each other (a PHP block may span HTML between its braces).
//
// A line's range is found when asked for and kept until an edit could change
// it: the end is looked for no further than a bounded stretch of text, so a
// line costs the same whatever the document's size, and the lines of
// megabytes start none.

#include "textengine/highlighting.h"
#include "textengine/textdocument.h"

#include <functional>
#include <optional>
#include <unordered_map>

namespace textengine {

struct LineRange
{
    qsizetype first = -1;
    qsizetype last = -1;

    bool isValid() const { return first >= 0; }
    bool operator==(const LineRange &o) const { return first == o.first && last == o.last; }
};

class FoldRanges
{
public:
    // How far past its start the end of a range is looked for, in characters.
    static constexpr qsizetype reach = 262144;
    // A line longer than this starts no range.
    static constexpr qsizetype longLine = 65536;
    // How many lines above one a range holding it is looked for.
    static constexpr qsizetype reachUp = 2000;

    // The state at the start of a line under the highlighter.
    using StateAt = std::function<HighlightState(qsizetype line)>;

    explicit FoldRanges(const TextDocument *document);

    // Without a highlighter no line starts a range.
    void setLanguage(const Highlighter *highlighter, StateAt stateAt);
    const Highlighter *highlighter() const { return m_highlighter; }

    // The range that starts on line (the first of its ranges that spans two
    // lines or more), or none.
    LineRange rangeAt(qsizetype line);
    // The same when it is known or budget (characters to read) is not spent
    // yet, spending what the search reads; nothing otherwise.
    std::optional<LineRange> rangeWithin(qsizetype line, qsizetype &budget);
    // The innermost range that holds line below its first line and above
    // its last, or the one starting on line; none when no range within
    // reachUp lines above (and within reach characters) holds it, or when
    // looking for it would read more than aroundBudget characters.
    static constexpr qsizetype aroundBudget = 8 * 262144;
    LineRange rangeAround(qsizetype line);

    // To be told of every change of the document, in order. What was found
    // for the lines below the change is kept (moved with them): it read only
    // the text below, from their states, and a change of those states is
    // told by clear().
    void documentChanged(const TextChange &change);
    // The states may have changed: every range is found again.
    void clear() { m_known.clear(); }
    // The states from line first on may have changed: what was found by
    // reading that far is found again.
    void statesChanged(qsizetype first);
    // Forgets what was found for lines outside [first, last].
    void keepOnly(qsizetype first, qsizetype last);

private:
    struct Known
    {
        qsizetype last;     // of the range, -1 for none
        qsizetype readUpTo; // the last line the search read
    };
    // Sets readUpTo to the last line it read.
    LineRange find(qsizetype line, qsizetype &readUpTo) const;
    // The line of the end; readUpTo is set to the last line read.
    qsizetype braceEnd(qsizetype line, qsizetype column, HighlightState state, Language language,
                       qsizetype &readUpTo) const;
    qsizetype commentEnd(qsizetype line, HighlightState endState, qsizetype &readUpTo) const;

    const TextDocument *m_document;
    const Highlighter *m_highlighter = nullptr;
    StateAt m_stateAt;
    std::unordered_map<qsizetype, Known> m_known;
};

} // namespace textengine
