/*
 * Builds edits that change leading whitespace and hands them back without touching the document.
 * Whole-line indenting and unindenting collect one replacement for each affected line and let
 * editOf combine them with the selection. A typed Tab takes that path for several lines, otherwise
 * it builds its single replacement itself.
 */
#include "editing/indentation.h"

#include "editing/editmapping.h"
#include "editing/linecommands.h"
#include "textengine/textdocument.h"

#include <algorithm>

namespace editing {

using textengine::TextDocument;
using textengine::TextEdit;
using textengine::TextReplacement;
using textengine::TextSelection;

std::optional<TextEdit> indentLines(const TextDocument &doc, TextSelection selection,
                                    IndentUnit unit)
{
    const LineSpan lines = selectedLines(doc, selection);
    // Offsets are those of the text before the edit, so an insertion does not shift the ones after
    // it.
    std::vector<TextReplacement> replacements;
    for (qsizetype line = lines.first; line <= lines.last; ++line) {
        if (lines.first == lines.last || doc.lineLength(line) > 0)
            replacements.push_back({doc.lineStart(line), 0, unit.text()});
    }
    return editOf(std::move(replacements), selection, false);
}

std::optional<TextEdit> unindentLines(const TextDocument &doc, TextSelection selection,
                                      IndentUnit unit)
{
    const LineSpan lines = selectedLines(doc, selection);
    std::vector<TextReplacement> replacements;
    for (qsizetype line = lines.first; line <= lines.last; ++line) {
        const qsizetype start = doc.lineStart(line);
        // At most one level is looked at: with width 4, six leading spaces lose four, and two
        // spaces before a tab lose just those two.
        const QString head = doc.text(start, std::min<qsizetype>(doc.lineLength(line), unit.width));
        qsizetype n = 0;
        if (head.startsWith(u'\t'))
            n = 1;
        else
            while (n < head.size() && head.at(n) == u' ')
                ++n;
        if (n > 0)
            replacements.push_back({start, n, QString()});
    }
    return editOf(std::move(replacements), selection, false);
}

std::optional<TextEdit> typeTab(const TextDocument &doc, TextSelection selection, IndentUnit unit,
                                int tabColumns)
{
    const LineSpan lines = selectedLines(doc, selection);
    if (lines.last > lines.first)
        return indentLines(doc, selection, unit);
    const qsizetype from = std::min(selection.anchor, selection.position);
    const qsizetype to = std::max(selection.anchor, selection.position);
    QString text = QStringLiteral("\t");
    if (!unit.tabs) {
        const qsizetype lineStart = doc.lineStart(lines.first);
        qsizetype column = 0;
        // A tab jumps to the next tab stop: with tabColumns 8, column 3 becomes 8.
        for (const QChar c : doc.text(lineStart, from - lineStart))
            column = c == u'\t' ? (column / tabColumns + 1) * tabColumns : column + 1;
        // At least one space results: with width 4, column 10 gives two and column 8 gives four.
        text = QString(unit.width - column % unit.width, u' ');
    }
    TextEdit edit;
    edit.replacements.push_back({from, to - from, text});
    edit.selectionAfter = {from + text.size(), from + text.size()};
    return edit;
}

} // namespace editing
