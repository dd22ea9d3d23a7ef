// The editing moves worked out over a 60 MB, one-million-line HTML page: what
// each costs before the editor applies its edit.
// - comment toggle near the end with the colouring states worked out from the
//   start (the first time) and known already (as the view knows them);
// - duplicate, move and delete a line near the end;
// - indent and unindent 10,000 selected lines, and indent every line;
// - the end tag of a typed ">", the innermost open element of a typed "</";
// - the bracket matching one at the caret.
// Usage: bench_moves [runs]

#include "bench/support/benchclock.h"
#include "bench/support/benchtexts.h"
#include "editing/bracketmatch.h"
#include "editing/closingtags.h"
#include "editing/commenttoggle.h"
#include "editing/indentation.h"
#include "editing/linecommands.h"
#include "editing/sourcetext.h"
#include "textengine/highlighters.h"
#include "textengine/linestates.h"
#include "textengine/textdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using textengine::TextDocument;
using textengine::TextSelection;

namespace {

using benchclock::median;
using benchclock::ms;

constexpr int kLines = 1000000;
constexpr int kTargetLine = kLines - 1000;

volatile qsizetype sink;

void measure(const char *what, int runs, const std::function<qsizetype()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        sink = work();
        times.push_back(ms(t));
    }
    std::printf("%-58s %12.1f µs\n", what, median(times) * 1000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    TextDocument doc;
    doc.setText(benchtexts::searchPage(kLines, kTargetLine));
    std::printf("%lld characters, %lld lines, median of %d runs\n", qlonglong(doc.length()),
                qlonglong(doc.lineCount()), runs);
    const textengine::Highlighter *html = &textengine::htmlHighlighter();
    const qsizetype caret = doc.lineStart(kTargetLine) + 5;
    const TextSelection at{caret, caret};

    measure("comment toggle, states from the start", runs, [&] {
        const editing::SourceText source(doc, html);
        return editing::toggleComment(source, at)->replacements.size();
    });
    textengine::LineStates states(&doc);
    states.setHighlighter(html);
    states.stateAt(kTargetLine);
    const auto known = [&states](qsizetype line) { return states.stateAt(line); };
    measure("comment toggle, states known", runs, [&] {
        const editing::SourceText source(doc, html, known);
        return editing::toggleComment(source, at)->replacements.size();
    });
    measure("duplicate a line", runs,
            [&] { return editing::duplicateLines(doc, at)->replacements.size(); });
    measure("move a line up", runs,
            [&] { return editing::moveLinesUp(doc, at)->replacements.size(); });
    measure("delete a line", runs,
            [&] { return editing::deleteLines(doc, at)->replacements.size(); });
    const TextSelection many{doc.lineStart(kTargetLine - 10000), caret};
    measure("indent 10,000 lines", runs, [&] {
        return editing::indentLines(doc, many, {4, false})->replacements.size();
    });
    measure("indent every line of the page", 1, [&] {
        return qsizetype(
            editing::indentLines(doc, {0, doc.length()}, {4, false})->replacements.size());
    });
    measure("unindent 10,000 lines (none indented)", runs, [&] {
        return qsizetype(editing::unindentLines(doc, many, {4, false}).has_value());
    });

    // A start tag typed at the end of the line: "<p class=...>text<b" and ">".
    const qsizetype lineEnd = doc.lineStart(kTargetLine) + doc.lineLength(kTargetLine);
    doc.insert(lineEnd, QStringLiteral("<b"));
    const TextSelection afterName{lineEnd + 2, lineEnd + 2};
    measure("end tag of a typed >, states known", runs, [&] {
        const editing::SourceText source(doc, html, known);
        return editing::typedWithClosing(source, afterName, u'>')->replacements.size();
    });
    doc.replace(lineEnd, 2, QStringLiteral("<"));
    const TextSelection afterLt{lineEnd + 1, lineEnd + 1};
    measure("innermost open element of a typed </, states known", runs, [&] {
        const editing::SourceText source(doc, html, known);
        return editing::typedWithClosing(source, afterLt, u'/')->replacements.size();
    });
    doc.remove(lineEnd, 1);

    // A bracket at the caret whose partner stands 60,000 characters on.
    const qsizetype open = doc.lineStart(kTargetLine);
    doc.insert(open, QStringLiteral("("));
    const qsizetype closeAt = doc.lineStart(kTargetLine + 900);
    doc.insert(closeAt, QStringLiteral(")"));
    measure("matching bracket 900 lines on, states known", runs, [&] {
        const editing::SourceText source(doc, html, known);
        return editing::matchingBracket(source, open).partner;
    });
    return 0;
}
