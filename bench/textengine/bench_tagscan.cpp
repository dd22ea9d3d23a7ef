// What finding the tag under the caret costs on a 60 MB, one-million-line
// HTML page in the document model: the start tag to re-edit, and the
// matching tag, which a caret move asks for. Carets at random places, and
// the far cases: a start tag whose end tag is near the end of the page and
// one that has no end tag at all.
// Usage: bench_tagscan

#include "textengine/tagscan.h"
#include "textengine/textdocument.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using textengine::TextDocument;

namespace {

constexpr int kLines = 1000000;
constexpr int kCalls = 20000;

QString htmlPage()
{
    QString text;
    text.reserve(62 * qsizetype(kLines));
    text += QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<body>\r\n<div class=\"obal\">\r\n");
    // Four lines stand before the loop's lines and three after them, so the page has exactly
    // kLines line breaks.
    for (int line = 0; line < kLines - 7; ++line) {
        // The three kinds of line alternate. The paragraphs and inner divs are closed on their own
        // line, the list items never are, and the <p> in the comment must not count as a tag.
        if (line % 3 == 0)
            text += QString::fromUtf8("<p>Příliš <b>žluťoučký</b> kůň "
                                      "<a href=\"x.html\" title='ó'>úpěl</a></p>\r\n");
        else if (line % 3 == 1)
            text += QString::fromUtf8("<li>položka <img src=\"p.png\" alt=\"\"> <!-- <p> -->\r\n");
        else
            text += QString::fromUtf8("<div><span>ďábelské</span> <br/></div>\r\n");
    }
    text += QStringLiteral("</div>\r\n</body>\r\n</html>\r\n");
    return text;
}

volatile qsizetype sink;

// Times each call by itself, because the 99th percentile and the maximum can't be had from a
// total. op gets the call's number, from 0 to kCalls - 1.
void perCall(const char *what, const std::function<void(int)> &op)
{
    std::vector<double> times(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        op(i);
        times[size_t(i)] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
    }
    double sum = 0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    // After the sort, index 19,800 of 20,000 is the 99th percentile: 199 times lie behind it. The
    // maximum is simply the last.
    std::printf("  %-44s mean %8.2f us   p99 %8.2f us   max %9.1f us\n", what, sum / kCalls,
                times[size_t(kCalls * 99 / 100)], times.back());
}

// One run, in milliseconds, for the far cases, which are long enough to be timed singly.
double once(const std::function<void()> &op)
{
    const auto start = std::chrono::steady_clock::now();
    op();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = htmlPage();
    TextDocument doc;
    doc.setText(text);
    std::printf("%.1f MB of UTF-8, %lld lines of HTML\n\n", text.toUtf8().size() / 1e6,
                static_cast<long long>(doc.lineCount()));
    QRandomGenerator rng(3);
    // The places are drawn before any timing, so the random generator costs nothing in the figures
    // and both measurements use the same carets.
    std::vector<qsizetype> carets(kCalls);
    for (qsizetype &c : carets)
        c = rng.bounded(int(doc.length()));
    perCall("start tag at a random caret",
            [&](int i) { sink = tagscan::startTagAt(doc, carets[size_t(i)]).offset; });
    perCall("matching tag at a random caret",
            [&](int i) { sink = tagscan::matchingTag(doc, carets[size_t(i)]).match.offset; });
    struct Far
    {
        const char *what;
        qsizetype caret;
    };
    // The offsets come from text but are used on doc, so the two must agree character for
    // character. Adding 1 puts the caret just behind the "<", adding 2 behind the "</". The <li>
    // is taken from the middle of the page, with half the text on either side.
    const Far far[] = {
        {"matching tag: <li> without an end tag",
         text.indexOf(QStringLiteral("<li>"), text.size() / 2) + 1},
        {"matching tag: <div> around the whole page",
         text.indexOf(QStringLiteral("<div class=\"obal\">")) + 1},
        {"matching tag: </body> at the end", text.lastIndexOf(QStringLiteral("</body>")) + 2},
    };
    for (const Far &f : far) {
        // Declared outside the timed call so that its result can be looked at afterwards; an
        // invalid match is printed as none within reach.
        tagscan::MatchedTag m;
        const double ms = once([&] { m = tagscan::matchingTag(doc, f.caret); });
        std::printf("  %-44s %8.2f ms, %s\n", f.what, ms,
                    m.match.isValid() ? "found" : "none within reach");
    }
    return 0;
}
