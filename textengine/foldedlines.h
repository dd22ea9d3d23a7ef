#pragma once
// The lines a view keeps folded away: each fold is a range of lines whose
// first and last lines stay in sight and whose lines between are hidden.
// Folds do not overlap; folding a range takes in the folds inside it.
//
// Besides which lines are hidden, it tells where a line stands among the
// lines shown (its index when hidden lines are left out) and back, in a
// time that grows with the logarithm of the number of folds, so that a view
// can scroll by lines shown.

#include "textengine/foldranges.h"
#include "textengine/textdocument.h"

#include <vector>

namespace textengine {

class FoldedLines
{
public:
    bool isEmpty() const { return m_folds.empty(); }
    const std::vector<LineRange> &folds() const { return m_folds; }

    // Folds range (at least three lines); the folds within it go in it.
    void fold(LineRange range);
    // Unfolds the fold starting on line; false when there is none.
    bool unfold(qsizetype line);
    void unfoldAll();

    // The fold starting on line, or none.
    LineRange foldAt(qsizetype line) const;
    // The fold hiding line, or none.
    LineRange foldHiding(qsizetype line) const;
    bool isHidden(qsizetype line) const { return foldHiding(line).isValid(); }

    // The next line shown after line, or the previous one before it; a line
    // past the ends when there is none.
    qsizetype lineBelow(qsizetype line) const;
    qsizetype lineAbove(qsizetype line) const;
    // Where line stands among the lines shown (a hidden line: its fold's first).
    qsizetype shownIndex(qsizetype line) const;
    // The line shown at index (clamped to the lines of a document of lineCount).
    qsizetype lineAtShownIndex(qsizetype index, qsizetype lineCount) const;
    qsizetype shownCount(qsizetype lineCount) const;

    // To be told of every change of the document, in order: a fold whose
    // hidden lines the change touched, or whose lines it broke or joined, is
    // unfolded; the folds below move with their lines. atLineStart: the
    // change inserted text at the start of its line, before a fold starting
    // there, which moves down with its text. Returns whether a fold was
    // unfolded.
    bool documentChanged(const TextChange &change, bool atLineStart = false);

private:
    // The index of the first fold whose first line is after line.
    size_t after(qsizetype line) const;
    void sumUp();

    std::vector<LineRange> m_folds; // by first line
    // m_hiddenBefore[i]: the lines hidden by the folds before fold i.
    std::vector<qsizetype> m_hiddenBefore;
};

} // namespace textengine
