#include "editing/linecommands.h"

#include "textengine/textdocument.h"

#include <algorithm>

namespace editing {

using textengine::TextDocument;
using textengine::TextEdit;
using textengine::TextSelection;

namespace {

const QString lineBreak = QStringLiteral("\r\n");

// Where the lines start and where the last one ends, before its break.
struct LineBlock
{
    LineSpan lines;
    qsizetype start = 0;
    qsizetype end = 0;
};

LineBlock blockOf(const TextDocument &doc, LineSpan lines)
{
    return {lines, doc.lineStart(lines.first),
            doc.lineStart(lines.last) + doc.lineLength(lines.last)};
}

TextSelection shifted(TextSelection s, qsizetype by)
{
    return {s.anchor + by, s.position + by};
}

// The block and its neighbour (the line above when up) change places.
std::optional<TextEdit> swapWithNeighbour(const TextDocument &doc, TextSelection selection, bool up)
{
    const LineSpan lines = selectedLines(doc, selection);
    if (up ? lines.first == 0 : lines.last + 1 >= doc.lineCount())
        return std::nullopt;
    const LineBlock block = blockOf(doc, lines);
    const qsizetype neighbourLine = up ? lines.first - 1 : lines.last + 1;
    const LineBlock neighbour = blockOf(doc, {neighbourLine, neighbourLine});
    const QString blockText = doc.text(block.start, block.end - block.start);
    const QString neighbourText = doc.text(neighbour.start, neighbour.end - neighbour.start);
    const qsizetype from = up ? neighbour.start : block.start;
    const qsizetype to = up ? block.end : neighbour.end;
    TextEdit edit;
    edit.replacements.push_back(
        {from, to - from,
         up ? blockText + lineBreak + neighbourText : neighbourText + lineBreak + blockText});
    const qsizetype step = neighbourText.size() + lineBreak.size();
    // A selection that ends at the start of the line below the block ends,
    // when that line was the last one, at the end of the text instead.
    const TextSelection moved = shifted(selection, up ? -step : step);
    edit.selectionAfter = {std::min(moved.anchor, doc.length()),
                           std::min(moved.position, doc.length())};
    return edit;
}

} // namespace

LineSpan selectedLines(const TextDocument &doc, TextSelection selection)
{
    const qsizetype from = std::min(selection.anchor, selection.position);
    const qsizetype to = std::max(selection.anchor, selection.position);
    LineSpan lines{doc.lineOfOffset(from), doc.lineOfOffset(to)};
    if (lines.last > lines.first && doc.lineStart(lines.last) == to)
        --lines.last;
    return lines;
}

std::optional<TextEdit> duplicateLines(const TextDocument &doc, TextSelection selection)
{
    const LineBlock block = blockOf(doc, selectedLines(doc, selection));
    const QString text = doc.text(block.start, block.end - block.start);
    TextEdit edit;
    edit.replacements.push_back({block.end, 0, lineBreak + text});
    edit.selectionAfter = shifted(selection, text.size() + lineBreak.size());
    return edit;
}

std::optional<TextEdit> moveLinesUp(const TextDocument &doc, TextSelection selection)
{
    return swapWithNeighbour(doc, selection, true);
}

std::optional<TextEdit> moveLinesDown(const TextDocument &doc, TextSelection selection)
{
    return swapWithNeighbour(doc, selection, false);
}

std::optional<TextEdit> deleteLines(const TextDocument &doc, TextSelection selection)
{
    const LineSpan lines = selectedLines(doc, selection);
    const LineBlock block = blockOf(doc, lines);
    const bool lastLine = lines.last + 1 >= doc.lineCount();
    if (block.start == block.end && lines.first == 0 && lastLine)
        return std::nullopt; // an empty text
    // The lines go with the break after them; the last lines of the text
    // take the break before them instead.
    qsizetype from = block.start;
    qsizetype to = block.end;
    if (!lastLine)
        to += lineBreak.size();
    else if (lines.first > 0)
        from -= lineBreak.size();
    const qsizetype column =
        selection.position - doc.lineStart(doc.lineOfOffset(selection.position));
    TextEdit edit;
    edit.replacements.push_back({from, to - from, QString()});
    // The line that comes to stand where the first one was.
    const qsizetype nextLine = lastLine ? lines.first - 1 : lines.last + 1;
    const qsizetype nextLength = nextLine < 0 ? 0 : doc.lineLength(nextLine);
    const qsizetype nextStart = lastLine ? (nextLine < 0 ? 0 : doc.lineStart(nextLine)) : from;
    const qsizetype caret = nextStart + std::min(column, nextLength);
    edit.selectionAfter = {caret, caret};
    return edit;
}

} // namespace editing
