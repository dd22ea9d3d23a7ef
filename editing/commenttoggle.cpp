/*
 * Works out the edit that puts comment markers on the selected lines or takes them off, without
 * touching the document itself. toggleComment() picks the syntax from the language at the first
 * line's text and hands over to the line or the block variant. Both look first for markers to
 * remove and add new ones otherwise, collecting replacements whose offsets count in the text as it
 * was before the edit, and editOf() turns these into the result.
 */
#include "editing/commenttoggle.h"

#include "editing/editmapping.h"
#include "editing/linecommands.h"
#include "editing/sourcetext.h"
#include "textengine/textdocument.h"

#include <algorithm>
#include <limits>

namespace editing {

using textengine::Language;
using textengine::Place;
using textengine::TextDocument;
using textengine::TextEdit;
using textengine::TextReplacement;
using textengine::TextSelection;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

qsizetype indentOf(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && isBlank(line.at(n)))
        ++n;
    return n;
}

// Runs over the lines twice: the first pass finds the least indentation and whether each line with
// text is commented, the second makes the replacements. One line without a marker is enough to
// comment them all, so a line that has one gets a second, and the next toggle takes off just the
// outer one.
std::optional<TextEdit> toggleLineComments(const TextDocument &doc, LineSpan lines,
                                           TextSelection selection)
{
    const QString marker = QStringLiteral("//");
    QList<qsizetype> used; // the lines that are not blank, or all when none is
    qsizetype indent = std::numeric_limits<qsizetype>::max();
    bool allCommented = true;
    for (qsizetype line = lines.first; line <= lines.last; ++line) {
        const QString text = doc.lineText(line);
        const qsizetype n = indentOf(text);
        if (n == text.size())
            continue;
        used.append(line);
        // Counted in characters, so a tab is 1. Lines indented by 4 and 8 blanks both get their
        // marker at column 4, which keeps the markers in one column and the relative indentation
        // behind them.
        indent = std::min(indent, n);
        allCommented = allCommented && QStringView(text).mid(n).startsWith(marker);
    }
    std::vector<TextReplacement> replacements;
    if (used.isEmpty()) {
        // With only blank lines the marker goes after the blanks of each, so that the command
        // still does something on an empty line.
        for (qsizetype line = lines.first; line <= lines.last; ++line)
            replacements.push_back({doc.lineStart(line) + doc.lineLength(line), 0, marker + u' '});
        return editOf(std::move(replacements), selection, true);
    }
    for (qsizetype line : used) {
        const qsizetype start = doc.lineStart(line);
        if (allCommented) {
            const QString text = doc.lineText(line);
            const qsizetype at = indentOf(text);
            // Only one space goes with the marker, the one that commenting adds: "// x" loses 3
            // characters and "//x" loses 2. Further spaces belong to the line's own indentation.
            const bool space = text.size() > at + 2 && text.at(at + 2) == u' ';
            replacements.push_back({start + at, marker.size() + (space ? 1 : 0), QString()});
        } else {
            replacements.push_back({start + indent, 0, marker + u' '});
        }
    }
    return editOf(std::move(replacements), selection, true);
}

std::optional<TextEdit> toggleBlockComment(const SourceText &source, LineSpan lines,
                                           TextSelection selection, Language language)
{
    const TextDocument &doc = source.document();
    const QString open = language == Language::Html ? QStringLiteral("<!--") : QStringLiteral("/*");
    const QString close = language == Language::Html ? QStringLiteral("-->") : QStringLiteral("*/");
    qsizetype from = std::min(selection.anchor, selection.position);
    qsizetype to = std::max(selection.anchor, selection.position);
    // A bare caret or a selection over several lines means whole lines; a selection within one
    // line is taken exactly as it stands.
    if (from == to || doc.lineOfOffset(from) != doc.lineOfOffset(to)) {
        // The lines' text without the blanks around it.
        const QString first = doc.lineText(lines.first);
        from = doc.lineStart(lines.first) + indentOf(first);
        const QString last = doc.lineText(lines.last);
        qsizetype end = last.size();
        while (end > 0 && isBlank(last.at(end - 1)))
            --end;
        // In a line of 4 blanks from is at column 4 and end falls to 0; without the max the range
        // would have a negative length.
        to = std::max(from, doc.lineStart(lines.last) + end);
    }
    const QString text = doc.text(from, to - from);
    std::vector<TextReplacement> replacements;
    // Removes the markers at openAt and closeAt, each with a space on its inner side.
    auto uncomment = [&](qsizetype openAt, qsizetype closeAt) {
        qsizetype openLength = open.size();
        qsizetype closeFrom = closeAt;
        if (closeAt > openAt + openLength && doc.charAt(openAt + openLength) == u' ')
            ++openLength;
        if (closeFrom > openAt + openLength && doc.charAt(closeFrom - 1) == u' ')
            --closeFrom;
        replacements.push_back({openAt, openLength, QString()});
        replacements.push_back({closeFrom, closeAt + close.size() - closeFrom, QString()});
    };
    if (text.size() >= open.size() + close.size() && text.startsWith(open) &&
        text.endsWith(close)) {
        uncomment(from, to - close.size());
        return editOf(std::move(replacements), selection, true);
    }
    if (source.contextAt(from).place == Place::Comment) {
        // Starting a marker's length past from lets a marker that begins right at from be found
        // too.
        const qsizetype openAt = doc.findBackward(open, from + open.size());
        const qsizetype closeAt = doc.find(close, std::max(from, openAt + open.size()));
        if (openAt >= 0 && closeAt >= 0) {
            uncomment(openAt, closeAt);
            return editOf(std::move(replacements), selection, true);
        }
    }
    replacements.push_back({from, 0, open + u' '});
    replacements.push_back({to, 0, u' ' + close});
    return editOf(std::move(replacements), selection, true);
}

} // namespace

std::optional<TextEdit> toggleComment(const SourceText &source, TextSelection selection)
{
    const TextDocument &doc = source.document();
    const LineSpan lines = selectedLines(doc, selection);
    // The language of the first line's text, after its indentation.
    const QString first = doc.lineText(lines.first);
    const qsizetype at = doc.lineStart(lines.first) + indentOf(first);
    // The first line decides for the whole selection, even when later lines are in another
    // language.
    switch (source.contextAt(at).language) {
    case Language::JavaScript:
    case Language::Php:
        return toggleLineComments(doc, lines, selection);
    case Language::Html:
        return toggleBlockComment(source, lines, selection, Language::Html);
    case Language::Css:
        return toggleBlockComment(source, lines, selection, Language::Css);
    case Language::Plain:
        break;
    }
    return std::nullopt;
}

} // namespace editing
