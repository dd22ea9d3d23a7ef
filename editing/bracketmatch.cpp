/*
 * Finds the partner of the bracket at the caret by walking the text away from it, line by line,
 * and counting nesting. matchingBracket() takes the direction from the bracket and counts just the
 * two characters of its pair, in places of the same kind of text. The order of the pairs string
 * carries both lookups: an even index is an opening bracket, and flipping the index's lowest bit
 * gives the partner.
 */
#include "editing/bracketmatch.h"

#include "editing/sourcetext.h"
#include "textengine/textdocument.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace editing {

using textengine::StyleSpan;
using textengine::TextStyle;

namespace {

// Each opening bracket before its closing one.
const QString &bracketPairs()
{
    static const QString pairs = QStringLiteral("()[]{}");
    return pairs;
}

// 1 for an opening bracket, -1 for a closing one, 0 for anything else.
int bracketSide(QChar c)
{
    const qsizetype i = bracketPairs().indexOf(c);
    return i < 0 ? 0 : i % 2 == 0 ? 1 : -1;
}

enum class Kind { Other, String, Comment };

// The spans stand in order and do not overlap.
Kind kindAt(const QList<StyleSpan> &spans, qsizetype column)
{
    // upper_bound gives the first span starting after column, so only the span before it can cover
    // column. With a span at 4 of length 3, column 6 is inside it and column 7 is Other.
    auto it = std::upper_bound(spans.cbegin(), spans.cend(), column,
                               [](qsizetype c, const StyleSpan &s) { return c < s.start; });
    if (it == spans.cbegin() || column >= (it - 1)->start + (it - 1)->length)
        return Kind::Other;
    const TextStyle style = (it - 1)->style;
    return style == TextStyle::String || style == TextStyle::AttributeValue ? Kind::String
           : style == TextStyle::Comment                                    ? Kind::Comment
                                                                            : Kind::Other;
}

} // namespace

QChar bracketPartner(QChar c)
{
    const qsizetype i = bracketPairs().indexOf(c);
    return i < 0 ? QChar() : bracketPairs().at(i ^ 1);
}

BracketMatch matchingBracket(const SourceText &source, qsizetype caret, qsizetype reach)
{
    const textengine::TextDocument &doc = source.document();
    BracketMatch match;
    if (bracketSide(doc.charAt(caret)) != 0)
        match.bracket = caret;
    else if (caret > 0 && bracketSide(doc.charAt(caret - 1)) != 0)
        match.bracket = caret - 1;
    else
        return match;
    const QChar bracket = doc.charAt(match.bracket);
    const QChar partner = bracketPartner(bracket);
    const int step = bracketSide(bracket);
    const qsizetype bracketLine = doc.lineOfOffset(match.bracket);
    const qsizetype bracketColumn = match.bracket - doc.lineStart(bracketLine);
    qsizetype line = bracketLine;
    const Kind kind = kindAt(source.lineSpans(line), bracketColumn);
    // The walk starts on the bracket itself, which raises depth to 1; the partner is where it
    // falls back to 0. In "(a(b))" from column 0 the depths are 1, 2, 1, 0, which gives column 5.
    int depth = 0;
    for (; line >= 0 && line < doc.lineCount(); line += step) {
        const qsizetype start = doc.lineStart(line);
        // Walking back, start is the far end of the line, so the line's length is allowed on top
        // of reach; otherwise a long line whose near end is within reach would be left out.
        if (std::abs(start - match.bracket) > reach + doc.lineLength(line))
            break;
        const QString text = doc.lineText(line);
        const QList<StyleSpan> spans = source.lineSpans(line);
        qsizetype column = line == bracketLine ? bracketColumn : (step > 0 ? 0 : text.size() - 1);
        for (; column >= 0 && column < text.size(); column += step) {
            const QChar c = text.at(column);
            if ((c != bracket && c != partner) || kindAt(spans, column) != kind)
                continue;
            depth += c == bracket ? 1 : -1;
            if (depth == 0) {
                match.partner = start + column;
                return match;
            }
            if (std::abs(start + column - match.bracket) > reach)
                return match;
        }
    }
    return match;
}

} // namespace editing
