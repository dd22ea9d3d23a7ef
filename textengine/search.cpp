/*
 * Finds, counts and replaces text in a TextDocument, either by a literal needle or by a regular
 * expression matched against one line at a time, so that a match of an expression stays within its
 * line. The constructor prepares m_needle or m_regex, and the searches then only read them,
 * finding nothing while isValid is false. Single steps run through next and previous, whose Found
 * the find calls turn into a SearchMatch once they have settled whether to wrap. Counting and
 * replacing all run through forEveryMatch, while matchesIn walks its range itself. Offsets count a
 * break as two characters, so needles and replacements pass through withCrLf first.
 */
#include "textengine/search.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace textengine {

namespace {

// Lines are read from the model in blocks of about this many characters.
constexpr qsizetype kBlock = 1 << 16;

// Has to name the same kinds of character as the class the constructor puts round a whole-word
// pattern, or literal and regular expression searches would disagree on where a word ends. Marks
// count, so a word does not end between a letter and its combining accent.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// Each break of text (CR LF, CR or LF) as CR LF, as the model holds it.
QString withCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            // CR LF is taken as one break, so text already in the model's form comes out
            // unchanged: "a\r\nb" stays four characters, and "a\nb" grows from three to the same
            // four.
            out += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The step past an empty match. A surrogate pair is passed whole, so that the next attempt does
// not start between its halves. From the line's end the result is line.size() + 1, which ends the
// loop in forEachMatch.
qsizetype nextPosition(QStringView line, qsizetype pos)
{
    if (pos + 1 < line.size() && line[pos].isHighSurrogate() && line[pos + 1].isLowSurrogate())
        return pos + 2;
    return pos + 1;
}

// Calls f(line, offset) for every line from line on, each without its break,
// until f returns false. The model is read a block of whole lines at a time.
template <class F> void forEachLine(const TextDocument &doc, qsizetype line, F &&f)
{
    const qsizetype total = doc.length();
    qsizetype pos = doc.lineStart(line);
    // The views given to f point into this buffer, which the next read replaces, so f must not
    // keep them after it returns.
    QString block;
    for (;;) {
        block = doc.text(pos, kBlock);
        bool atEnd = pos + block.size() >= total;
        qsizetype usable = block.size();
        if (!atEnd) {
            // Only whole lines are handed out: the part line after the last LF is left for the
            // next block, which starts there because pos moves on by usable and not by the size
            // read.
            const qsizetype lf = block.lastIndexOf(u'\n');
            if (lf >= 0) {
                usable = lf + 1;
            } else {
                // One line longer than a block: that line whole, with its break.
                block = doc.text(pos, doc.lineLength(doc.lineOfOffset(pos)) + 2);
                usable = block.size();
                // The longer read may have reached the end of the text, and the last line is
                // handed out only when atEnd says so.
                atEnd = pos + usable >= total;
            }
        }
        const QStringView v(block.constData(), usable);
        qsizetype s = 0;
        for (;;) {
            const qsizetype cr = v.indexOf(u'\r', s);
            if (cr < 0) {
                // What follows the last break is a line only at the end of the text.
                if (atEnd)
                    f(v.mid(s), pos + s);
                break;
            }
            if (!f(v.mid(s, cr - s), pos + s))
                return;
            // Past both characters of the break. With "ab\r\ncd" at the end of the text, f gets
            // "ab" at 0, s becomes 4, and "cd" follows at 4; a text that ends in a break gives a
            // last, empty line.
            s = cr + 2;
        }
        if (atEnd)
            return;
        pos += usable;
    }
}

// The same, from line back to the first line.
template <class F> void forEachLineBackward(const TextDocument &doc, qsizetype line, F &&f)
{
    // The end of the last line still to be handed out, without its break. Each block ends here, so
    // the last piece of a block is a whole line.
    qsizetype stop = doc.lineStart(line) + doc.lineLength(line);
    QString block;
    for (;;) {
        qsizetype start = std::max<qsizetype>(0, stop - kBlock);
        if (start > 0 && doc.charAt(start - 1) == u'\r')
            --start; // the model would move a start inside a break there anyway
        block = doc.text(start, stop - start);
        qsizetype skip = 0;
        if (start > 0) {
            // Start at a line's start: the part line before the first break
            // belongs to the next block.
            const qsizetype lf = block.indexOf(u'\n');
            if (lf >= 0) {
                skip = lf + 1;
            } else {
                // No break between start and stop: the block lies within one long line, which is
                // read again from its first character so that f gets it whole.
                start = doc.lineStart(doc.lineOfOffset(start));
                block = doc.text(start, stop - start);
            }
        }
        const QStringView v = QStringView(block).mid(skip);
        const qsizetype base = start + skip;
        qsizetype e = v.size();
        for (;;) {
            const qsizetype cr = e > 0 ? v.left(e).lastIndexOf(u'\r') : -1;
            // The line runs from after the break found to e, and e then moves to that break's CR.
            // For "ab\r\ncd", "cd" comes first with s = 4, then e = 2 and "ab" with s = 0.
            const qsizetype s = cr < 0 ? 0 : cr + 2;
            if (!f(v.mid(s, e - s), base + s))
                return;
            if (cr < 0)
                break;
            e = cr;
        }
        if (base == 0)
            return;
        // The line before ends ahead of the two characters of the break that precedes base.
        stop = base - 2;
    }
}

enum class Walk { Done, Stopped, Failed };

// The matches of re in line from pos on, one after another as a global
// search finds them: after an empty match the next one may not be empty at
// the same place. f(match) returns false to stop (Stopped). Failed when the
// engine could not tell whether there is a match (a limit on backtracking):
// a match that fails is not "no match".
template <class F>
Walk forEachMatch(const QRegularExpression &re, QStringView line, qsizetype pos, bool emptyAtPos,
                  F &&f)
{
    // A start at line.size() is still tried, since an empty match such as that of "$" can stand
    // there.
    while (pos <= line.size()) {
        const QRegularExpressionMatch m = re.match(line, pos);
        if (!m.hasMatch())
            return m.isValid() ? Walk::Done : Walk::Failed;
        const qsizetype s = m.capturedStart(0);
        const qsizetype n = m.capturedLength(0);
        // This empty match was already reported, or the caller asked for none here, so the search
        // moves one position on, where an empty match is allowed again. Without this the loop
        // would stay at pos for good.
        if (n == 0 && s == pos && !emptyAtPos) {
            pos = nextPosition(line, pos);
            emptyAtPos = true;
            continue;
        }
        if (!f(m))
            return Walk::Stopped;
        pos = s + n;
        // Only after a match with characters may an empty one follow at its end. "a*" on "baa"
        // gives an empty match at 0, "aa" at 1 and an empty one at 3; the repeats at 0 and 3 are
        // skipped.
        emptyAtPos = n > 0;
    }
    return Walk::Done;
}

// The flag is polled and guards no other data, so relaxed order is enough. A control without a
// cancel flag never stops a search.
bool cancelled(const SearchControl &control)
{
    return control.cancel && control.cancel->load(std::memory_order_relaxed);
}

// Tells whoever watches how far the work has come. The offset is a progress figure only, and its
// arrival says nothing about other data being ready, hence the relaxed store.
void reach(const SearchControl &control, qsizetype offset)
{
    if (control.reached)
        control.reached->store(offset, std::memory_order_relaxed);
}

// Steps over the text as expand does, a backslash with the character after it, so that an escaped
// backslash before a digit is not taken for a group: of \1 and \\1 only the first refers to one.
// Digits of other scripts count here too though expand leaves them as they are, which costs a
// separate expansion per hit but changes no text.
bool hasGroupReference(const QString &replacement)
{
    for (qsizetype i = 0; i + 1 < replacement.size(); ++i) {
        if (replacement.at(i) == u'\\') {
            if (replacement.at(i + 1).isDigit())
                return true;
            ++i;
        }
    }
    return false;
}

struct Hit
{
    qsizetype offset;
    qsizetype length;
};

} // namespace

// How a search ended. An offset of -1 with status Complete means the text was searched and holds
// no match; any other status means the search stopped early, and then match passes on the status
// and the failed line without a place.
struct TextSearch::Found
{
    qsizetype offset = -1;
    qsizetype length = 0;
    SearchStatus status = SearchStatus::Complete;
    qsizetype failedLine = -1;

    // Before the work on a line: the caller has asked the search to stop.
    bool halted(const SearchControl &control, qsizetype lineOffset)
    {
        if (cancelled(control)) {
            status = SearchStatus::Cancelled;
            return true;
        }
        reach(control, lineOffset);
        return false;
    }
    // After a line: the engine failed on it.
    bool failed(Walk walk, const TextDocument &doc, qsizetype lineOffset)
    {
        if (walk != Walk::Failed)
            return false;
        status = SearchStatus::EngineFailed;
        failedLine = doc.lineOfOffset(lineOffset);
        return true;
    }
    SearchMatch match(bool wrapped) const
    {
        SearchMatch m;
        if (status != SearchStatus::Complete) {
            m.status = status;
            m.failedLine = failedLine;
            return m;
        }
        if (offset >= 0)
            m = {offset, length, wrapped};
        return m;
    }
    // The search needs no wrapped second pass: it has a match, or it was stopped. Going on after a
    // stop would replace the status the caller has to see.
    bool settled() const { return offset >= 0 || status != SearchStatus::Complete; }
};

// An empty pattern leaves both m_needle and m_regex empty, which isValid reports as not valid
// though there is no error text. A pattern the engine rejects leaves its message and offset behind
// and an empty m_regex.
TextSearch::TextSearch(const QString &pattern, const SearchOptions &options) : m_options(options)
{
    if (pattern.isEmpty())
        return;
    if (!options.regularExpression) {
        m_needle = withCrLf(pattern);
        return;
    }
    QRegularExpression::PatternOptions po = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        po |= QRegularExpression::CaseInsensitiveOption;
    // The pattern is checked alone first: wrapped for whole words, an
    // unbalanced one could pass.
    m_regex = QRegularExpression(pattern, po);
    // Alone, "a)(b" is unbalanced, but inside "(?:" and ")" it would become two proper groups. The
    // added groups do not capture, so \1 in a replacement still means the pattern's own first
    // group, and they hold alternatives together: "a|b" is bounded on both sides as a whole.
    if (m_regex.isValid() && options.wholeWords) {
        const QString word = QStringLiteral("[\\p{L}\\p{N}\\p{M}_]");
        m_regex =
            QRegularExpression(QStringLiteral("(?<!") + word + QStringLiteral(")(?:") + pattern +
                                   QStringLiteral(")(?!") + word + QStringLiteral(")"),
                               po);
    }
    if (!m_regex.isValid()) {
        m_error = m_regex.errorString();
        m_errorOffset = m_regex.patternErrorOffset();
        m_regex = QRegularExpression();
        return;
    }
    m_regex.optimize();
}

bool TextSearch::isValid() const
{
    return m_options.regularExpression ? m_error.isEmpty() && !m_regex.pattern().isEmpty()
                                       : !m_needle.isEmpty();
}

// Only the characters just outside the match are looked at, so a needle that itself starts or ends
// with punctuation can still be a whole word. At the ends of the document this asks for the
// characters at -1 and at length, and relies on charAt to answer with something that is no word
// character.
bool TextSearch::wordBounded(const TextDocument &doc, qsizetype offset, qsizetype length) const
{
    return !isWordChar(doc.charAt(offset - 1)) && !isWordChar(doc.charAt(offset + length));
}

// The first match that starts at from or later. emptyAtFrom is false when an empty match at from
// was the last one found, so that the search gets past it. A from outside the document is moved to
// its nearest end.
TextSearch::Found TextSearch::next(const TextDocument &doc, qsizetype from, bool emptyAtFrom,
                                   const SearchControl &control) const
{
    Found found;
    if (!isValid())
        return found;
    from = std::clamp<qsizetype>(from, 0, doc.length());
    if (!m_options.regularExpression) {
        const Qt::CaseSensitivity cs =
            m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (qsizetype pos = from;;) {
            const qsizetype i = doc.find(m_needle, pos, cs);
            if (i < 0)
                return found;
            if (!m_options.wholeWords || wordBounded(doc, i, m_needle.size())) {
                found.offset = i;
                found.length = m_needle.size();
                return found;
            }
            // Past a whole break: a position inside one would move back to it.
            pos = i + (doc.charAt(i) == u'\r' ? 2 : 1);
        }
    }
    const qsizetype line = doc.lineOfOffset(from);
    qsizetype column = from - doc.lineStart(line);
    bool emptyHere = emptyAtFrom;
    forEachLine(doc, line, [&](QStringView text, qsizetype lineOffset) {
        if (found.halted(control, lineOffset))
            return false;
        // from may lie inside a break, one past the line's text, so the start is held to the
        // line's end. The whole line goes to the engine with a start column, so anchors and
        // look-behinds still see what stands before from.
        const qsizetype start = std::min(column, text.size());
        // The start column and emptyAtFrom hold for the first line only; the lines after it are
        // searched from column 0 with empty matches allowed.
        const bool empty = std::exchange(emptyHere, true);
        column = 0;
        const Walk walk =
            forEachMatch(m_regex, text, start, empty, [&](const QRegularExpressionMatch &m) {
                found.offset = lineOffset + m.capturedStart(0);
                found.length = m.capturedLength(0);
                return false;
            });
        if (found.failed(walk, doc, lineOffset))
            return false;
        return walk == Walk::Done; // Stopped: found
    });
    return found;
}

// The last match that starts before the offset given, which may itself reach past it. Expressions
// are matched forwards, so each line is walked from its start and the last match before the limit
// is kept.
TextSearch::Found TextSearch::previous(const TextDocument &doc, qsizetype before,
                                       const SearchControl &control) const
{
    Found found;
    if (!isValid() || before <= 0)
        return found;
    // One past the end reaches an empty match at the very end.
    before = std::min(before, doc.length() + 1);
    if (!m_options.regularExpression) {
        const Qt::CaseSensitivity cs =
            m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (qsizetype pos = before;;) {
            const qsizetype i = doc.findBackward(m_needle, pos, cs);
            if (i < 0)
                return found;
            if (!m_options.wholeWords || wordBounded(doc, i, m_needle.size())) {
                found.offset = i;
                found.length = m_needle.size();
                return found;
            }
            // The rejected hit becomes the new bound, so the next one asked for starts before it.
            pos = i;
        }
    }
    const qsizetype line = doc.lineOfOffset(before);
    qsizetype limit = before - doc.lineStart(line);
    forEachLineBackward(doc, line, [&](QStringView text, qsizetype lineOffset) {
        if (found.halted(control, lineOffset))
            return false;
        // The last of the line's matches, in the order a forward search finds
        // them, that starts before the limit.
        const qsizetype lineLimit = limit < 0 ? text.size() + 1 : limit;
        limit = -1;
        Found last;
        const Walk walk =
            forEachMatch(m_regex, text, 0, true, [&](const QRegularExpressionMatch &m) {
                if (m.capturedStart(0) >= lineLimit)
                    return false;
                last.offset = lineOffset + m.capturedStart(0);
                last.length = m.capturedLength(0);
                return true;
            });
        // A failure on the line may hide a later match there: the line's
        // last match is not known.
        if (walk != Walk::Failed && last.offset >= 0) {
            found.offset = last.offset;
            found.length = last.length;
            return false;
        }
        return !found.failed(walk, doc, lineOffset);
    });
    return found;
}

SearchMatch TextSearch::findNext(const TextDocument &doc, qsizetype from, Wrap wrap,
                                 const SearchControl &control) const
{
    Found f = next(doc, from, true, control);
    // From 0 the first pass has already covered the whole document, so a second would only repeat
    // it.
    if (f.settled() || wrap == Wrap::No || from <= 0)
        return f.match(false);
    return next(doc, 0, true, control).match(true);
}

SearchMatch TextSearch::findNextAfter(const TextDocument &doc, const SearchMatch &current,
                                      Wrap wrap, const SearchControl &control) const
{
    if (!current.isValid())
        return findNext(doc, 0, wrap, control);
    // After an empty match, which ends where it starts, no empty match is taken at that place
    // again, or repeated calls would never move on. The wrapped pass starts from 0 without a
    // bound, so a document's only match is found again and marked as wrapped.
    Found f = next(doc, current.end(), current.length > 0, control);
    if (f.settled() || wrap == Wrap::No)
        return f.match(false);
    return next(doc, 0, true, control).match(true);
}

// A selection that is a match is stepped past; otherwise the search starts at the selection's
// start, not its end. With "ca" of "cat" selected and "cat" sought, that same "cat" is the result.
SearchMatch TextSearch::findNextFromSelection(const TextDocument &doc, qsizetype start,
                                              qsizetype length, const SearchControl &control) const
{
    return isMatch(doc, start, length)
               ? findNextAfter(doc, {start, length, false}, Wrap::Around, control)
               : findNext(doc, start, Wrap::Around, control);
}

SearchMatch TextSearch::findPrevious(const TextDocument &doc, qsizetype from, Wrap wrap,
                                     const SearchControl &control) const
{
    Found f = previous(doc, from, control);
    // A from past the end has already reached every place a match can start, so there is nothing
    // to wrap for. From 0 the first pass finds nothing and the search goes on from the end.
    if (f.settled() || wrap == Wrap::No || from > doc.length())
        return f.match(false);
    return previous(doc, doc.length() + 1, control).match(true);
}

// Whether a search would give exactly this range. For an expression the engine has to start at
// offset and choose the same length: "a|ab" takes "a" from "ab", so the two characters "ab" are
// not a match.
bool TextSearch::isMatch(const TextDocument &doc, qsizetype offset, qsizetype length) const
{
    if (!isValid() || offset < 0 || length < 0 || offset + length > doc.length())
        return false;
    if (!m_options.regularExpression) {
        const Qt::CaseSensitivity cs =
            m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        return length == m_needle.size() && doc.text(offset, length).compare(m_needle, cs) == 0 &&
               (!m_options.wholeWords || wordBounded(doc, offset, length));
    }
    const qsizetype line = doc.lineOfOffset(offset);
    const qsizetype column = offset - doc.lineStart(line);
    const QString text = doc.lineText(line);
    // The range runs into the line's break or beyond, where no match of an expression can reach.
    if (column + length > text.size())
        return false;
    const QRegularExpressionMatch m = m_regex.match(text, column, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() && m.capturedLength(0) == length;
}

QString TextSearch::expand(const QRegularExpressionMatch &m, const QString &replacement) const
{
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c != u'\\' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const QChar e = replacement.at(++i);
        if (e >= u'0' && e <= u'9')
            out += m.capturedView(e.unicode() - u'0');
        else if (e == u'n')
            out += QStringLiteral("\r\n");
        else if (e == u't')
            out += u'\t';
        else if (e == u'\\')
            out += u'\\';
        else
            out += QStringView(replacement).mid(i - 1, 2);
    }
    // Breaks typed straight into the replacement are brought to CR LF as well; those from \n
    // already have that form and stay one break.
    return withCrLf(out);
}

// Gives nothing when current no longer matches, as after an edit of the document, so that a stale
// range is not replaced. A literal replacement is taken as it is, without escapes.
std::optional<QString> TextSearch::replacementFor(const TextDocument &doc,
                                                  const SearchMatch &current,
                                                  const QString &replacement) const
{
    if (!current.isValid() || !isMatch(doc, current.offset, current.length))
        return std::nullopt;
    if (!m_options.regularExpression)
        return withCrLf(replacement);
    const qsizetype line = doc.lineOfOffset(current.offset);
    const QString lineText = doc.lineText(line);
    // isMatch tells only yes or no, so the match is made again for its groups, with the same
    // anchoring and therefore the same result.
    const QRegularExpressionMatch m = m_regex.match(lineText, current.offset - doc.lineStart(line),
                                                    QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
    return expand(m, replacement);
}

// The range returned covers the new text, so that findNextAfter goes on behind it and does not
// search inside what was just put in.
SearchMatch TextSearch::replace(TextDocument &doc, const SearchMatch &current,
                                const QString &replacement) const
{
    const std::optional<QString> text = replacementFor(doc, current, replacement);
    if (!text)
        return {};
    doc.replace(current.offset, current.length, *text);
    return {current.offset, text->size(), false};
}

// Visits the matches from first to last without overlap: "aa" in "aaaa" is found at 0 and 2. The
// visitor gets a null match for a literal needle, and otherwise a pointer that holds only during
// the call. Matches visited before a stop are not taken back, so the caller has to check the
// status returned.
TextSearch::Found TextSearch::forEveryMatch(const TextDocument &doc, const SearchControl &control,
                                            const MatchVisitor &f) const
{
    Found stopped;
    if (!isValid())
        return stopped;
    if (!m_options.regularExpression) {
        for (Found h = next(doc, 0, true, control); h.offset >= 0;
             h = next(doc, h.offset + h.length, true, control)) {
            f(h.offset, h.length, nullptr);
            if (stopped.halted(control, h.offset))
                break;
        }
        return stopped;
    }
    forEachLine(doc, 0, [&](QStringView text, qsizetype lineOffset) {
        if (stopped.halted(control, lineOffset))
            return false;
        const Walk walk =
            forEachMatch(m_regex, text, 0, true, [&](const QRegularExpressionMatch &m) {
                f(lineOffset + m.capturedStart(0), m.capturedLength(0), &m);
                return true;
            });
        return !stopped.failed(walk, doc, lineOffset);
    });
    return stopped;
}

MatchCount TextSearch::countMatches(const TextDocument &doc, qsizetype current,
                                    const SearchControl &control) const
{
    MatchCount count;
    bool told = false;
    // Matches come in rising order, so at the first one at or after current the number before it
    // is final and can be shown while the total is still being counted. For matches at 2, 5 and 9
    // with current 5, before is 1 and total ends at 3.
    const auto tell = [&] {
        if (!told && control.before)
            control.before->store(count.before, std::memory_order_relaxed);
        told = true;
    };
    const Found stopped = forEveryMatch(
        doc, control, [&](qsizetype offset, qsizetype, const QRegularExpressionMatch *) {
            if (offset < current)
                ++count.before;
            else
                tell();
            ++count.total;
        });
    if (stopped.status != SearchStatus::Complete) {
        // A total from part of the document would pass for the real one, so the counts are cleared
        // and only the reason for the stop is kept.
        count = {};
        count.status = stopped.status;
        count.failedLine = stopped.failedLine;
        return count;
    }
    // Needed when all matches lie before current or there are none, as the visitor has then not
    // told the number.
    tell();
    return count;
}

QList<SearchMatch> TextSearch::matchesIn(const TextDocument &doc, qsizetype from, qsizetype to,
                                         qsizetype limit) const
{
    QList<SearchMatch> found;
    if (!isValid() || limit <= 0)
        return found;
    from = std::clamp<qsizetype>(from, 0, doc.length());
    to = std::clamp<qsizetype>(to, from, doc.length());
    if (!m_options.regularExpression) {
        // A match that starts before the range may reach into it, one that
        // starts near its end may run past it.
        const qsizetype n = m_needle.size();
        // For a needle of 3 and the range [10, 20), the text is read from 8 to 22: a match at 8
        // still covers 10, and one at 19 ends at 22.
        qsizetype start = std::max<qsizetype>(0, from - n + 1);
        if (start > 0 && doc.charAt(start - 1) == u'\r')
            --start; // not inside a break
        const QString text = doc.text(start, to + n - 1 - start);
        const Qt::CaseSensitivity cs =
            m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (qsizetype i = text.indexOf(m_needle, 0, cs); i >= 0 && found.size() < limit;) {
            const qsizetype at = start + i;
            if (at >= to)
                break;
            if (at + n > from && (!m_options.wholeWords || wordBounded(doc, at, n))) {
                found.append({at, n, false});
                i = text.indexOf(m_needle, i + n, cs);
            } else {
                // A rejected hit may overlap a good one, so the search moves on by one character
                // here and by the whole needle only after a hit that was taken.
                i = text.indexOf(m_needle, i + 1, cs);
            }
        }
        return found;
    }
    bool past = false;
    const auto take = [&](const QRegularExpressionMatch &m, qsizetype base) {
        const qsizetype s = base + m.capturedStart(0);
        const qsizetype e = s + m.capturedLength(0);
        if (s >= to && s > from) {
            past = true;
            return false;
        }
        // Matches that end at or before the range are passed over, and so are empty ones, which
        // have no text to mark. Both still let the walk go on.
        if (e > from && e > s)
            found.append({s, e - s, false});
        return found.size() < limit;
    };
    // Of a long line only the stretch around the range is read: what the
    // line holds far before or after it is out of sight anyway, and an
    // anchor or a look-behind at the stretch's edge marks nothing in it.
    const qsizetype line = doc.lineOfOffset(from);
    const qsizetype lineStart = doc.lineStart(line);
    const qsizetype lineEnd = lineStart + doc.lineLength(line);
    if (lineEnd - lineStart > kBlock && to <= lineEnd) {
        constexpr qsizetype kMargin = 4096;
        const qsizetype a = std::max(lineStart, from - kMargin);
        const qsizetype b = std::min(lineEnd, to + kMargin);
        const QString text = doc.text(a, b - a);
        forEachMatch(m_regex, text, 0, true,
                     [&](const QRegularExpressionMatch &m) { return take(m, a); });
        return found;
    }
    forEachLine(doc, line, [&](QStringView text, qsizetype lineOffset) {
        // A line that starts at or past the end of the range cannot hold a match in it.
        if (lineOffset >= to && lineOffset > from)
            return false;
        const Walk walk =
            forEachMatch(m_regex, text, 0, true,
                         [&](const QRegularExpressionMatch &m) { return take(m, lineOffset); });
        // A line the engine gives up on marks what it found before.
        return !past && walk == Walk::Done && found.size() < limit;
    });
    return found;
}

// Works out one edit for the whole replacement and leaves the document alone. The offsets hold for
// the text as it stood, so the edit has to be applied before the document changes again.
ReplaceAllEdit TextSearch::replaceAllEdit(const TextDocument &doc, const QString &replacement,
                                          const SearchControl &control) const
{
    ReplaceAllEdit edit;
    if (!isValid())
        return edit;
    // First the matches of the text as it stands, then the new text of the
    // range from the first match to the end of the last.
    std::vector<Hit> hits;
    QStringList expansions; // one per hit, when the replacement refers to groups
    QString fixed;          // the replacement of every hit otherwise
    const bool perMatch = m_options.regularExpression && hasGroupReference(replacement);
    if (!m_options.regularExpression)
        fixed = withCrLf(replacement);
    else if (!perMatch)
        fixed = expand(QRegularExpressionMatch(), replacement);
    const Found stopped = forEveryMatch(
        doc, control, [&](qsizetype offset, qsizetype length, const QRegularExpressionMatch *m) {
            hits.push_back({offset, length});
            // perMatch is set only for an expression, for which the visitor always gets a match,
            // so m is not null here.
            if (perMatch)
                expansions.append(expand(*m, replacement));
        });
    // Replacing only the matches before the stop would be a replace-all that
    // did not replace all.
    if (stopped.status != SearchStatus::Complete) {
        edit.status = stopped.status;
        edit.failedLine = stopped.failedLine;
        return edit;
    }
    if (hits.empty())
        return edit;

    const qsizetype first = hits.front().offset;
    const qsizetype last = hits.back().offset + hits.back().length;
    qsizetype size = last - first;
    // The exact size of the new text. Hits of one character at 3 and 8 span 6 characters; with a
    // replacement of 4 each adds 3, which makes 12: two replacements and the 4 characters between
    // them.
    for (size_t i = 0; i < hits.size(); ++i)
        size += (perMatch ? expansions.at(qsizetype(i)).size() : fixed.size()) - hits[i].length;
    QString &out = edit.text;
    out.reserve(size);
    auto append = [&out](QStringView chunk) {
        out.append(chunk);
        return true;
    };
    // The end of the old text dealt with so far. The hits are in order and do not overlap, so the
    // stretch from here to the next hit is never negative; it is empty when two hits touch.
    qsizetype copied = first;
    for (size_t i = 0; i < hits.size(); ++i) {
        doc.forEachChunk(copied, hits[i].offset - copied, append);
        out.append(perMatch ? expansions.at(qsizetype(i)) : fixed);
        copied = hits[i].offset + hits[i].length;
    }
    edit.offset = first;
    edit.length = last - first;
    edit.count = qsizetype(hits.size());
    return edit;
}

// The document sees one replace from the first match to the end of the last, so no offset has to
// be corrected for the matches replaced before it.
qsizetype TextSearch::replaceAll(TextDocument &doc, const QString &replacement) const
{
    const ReplaceAllEdit edit = replaceAllEdit(doc, replacement);
    if (edit.count > 0)
        doc.replace(edit.offset, edit.length, edit.text);
    return edit.count;
}

} // namespace textengine
