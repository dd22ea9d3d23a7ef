/*
 * Finds the lines that can be folded, from a line's text and its highlighting state: a brace block
 * in CSS, JavaScript or PHP code, an HTML element up to its end tag, or a comment running on
 * below. Answers are searched for on demand and remembered by starting line in m_known, with the
 * last line each search read. That mark lets documentChanged() and statesChanged() drop the
 * answers that may no longer hold. Without a highlighter no range is found.
 */
#include "textengine/foldranges.h"

#include "textengine/tagscan.h"

#include <limits>
#include <vector>

namespace textengine {

namespace {

bool isBlockLanguage(Language language)
{
    return language == Language::Css || language == Language::JavaScript ||
           language == Language::Php;
}

// Colours text from state and calls at(column, context, state) before each
// brace and each '<', with the state there; stops when at returns false.
// Returns the state at the end (or where it stopped). Braces and '<' are no
// word characters, so the text may be cut before each of them.
template <typename At>
HighlightState walk(const Highlighter &h, QStringView text, HighlightState state, At at)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'{' && c != u'}' && c != u'<')
            continue;
        // The state handed to at is the one before the character, which is itself coloured with
        // the piece that follows: a{b is coloured as a, then {b.
        if (i > from) {
            state = h.highlight(text.mid(from, i - from), state, nullptr);
            from = i;
        }
        if (!at(i, h.context(state), state))
            return state;
    }
    if (from < text.size())
        state = h.highlight(text.mid(from), state, nullptr);
    return state;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

} // namespace

FoldRanges::FoldRanges(const TextDocument *document) : m_document(document) {}

void FoldRanges::setLanguage(const Highlighter *highlighter, StateAt stateAt)
{
    m_highlighter = highlighter;
    m_stateAt = std::move(stateAt);
    m_known.clear();
}

LineRange FoldRanges::rangeAt(qsizetype line)
{
    qsizetype unlimited = std::numeric_limits<qsizetype>::max();
    return *rangeWithin(line, unlimited);
}

// A remembered answer is given even with no budget left. Otherwise nullopt means the line was not
// searched, while an invalid range means that no fold starts there. The budget is checked before a
// search and charged after it, so one search may overrun it.
std::optional<LineRange> FoldRanges::rangeWithin(qsizetype line, qsizetype &budget)
{
    if (line < 0 || line >= m_document->lineCount())
        return LineRange{};
    auto known = m_known.find(line);
    if (known == m_known.end()) {
        if (budget <= 0)
            return std::nullopt;
        qsizetype readUpTo = line;
        const LineRange found = find(line, readUpTo);
        readUpTo = std::max(readUpTo, found.last);
        const qsizetype lines = m_document->lineCount();
        const qsizetype readEnd =
            readUpTo + 1 < lines ? m_document->lineStart(readUpTo + 1) : m_document->length();
        budget -= std::max<qsizetype>(1, readEnd - m_document->lineStart(line));
        known = m_known.emplace(line, Known{found.last, readUpTo}).first;
    }
    if (known->second.last < 0)
        return LineRange{};
    return LineRange{line, known->second.last};
}

LineRange FoldRanges::rangeAround(qsizetype line)
{
    qsizetype budget = aroundBudget;
    if (const LineRange here = rangeWithin(line, budget).value_or(LineRange{}); here.isValid())
        return here;
    // A range starting farther up than its end is looked for cannot reach line.
    const qsizetype start = m_document->lineStart(line);
    for (qsizetype above = line - 1;
         above >= 0 && above >= line - reachUp && start - m_document->lineStart(above) <= reach;
         --above) {
        const std::optional<LineRange> r = rangeWithin(above, budget);
        if (!r)
            return {};
        // Lines are tried from the nearest up, so this is the range starting closest above. One
        // that ends on line itself does not count, as line is then its visible end.
        if (r->isValid() && r->last > line)
            return *r;
    }
    return {};
}

void FoldRanges::documentChanged(const TextChange &change)
{
    // What was found from a line above the change that read nothing the
    // change touched holds; so does what was found below it, moved.
    const qsizetype lastTouched = change.firstLine + change.removedBreaks;
    const qsizetype delta = change.insertedBreaks - change.removedBreaks;
    std::unordered_map<qsizetype, Known> kept;
    for (const auto &[line, known] : m_known) {
        if (line < change.firstLine && known.readUpTo < change.firstLine)
            kept.emplace(line, known);
        else if (line > lastTouched)
            kept.emplace(line + delta,
                         Known{known.last < 0 ? -1 : known.last + delta, known.readUpTo + delta});
    }
    m_known = std::move(kept);
}

void FoldRanges::statesChanged(qsizetype first)
{
    // One line of margin: a search may look at the state after its last line.
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->second.readUpTo + 1 >= first)
            it = m_known.erase(it);
        else
            ++it;
    }
}

// Bounds what is remembered to the starting lines from first to last; a dropped answer is searched
// for again when next asked for.
void FoldRanges::keepOnly(qsizetype first, qsizetype last)
{
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->first < first || it->first > last)
            it = m_known.erase(it);
        else
            ++it;
    }
}

LineRange FoldRanges::find(qsizetype line, qsizetype &readUpTo) const
{
    // A fold needs a hidden line between two visible ones: in a document of 10 lines, 7 is the
    // last line that can start one.
    if (!m_highlighter || m_document->lineLength(line) > longLine ||
        line + 2 >= m_document->lineCount())
        return {};
    const Highlighter &h = *m_highlighter;
    const QString text = m_document->lineText(line);
    const qsizetype lineStart = m_document->lineStart(line);
    const HighlightState start = m_stateAt(line);

    // What opens on the line and is not closed on it, in order.
    struct Opener
    {
        qsizetype column;
        bool brace;
        Language language;
        HighlightState state; // before it
    };
    std::vector<Opener> open;
    const HighlightState end =
        walk(h, text, start, [&](qsizetype i, TextContext context, HighlightState state) {
            const QChar c = text[i];
            if (context.place == Place::Code && isBlockLanguage(context.language)) {
                if (c == u'{') {
                    open.push_back({i, true, context.language, state});
                } else if (c == u'}') {
                    // A closing brace takes away the newest open brace of its own language,
                    // passing over tags. A reverse iterator's base() points one past its element,
                    // hence the next().
                    for (auto it = open.rbegin(); it != open.rend(); ++it)
                        if (it->brace && it->language == context.language) {
                            open.erase(std::next(it).base());
                            break;
                        }
                }
            } else if (c == u'<' && context.language == Language::Html &&
                       context.place == Place::Text && i + 1 < text.size() &&
                       isAsciiLetter(text[i + 1])) {
                // Tags closed on the same line are not taken out here; their end falls short of
                // line + 2 further down.
                open.push_back({i, false, Language::Html, state});
            }
            return true;
        });

    // Openers are tried from left to right, and the first that ends at least two lines down wins.
    for (const Opener &o : open) {
        qsizetype last = -1;
        qsizetype read = line;
        if (o.brace) {
            last = braceEnd(line, o.column, o.state, o.language, read);
        } else {
            qsizetype readEnd = 0;
            const tagscan::TagSpan endTag =
                tagscan::endTagOf(*m_document, lineStart + o.column, &readEnd);
            if (endTag.isValid())
                last = m_document->lineOfOffset(endTag.offset);
            read = m_document->lineOfOffset(std::min(readEnd, m_document->length()));
        }
        // Counted for openers that gave no range too, since an edit in the lines read could change
        // that answer.
        readUpTo = std::max(readUpTo, read);
        if (last >= line + 2)
            return {line, last};
    }
    // A comment that starts on the line and goes on below it.
    if (h.context(end).place == Place::Comment && h.context(start).place != Place::Comment) {
        qsizetype read = line;
        const qsizetype last = commentEnd(line, end, read);
        readUpTo = std::max(readUpTo, read);
        if (last >= line + 2)
            return {line, last};
    }
    return {};
}

// Starts at the opening brace itself with the state before it, so the first step takes depth to 1,
// and the brace that brings it back to 0 is the match. Braces outside code or in another language
// do not count.
qsizetype FoldRanges::braceEnd(qsizetype line, qsizetype column, HighlightState state,
                               Language language, qsizetype &readUpTo) const
{
    const Highlighter &h = *m_highlighter;
    int depth = 0;
    qsizetype budget = reach;
    const qsizetype lines = m_document->lineCount();
    bool found = false;
    for (qsizetype l = line; l < lines && budget > 0; ++l) {
        readUpTo = l;
        const qsizetype length = m_document->lineLength(l);
        const qsizetype from = l == line ? column : 0;
        if (length - from > budget)
            return -1;
        // The 2 stands for the line break, so that a run of empty lines uses up the budget too.
        budget -= length - from + 2;
        const QString text = m_document->text(m_document->lineStart(l) + from, length - from);
        state = walk(h, text, state, [&](qsizetype i, TextContext context, HighlightState) {
            if (context.place != Place::Code || context.language != language)
                return true;
            if (text[i] == u'{')
                ++depth;
            else if (text[i] == u'}' && --depth == 0)
                found = true;
            return !found;
        });
        if (found)
            return l;
        state = h.lineEnd(state);
    }
    return -1;
}

// Goes by the state at each line's end alone: a line that closes the comment and opens another
// counts as still inside. Returns -1 when the text or the budget runs out first.
qsizetype FoldRanges::commentEnd(qsizetype line, HighlightState endState, qsizetype &readUpTo) const
{
    const Highlighter &h = *m_highlighter;
    HighlightState state = h.lineEnd(endState);
    qsizetype budget = reach;
    const qsizetype lines = m_document->lineCount();
    for (qsizetype l = line + 1; l < lines && budget > 0; ++l) {
        readUpTo = l;
        const qsizetype length = m_document->lineLength(l);
        if (length > budget)
            return -1;
        budget -= length + 2;
        state = h.highlight(m_document->lineText(l), state, nullptr);
        if (h.context(state).place != Place::Comment)
            return l;
        state = h.lineEnd(state);
    }
    return -1;
}

} // namespace textengine
