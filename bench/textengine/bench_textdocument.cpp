// How fast the document model is on a 60 MB, one-million-line Czech text:
// loading it (against a plain count of its breaks, the least a load must
// read), queries and edits at random places, fresh and after 100,000 random
// edits, a snapshot, and what the model costs in memory beyond the text.
// Usage: bench_textdocument

#include "bench/support/benchtexts.h"
#include "textengine/textdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using textengine::TextDocument;
using textengine::TextSnapshot;

namespace {

constexpr int kLines = 1000000;
constexpr int kRuns = 5;
// This count also sets the length of the runs typed and backspaced in operations, and it gives the
// 99th percentile 200 samples to stand on.
constexpr int kOps = 20000;

// Bytes in use from the allocator: what the program holds, without what the
// allocator keeps of freed blocks.
qint64 allocatedBytes()
{
    // glibc counts blocks carved from its arenas in uordblks and large ones it maps directly in
    // hblkhd, so a text of many megabytes can show in either. Both are added, or big blocks would
    // be missed.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

double bestOf(const std::function<void()> &work)
{
    // 1e9 seconds is above any real run, so the first one replaces it. The smallest time is kept
    // because other load on the machine can only lengthen a run.
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// Mean and 99th percentile of one operation, timed call by call, in microseconds.
// prepare, when given, runs untimed before each call.
void perCall(const char *what, const std::function<void(int)> &op,
             const std::function<void(int)> &prepare = {})
{
    // Sized before the loop, so storing a time never allocates between calls.
    std::vector<double> times(kOps);
    for (int i = 0; i < kOps; ++i) {
        if (prepare)
            prepare(i);
        // The clock is read after prepare and straight around op, so neither the preparation nor
        // the storing of the result is counted.
        const auto start = std::chrono::steady_clock::now();
        op(i);
        const auto end = std::chrono::steady_clock::now();
        times[size_t(i)] = std::chrono::duration<double, std::micro>(end - start).count();
    }
    double sum = 0;
    for (double t : times)
        sum += t;
    // Sorting puts the percentile at a fixed index: 20000 * 99 / 100 = 19800, which leaves 199
    // slower calls above it. The maximum is the last element.
    std::sort(times.begin(), times.end());
    std::printf("  %-34s mean %7.3f us   p99 %7.3f us   max %8.1f us\n", what, sum / kOps,
                times[size_t(kOps * 99 / 100)], times.back());
}

// A write to a volatile must be carried out, so the compiler cannot drop a query whose result
// nobody else reads.
volatile qsizetype sink;

void operations(TextDocument &doc, QRandomGenerator &rng)
{
    // The count is taken once and stays valid for the line queries because they all run before the
    // first edit below.
    const qsizetype lines = doc.lineCount();
    perCall("lineStart", [&](int) { sink = doc.lineStart(rng.bounded(int(lines))); });
    perCall("lineLength", [&](int) { sink = doc.lineLength(rng.bounded(int(lines))); });
    perCall("lineOfOffset", [&](int) { sink = doc.lineOfOffset(rng.bounded(int(doc.length()))); });
    perCall("charAt", [&](int) { sink = doc.charAt(rng.bounded(int(doc.length()))).unicode(); });
    perCall("lineText", [&](int) { sink = doc.lineText(rng.bounded(int(lines))).size(); });
    perCall("insert 1 char at a random place",
            [&](int) { doc.insert(rng.bounded(int(doc.length())), u"x"); });
    perCall("remove 1 char at a random place",
            [&](int) { doc.remove(rng.bounded(int(doc.length())), 1); });
    // One place serves all the typing below. The y's fill at to at + 19999, and the backspacing
    // removes them from at + 19999 down to at, which undoes the typing exactly. The w's and z's
    // after it stay in the document.
    const qsizetype at = rng.bounded(int(doc.length()));
    perCall("type at one place", [&](int i) { doc.insert(at + i, u"y"); });
    perCall("backspace at one place", [&](int i) { doc.remove(at + kOps - 1 - i, 1); });
    // Keeps the latest snapshot alive while the key after it is timed. Replacing the previous one
    // happens in prepare, outside the clock.
    TextSnapshot held;
    perCall(
        "type, each key after a snapshot", [&](int i) { doc.insert(at + i, u"w"); },
        [&](int) { held = doc.snapshot(); });
    perCall(
        "snapshot after an edit", [&](int) { sink = doc.snapshot().length(); },
        [&](int i) { doc.insert(at + i, u"z"); });
    // Every snapshot is kept to the end and the room is reserved, so no timed call drops a kept
    // one or regrows the vector.
    std::vector<TextSnapshot> kept;
    kept.reserve(kOps);
    perCall("snapshot, unchanged document", [&](int) { kept.push_back(doc.snapshot()); });
    QElapsedTimer t;
    t.start();
    // Neither the generated words nor the edits contain this word, so the search has to go through
    // the whole text.
    sink = doc.find(QStringLiteral("nenalezeno"), 0);
    std::printf("  %-34s %7.1f ms\n", "find with no match, whole text", t.nsecsElapsed() / 1e6);
    t.start();
    sink = doc.find(QStringLiteral("NENALEZENO"), 0, Qt::CaseInsensitive);
    std::printf("  %-34s %7.1f ms\n", "the same, case-insensitive", t.nsecsElapsed() / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString text = benchtexts::czechText(kLines);
    const qsizetype utf8 = text.toUtf8().size();
    std::printf("%.1f MB of UTF-8, %lld characters, %d lines, CR LF; best of %d runs\n\n",
                utf8 / 1e6, static_cast<long long>(text.size()), kLines, kRuns);

    const double scan = bestOf([&] { sink = QStringView(text).count(u'\n'); });
    std::printf("  %-34s %7.1f ms\n", "count the LFs (QStringView::count)", scan * 1e3);
    {
        // This document lives only in this block, so it is freed before the heap is first measured
        // below.
        TextDocument doc;
        const double load = bestOf([&] { doc.setText(text); });
        std::printf("  %-34s %7.1f ms   %.2f x the count\n", "setText, CR LF (into narrow blocks)",
                    load * 1e3, load / scan);
        QString lf = text;
        lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const double normalise = bestOf([&] { doc.setText(lf); });
        std::printf("  %-34s %7.1f ms\n", "setText, LF (made CR LF)", normalise * 1e3);
    }

    // Read while text already exists, so the differences taken from it leave out the source
    // string.
    const qint64 before = allocatedBytes();
    const qsizetype heldBefore = textengine::heldTextBytes();
    TextDocument doc;
    doc.setText(text);
    const qint64 loaded = allocatedBytes();
    const qsizetype held = textengine::heldTextBytes() - heldBefore;
    std::printf("  %-34s %7.2f MB, %.2f bytes a character (its breaks' places included)\n",
                "the text as the model holds it", held / 1e6, double(held) / double(text.size()));
    std::printf("  %-34s %7.2f MB, %.1f bytes a line\n\nfresh:\n", "memory on the heap",
                (loaded - before) / 1e6, double(loaded - before) / kLines);
    // The fixed seed repeats the same places in every run. One generator serves all that follows,
    // so an extra draw anywhere shifts every later place.
    QRandomGenerator rng(1);
    operations(doc, rng);

    // Starts the edits from the original text again, without the w's and z's that operations left
    // behind.
    doc.setText(text);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 100000; ++i) {
        const qsizetype at = rng.bounded(int(doc.length()));
        // The cases nearly balance: an insert adds 5 characters, a removal takes 3.5 on average
        // and a replacement 0.5. The text therefore grows by only about 33,000 characters, and the
        // second round of figures is for a document of nearly the same size.
        switch (rng.bounded(3)) {
        case 0:
            doc.insert(at, QStringLiteral("ab\r\nč"));
            break;
        case 1:
            doc.remove(at, rng.bounded(8));
            break;
        default:
            doc.replace(at, rng.bounded(4), QStringLiteral("x"));
        }
    }
    std::printf("\n100,000 random edits: %.1f ms; memory on the heap %.1f MB\n",
                t.nsecsElapsed() / 1e6, (allocatedBytes() - before) / 1e6);
    operations(doc, rng);
    return 0;
}
