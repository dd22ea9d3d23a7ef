#pragma once
// Find and replace over the document model, without a copy of the whole text.
//
// Plain text is looked for across pieces and line breaks: a line break in the
// search text (LF, CR or CR LF) matches a break of the document. A regular
// expression (QRegularExpression, Unicode classes on) runs on one line at a
// time, so a match never crosses a line break, "^" and "$" match at the line's
// start and end, and "\n" in the pattern matches nothing. Whole words: the
// match must not be preceded or followed by a letter, digit, combining mark
// or "_".
//
// A regular expression's replacement text takes \0 for the whole match, \1 to
// \9 for groups (an unset group gives nothing), \n for a line break, \t for a
// tab and \\ for a backslash; any other backslash stays as it is. Plain text
// replacements go in unchanged. Line breaks inserted become CR LF, as every
// edit of the model does.
//
// Empty matches (a regular expression such as "^" or "x*") are found, but the
// search after an empty match never returns that match again, so repeating
// "find next" or replacing all always moves on.
//
// A regular expression can fail on a line instead of matching or not (PCRE's
// limits on backtracking): the search then stops there and says so with the
// line; it never takes the failure for "no match". A search may also be
// stopped by its caller and tell how far it got (SearchControl), for a
// search run on another thread over a snapshot of the text.

#include "textengine/textdocument.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace textengine {

struct SearchOptions
{
    bool matchCase = false;
    bool wholeWords = false;
    bool regularExpression = false;
    friend bool operator==(const SearchOptions &a, const SearchOptions &b)
    {
        return a.matchCase == b.matchCase && a.wholeWords == b.wholeWords &&
               a.regularExpression == b.regularExpression;
    }
};

// How a search ended: it went through the text (found or not), its caller
// stopped it, or the regular expression engine failed on a line.
enum class SearchStatus { Complete, Cancelled, EngineFailed };

// What a caller on another thread gives a search: a flag to stop it, and a
// place for the offset it has reached (forward: every match before it is
// found; backward: every match after it).
struct SearchControl
{
    const std::atomic<bool> *cancel = nullptr;
    std::atomic<qsizetype> *reached = nullptr;
    // Counting: the matches before the current one, once the count has
    // gone past it (it is -1 until then).
    std::atomic<qsizetype> *before = nullptr;
};

struct SearchMatch
{
    qsizetype offset = -1;
    qsizetype length = 0;
    // The search went past the end of the text (backward: its start) and
    // went on from the other side.
    bool wrapped = false;
    // Not Complete: no match is given, and none may be taken for missing.
    SearchStatus status = SearchStatus::Complete;
    // For EngineFailed: the line (from 0) the engine failed on.
    qsizetype failedLine = -1;

    bool isValid() const { return offset >= 0; }
    qsizetype end() const { return offset + length; }
};

enum class Wrap { Around, No };

// Every match replaced, as one replacement of the range from the first match
// to the end of the last.
struct ReplaceAllEdit
{
    qsizetype offset = 0;
    qsizetype length = 0;
    QString text;
    qsizetype count = 0; // matches replaced; 0 when there is nothing to do
    // Not Complete: nothing is to be replaced (count is 0), whatever was found
    // before the search stopped.
    SearchStatus status = SearchStatus::Complete;
    qsizetype failedLine = -1;
};

// How many matches the text holds, and how many of them start before a
// given offset (the current match's number is before + 1).
struct MatchCount
{
    qsizetype total = 0;
    qsizetype before = 0;
    // Not Complete: the figures are not to be shown.
    SearchStatus status = SearchStatus::Complete;
    qsizetype failedLine = -1;
};

class TextSearch
{
public:
    TextSearch(const QString &pattern, const SearchOptions &options);

    // False for an empty pattern and for an invalid regular expression.
    bool isValid() const;
    // Why the regular expression is invalid, as the regular expression
    // engine says it, and where (patternErrorOffset); empty when it is valid.
    QString patternError() const { return m_error; }
    qsizetype patternErrorOffset() const { return m_errorOffset; }

    // The first match that starts at or after from.
    SearchMatch findNext(const TextDocument &doc, qsizetype from, Wrap wrap = Wrap::Around,
                         const SearchControl &control = {}) const;
    // The first match after current (a match found before): it starts at or
    // after current's end and is not current itself.
    SearchMatch findNextAfter(const TextDocument &doc, const SearchMatch &current,
                              Wrap wrap = Wrap::Around, const SearchControl &control = {}) const;
    // "Find next" from a selection: after it when it is a match itself, from
    // its start otherwise.
    SearchMatch findNextFromSelection(const TextDocument &doc, qsizetype start, qsizetype length,
                                      const SearchControl &control = {}) const;
    // The last match that starts before from.
    SearchMatch findPrevious(const TextDocument &doc, qsizetype from, Wrap wrap = Wrap::Around,
                             const SearchControl &control = {}) const;

    // Whether [offset, offset + length) is a match as the search would find it
    // (the current match still stands after the text changed, say).
    bool isMatch(const TextDocument &doc, qsizetype offset, qsizetype length) const;

    // The text that replaces current (groups filled in, breaks as CR LF); none
    // when current is no longer a match.
    std::optional<QString> replacementFor(const TextDocument &doc, const SearchMatch &current,
                                          const QString &replacement) const;
    // Replaces current when it is still a match; returns the inserted text's
    // range, or an invalid match when nothing was replaced.
    SearchMatch replace(TextDocument &doc, const SearchMatch &current,
                        const QString &replacement) const;
    // Every match, in the order find next goes through them, counted; before
    // counts those that start before current.
    MatchCount countMatches(const TextDocument &doc, qsizetype current,
                            const SearchControl &control = {}) const;
    // The matches that overlap [from, to), for marking what is in sight; at
    // most limit of them. A regular expression reads the whole of each line
    // the range touches.
    QList<SearchMatch> matchesIn(const TextDocument &doc, qsizetype from, qsizetype to,
                                 qsizetype limit) const;

    // What replacing every match would change, leaving the model as it is, so
    // that the edit may be made by whoever records it for undo.
    ReplaceAllEdit replaceAllEdit(const TextDocument &doc, const QString &replacement,
                                  const SearchControl &control = {}) const;
    // Replaces every match, from the first to the last, in one edit of the
    // model (changed is emitted once); returns the number of matches, 0 when
    // the search failed (nothing is then replaced).
    qsizetype replaceAll(TextDocument &doc, const QString &replacement) const;

private:
    struct Found;
    Found next(const TextDocument &doc, qsizetype from, bool emptyAtFrom,
               const SearchControl &control) const;
    Found previous(const TextDocument &doc, qsizetype before, const SearchControl &control) const;
    // Calls f for every match from the start of the text on (m is null for
    // plain text); stops where the search is stopped or the engine fails.
    using MatchVisitor =
        std::function<void(qsizetype offset, qsizetype length, const QRegularExpressionMatch *m)>;
    Found forEveryMatch(const TextDocument &doc, const SearchControl &control,
                        const MatchVisitor &f) const;
    bool wordBounded(const TextDocument &doc, qsizetype offset, qsizetype length) const;
    QString expand(const QRegularExpressionMatch &m, const QString &replacement) const;

    QString m_needle; // plain text, breaks as CR LF
    SearchOptions m_options;
    QRegularExpression m_regex;
    QString m_error;
    qsizetype m_errorOffset = -1;
};

} // namespace textengine
