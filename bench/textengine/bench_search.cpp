// How fast find and replace are on a 60 MB, one-million-line HTML page in the
// document model, each against a plain QString::indexOf loop over the same
// text in the same run: finding a word near the end, and replacing all
// 100,000 occurrences of a word in one edit.
// Usage: bench_search

#include "bench/support/benchtexts.h"
#include "textengine/search.h"
#include "textengine/textdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using textengine::SearchMatch;
using textengine::SearchOptions;
using textengine::TextDocument;
using textengine::TextSearch;

namespace {

constexpr int kLines = 1000000;
constexpr int kRuns = 5;
// With 1,000 lines left behind the target, a search from the start has to pass nearly the whole
// page.
constexpr int kTargetLine = kLines - 1000;

// Best time of kRuns, in seconds. prepare runs before the clock starts in each round, so work may
// use up its input; an empty function is skipped.
double bestOf(const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

qint64 allocatedBytes()
{
    const struct mallinfo2 m = mallinfo2();
    // glibc counts large blocks that it maps separately in hblkhd and not in uordblks, so a text
    // of this size would be missed without the sum.
    return qint64(m.uordblks + m.hblkhd);
}

// Results are stored here because a volatile write can't be dropped, which keeps the compiler from
// removing a search whose result nobody reads.
volatile qsizetype sink;

void line(const char *what, double model, double plain)
{
    std::printf("  %-44s model %8.2f ms   indexOf %8.2f ms   ratio %5.2f\n", what, model * 1e3,
                plain * 1e3, model / plain);
}

// text must be exactly what doc holds, because the offset found in it is the one each search of
// the model is checked against.
void find(const TextDocument &doc, const QString &text, const char *state)
{
    const QString word = QString::fromUtf8("vyhledávání");
    const qsizetype expected = text.indexOf(word);
    std::printf("\nfind \"vyhledávání\" near the end (offset %lld of %lld), %s:\n",
                static_cast<long long>(expected), static_cast<long long>(text.size()), state);
    struct Case
    {
        const char *what;
        SearchOptions options;
        // The plain loop knows only this option, so the whole-word and regular expression cases
        // are set against an indexOf that does less work.
        Qt::CaseSensitivity cs;
    };
    const Case cases[] = {
        {"matching case", {true, false, false}, Qt::CaseSensitive},
        {"ignoring case (the bar's default)", {false, false, false}, Qt::CaseInsensitive},
        {"whole words, ignoring case", {false, true, false}, Qt::CaseInsensitive},
        {"regular expression, one line at a time", {true, false, true}, Qt::CaseSensitive},
    };
    for (const Case &c : cases) {
        // The search object is made outside the timed part, so preparing the word or the pattern
        // is not in the figure.
        const TextSearch search(word, c.options);
        SearchMatch found;
        const double model = bestOf({}, [&] { found = search.findNext(doc, 0); });
        const double plain = bestOf({}, [&] { sink = text.indexOf(word, 0, c.cs); });
        if (found.offset != expected)
            std::printf("  WRONG: found at %lld\n", static_cast<long long>(found.offset));
        line(c.what, model, plain);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = benchtexts::searchPage(kLines, kTargetLine);
    std::printf("%.1f MB of UTF-8, %lld characters, %d lines of HTML, CR LF; best of %d runs\n",
                text.toUtf8().size() / 1e6, static_cast<long long>(text.size()), kLines, kRuns);

    TextDocument doc;
    doc.setText(text);
    find(doc, text, "freshly loaded");

    const QString word = QStringLiteral("odkaz");
    const QString replacement = QString::fromUtf8("spojení");
    std::printf("\nreplace all %lld occurrences of \"odkaz\" with \"spojení\", one edit:\n",
                static_cast<long long>(text.count(word)));
    // The same work on a plain string: every match found with indexOf, then
    // the new text from the first match to the end of the last built in one pass.
    QString plainRange;
    // Set by plainReplace and read after it: plainRange covers only the text from first to last,
    // so both are needed to put the full result together.
    qsizetype first = 0, last = 0;
    auto plainReplace = [&](Qt::CaseSensitivity cs) {
        std::vector<qsizetype> hits;
        // The search goes on behind each match, so matches never overlap.
        for (qsizetype i = text.indexOf(word, 0, cs); i >= 0;
             i = text.indexOf(word, i + word.size(), cs))
            hits.push_back(i);
        // front() and back() need at least one match, which the page has with "odkaz" on every
        // tenth line.
        first = hits.front();
        last = hits.back() + word.size();
        QString out;
        // The exact final size: the range plus the growth of each match. "spojení" is 2 characters
        // longer than "odkaz", so 100,000 matches add 200,000.
        out.reserve(last - first + qsizetype(hits.size()) * (replacement.size() - word.size()));
        qsizetype copied = first;
        for (qsizetype i : hits) {
            // Copies what lies between the previous match and this one. For the first match that
            // is nothing, as copied starts at first; after the last one copied equals last, so no
            // tail is left over.
            out.append(QStringView(text).mid(copied, i - copied));
            out.append(replacement);
            copied = i + word.size();
        }
        plainRange = std::move(out);
    };
    textengine::TextChange change;
    // Keeps only the latest change. Each round ends with replaceAll, after the reload, so the
    // lengths printed below are those of the replacement.
    QObject::connect(&doc, &TextDocument::changed,
                     [&change](const textengine::TextChange &c) { change = c; });
    struct Case
    {
        const char *what;
        SearchOptions options;
        Qt::CaseSensitivity cs;
    };
    const Case cases[] = {
        {"matching case", {true, false, false}, Qt::CaseSensitive},
        {"ignoring case", {false, false, false}, Qt::CaseInsensitive},
        {"whole words, ignoring case", {false, true, false}, Qt::CaseInsensitive},
        {"regular expression", {true, false, true}, Qt::CaseSensitive},
    };
    for (const Case &c : cases) {
        // Emptying plainRange beforehand keeps the freeing of the last round's result out of the
        // timing.
        const double plain = bestOf([&] { plainRange = QString(); }, [&] { plainReplace(c.cs); });
        const QString plainResult = text.left(first) + plainRange + text.mid(last);
        plainRange = QString();
        const TextSearch search(word, c.options);
        qsizetype replaced = 0;
        qint64 grown = 0;
        // Every run needs the original text back, since a replaced document has no match left. The
        // reload isn't timed.
        const double model = bestOf([&] { doc.setText(text); },
                                    [&] {
                                        const qint64 before = allocatedBytes();
                                        replaced = search.replaceAll(doc, replacement);
                                        grown = allocatedBytes() - before;
                                    });
        // Compares the whole document with the plain result, so a wrong match or a damaged text
        // between matches shows up as DIFFERENT.
        const bool same = doc.toString() == plainResult;
        line(c.what, model, plain);
        std::printf("  %-44s %lld replaced, text %s; one edit of %.1f M characters "
                    "into %.1f M; the model holds %.0f MB more\n",
                    "", static_cast<long long>(replaced), same ? "as indexOf made it" : "DIFFERENT",
                    change.removedLength / 1e6, change.insertedLength / 1e6, grown / 1e6);
    }

    // The same find after 100,000 edits scattered over the text.
    doc.setText(text);
    // The fixed seed gives the same edit places in every run, so results can be compared.
    QRandomGenerator rng(1);
    for (int i = 0; i < 100000; ++i)
        doc.insert(rng.bounded(int(doc.length())), QStringLiteral("x"));
    // The inserts have moved the word, so the plain search gets the text as it is now, and the
    // expected offset is worked out anew.
    find(doc, doc.toString(), "after 100,000 one-character inserts");
    return 0;
}
