// Everyday editing on a 60 MB, one-million-line HTML page in the document
// editor with colouring on, each figure what the user waits for (the key or
// command, then the events it leaves, the repaint among them):
// - Ctrl+End the first time (every line's colouring state up to the end);
// - a key typed at the end, in the middle and at the start, and a quote typed
//   in a tag, which colours the rest of the line anew;
// - the HTML tokenizer over the whole page, line by line;
// - comment toggle worked out near the end, with the view's colouring states
//   and with its own;
// - finding a word near the end, and replacing all 100,000 occurrences of a
//   word (one edit that one undo takes back), each against a plain
//   QString::indexOf loop over the same text in the same run;
// - a word typed, its undo and the undo that brings it back;
// - a key with the whitespace and bracket marks on.
// Runs on the display when there is one, otherwise offscreen.
// Usage: bench_editing [runs]

#include "bench/support/benchclock.h"
#include "bench/support/benchtexts.h"
#include "bench/support/benchwindow.h"
#include "editing/commenttoggle.h"
#include "editing/editingtools.h"
#include "editing/sourcetext.h"
#include "platform/editor.h"
#include "textengine/highlighters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using textengine::SearchMatch;
using textengine::SearchOptions;
using textengine::TextSearch;

namespace {

using benchclock::median;
using benchclock::ms;

constexpr int kLines = 1000000;
constexpr int kTargetLine = kLines - 1000;

// Keeps a baseline's result from being optimised away.
volatile qsizetype sink;

using benchwindow::timed;

void key(Editor &editor, int code, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    benchwindow::key(&editor, code, modifiers, text);
}

void typing(Editor &editor, const char *what, qsizetype offset, const QString &typed, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        editor.setSelStart(int(offset));
        QApplication::processEvents();
        const int code = typed == u"\"" ? Qt::Key_QuoteDbl : Qt::Key_X;
        times.push_back(timed([&] { key(editor, code, Qt::NoModifier, typed); }));
        // Taken out again, so that every run meets the same text.
        editor.setSelStart(int(offset));
        editor.setSelLength(1);
        editor.replaceSelection(QString());
        QApplication::processEvents();
    }
    std::printf("  %-46s median %6.3f ms  worst %6.3f ms\n", what, median(times),
                *std::max_element(times.begin(), times.end()));
}

// A word typed in the middle of a line (one undo step), then undo and the
// second undo that brings it back, each with its repaint.
void undoOfAWord(Editor &editor, qsizetype offset, int runs)
{
    std::vector<double> undos, redos;
    const int length = editor.length();
    for (int i = 0; i < runs; ++i) {
        editor.setSelStart(int(offset));
        for (QChar c : QStringLiteral("slovo"))
            key(editor, Qt::Key_X, Qt::NoModifier, QString(c));
        QApplication::processEvents();
        undos.push_back(timed([&] { editor.undoOnce(); }));
        if (editor.length() != length)
            std::printf("  WRONG: undo left %d characters, not %d\n", editor.length(), length);
        redos.push_back(timed([&] { editor.undoOnce(); }));
        editor.setSelStart(int(offset));
        editor.setSelLength(5);
        editor.replaceSelection(QString());
        QApplication::processEvents();
    }
    std::printf("  %-46s median %6.3f ms  worst %6.3f ms\n", "undo of a typed word", median(undos),
                *std::max_element(undos.begin(), undos.end()));
    std::printf("  %-46s median %6.3f ms  worst %6.3f ms\n", "and undo again (it comes back)",
                median(redos), *std::max_element(redos.begin(), redos.end()));
}

void row(const char *what, double editor, double plain)
{
    std::printf("  %-46s editor %8.1f ms   indexOf %8.1f ms   ratio %5.2f\n", what, editor, plain,
                editor / plain);
}

} // namespace

int main(int argc, char *argv[])
{
    benchwindow::choosePlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    const QString text = benchtexts::searchPage(kLines, kTargetLine);
    std::printf("platform %s; %.1f MB of UTF-8, %lld characters, %d lines of HTML; %d runs a "
                "figure\n",
                qPrintable(QGuiApplication::platformName()), text.toUtf8().size() / 1e6,
                qlonglong(text.size()), kLines, runs);

    // The tokenizer alone, line by line as the view asks for the lines.
    {
        const textengine::Highlighter &h = textengine::htmlHighlighter();
        QElapsedTimer t;
        t.start();
        textengine::HighlightState state = 0;
        QList<textengine::StyleSpan> spans;
        qsizetype spanCount = 0;
        for (qsizetype from = 0; from < text.size();) {
            qsizetype end = text.indexOf(u'\r', from);
            if (end < 0)
                end = text.size();
            spans.clear();
            state = h.lineEnd(h.highlight(QStringView(text).mid(from, end - from), state, &spans));
            spanCount += spans.size();
            from = end + 2;
        }
        const double took = ms(t);
        std::printf("tokenizer over the page: %.0f ms, %.0f MB/s of UTF-8 (%.0f M characters/s), "
                    "%lld spans\n",
                    took, text.toUtf8().size() / 1e3 / took, text.size() / 1e3 / took,
                    qlonglong(spanCount));
    }

    Editor editor;
    editor.resize(1000, 700);
    editor.show();
    editor.setFocus();
    QApplication::processEvents();
    editor.setFileName(QStringLiteral("stranka.html"));
    QElapsedTimer t;
    t.start();
    editor.load(text, textfile::Format());
    QApplication::processEvents();
    std::printf("load into the editor and paint: %.0f ms\n", ms(t));

    std::printf("keys, with colouring on:\n");
    std::printf("  %-46s %6.1f ms\n", "Ctrl+End, the first time",
                timed([&] { key(editor, Qt::Key_End, Qt::ControlModifier); }));
    std::printf("  %-46s %6.1f ms\n", "Ctrl+Home",
                timed([&] { key(editor, Qt::Key_Home, Qt::ControlModifier); }));
    std::printf("  %-46s %6.1f ms\n", "Ctrl+End, again",
                timed([&] { key(editor, Qt::Key_End, Qt::ControlModifier); }));
    const int middleLine = kLines / 2;
    typing(editor, "key typed at the end", editor.length(), QStringLiteral("x"), runs);
    typing(editor, "key typed in the middle (in text)", editor.lineStart(middleLine) + 25,
           QStringLiteral("x"), runs);
    typing(editor, "key typed at the start", 0, QStringLiteral("x"), runs);
    // In the middle line's start tag: the rest of the line turns into a value.
    typing(editor, "quote typed in a tag (line coloured anew)", editor.lineStart(middleLine) + 9,
           QStringLiteral("\""), runs);
    undoOfAWord(editor, editor.lineStart(middleLine) + 25, runs);
    editor.setLineNumbers(false);
    typing(editor, "key typed in the middle, no line numbers", editor.lineStart(middleLine) + 25,
           QStringLiteral("x"), runs);
    editor.setLineNumbers(true);
    // What the whitespace marks and the bracket at the caret add.
    editor.setShowWhitespace(true);
    markBrackets(editor);
    typing(editor, "key typed in the middle, whitespace, brackets",
           editor.lineStart(middleLine) + 25, QStringLiteral("x"), runs);

    // The matching tag (and bracket) is looked for once the caret has rested a moment: what
    // that costs when it comes, the marks' repaint included.
    std::vector<double> marks;
    for (int i = 0; i < std::min(runs, 20); ++i) {
        editor.setSelStart(editor.lineStart(middleLine + i) + 3); // in <p class=...>
        QApplication::processEvents();
        QThread::msleep(150);
        marks.push_back(timed([] {}));
        if (editor.markedTags().size() != 2)
            std::printf("  WRONG: %lld tags marked\n", qlonglong(editor.markedTags().size()));
    }
    std::printf("  %-46s median %6.3f ms  worst %6.3f ms\n",
                "matching tag marked once the caret rests", median(marks),
                *std::max_element(marks.begin(), marks.end()));

    // Comment toggle worked out on the line the caret is on near the end: with
    // the colouring states the view has, and with states worked out afresh.
    {
        const textengine::TextSelection caret{editor.lineStart(kTargetLine) + 3,
                                              editor.lineStart(kTargetLine) + 3};
        editor.setSelStart(int(caret.position));
        QApplication::processEvents();
        for (const bool viewStates : {true, false}) {
            std::vector<double> times;
            for (int i = 0; i < std::min(runs, 5); ++i)
                times.push_back(timed([&] {
                    const editing::SourceText source(
                        editor.document(), editor.languageHighlighter(),
                        viewStates ? editor.languageLineStates() : nullptr);
                    sink = qsizetype(editing::toggleComment(source, caret)->replacements.size());
                }));
            std::printf("  %-46s median %6.3f ms\n",
                        viewStates ? "comment toggle near the end, view's states"
                                   : "comment toggle near the end, own states",
                        median(times));
        }
    }

    // Find: through the editor (it selects the match and brings it into
    // view) and a plain indexOf over the same text.
    const QString word = QString::fromUtf8("vyhledávání");
    std::printf("find \"%s\" near the end (offset %lld), best of %d:\n", qPrintable(word),
                qlonglong(text.indexOf(word)), std::min(runs, 10));
    struct Case
    {
        const char *what;
        SearchOptions options;
        Qt::CaseSensitivity cs;
    };
    const Case finds[] = {
        {"matching case", {true, false, false}, Qt::CaseSensitive},
        {"ignoring case (the bar's default)", {false, false, false}, Qt::CaseInsensitive},
        {"regular expression", {true, false, true}, Qt::CaseSensitive},
    };
    for (const Case &c : finds) {
        const TextSearch search(word, c.options);
        double viaEditor = 1e9, plain = 1e9;
        for (int i = 0; i < std::min(runs, 10); ++i) {
            editor.setSelStart(0);
            QApplication::processEvents();
            SearchMatch m;
            viaEditor = std::min(viaEditor, timed([&] { m = editor.findNext(search); }));
            if (m.offset != text.indexOf(word))
                std::printf("  WRONG match at %lld\n", qlonglong(m.offset));
            QElapsedTimer p;
            p.start();
            sink = text.indexOf(word, 0, c.cs);
            plain = std::min(plain, ms(p));
        }
        row(c.what, viaEditor, plain);
    }

    // Replace all: the editor's one edit (matches found on the model, the
    // new text of the range, the edit through the view with its undo record,
    // the repaint) against finding every match with indexOf and building the
    // same range's new text.
    const QString from = QStringLiteral("odkaz"), to = QString::fromUtf8("spojení");
    std::printf("replace all %lld occurrences of \"%s\" with \"%s\":\n",
                qlonglong(text.count(from)), qPrintable(from), qPrintable(to));
    const Case replaces[] = {
        {"matching case", {true, false, false}, Qt::CaseSensitive},
        {"ignoring case", {false, false, false}, Qt::CaseInsensitive},
        {"whole words, ignoring case", {false, true, false}, Qt::CaseInsensitive},
    };
    // With the view at the top, and with it at the word found near the end,
    // where showing the lines takes the colouring of all the changed lines
    // before them.
    for (const bool atEnd : {false, true}) {
        std::printf(" %s\n", atEnd ? "the caret near the end, after the find above"
                                   : "the caret at the start");
        for (const Case &c : replaces) {
            double viaEditor = 1e9, plain = 1e9, undo = 1e9;
            qsizetype count = 0;
            QString expected;
            for (int i = 0; i < std::min(runs, 3); ++i) {
                QElapsedTimer p;
                p.start();
                std::vector<qsizetype> hits;
                for (qsizetype k = text.indexOf(from, 0, c.cs); k >= 0;
                     k = text.indexOf(from, k + from.size(), c.cs))
                    hits.push_back(k);
                QString out;
                const qsizetype first = hits.front(), last = hits.back() + from.size();
                out.reserve(last - first + qsizetype(hits.size()) * (to.size() - from.size()));
                qsizetype copied = first;
                for (qsizetype k : hits) {
                    out.append(QStringView(text).mid(copied, k - copied));
                    out.append(to);
                    copied = k + from.size();
                }
                plain = std::min(plain, ms(p));
                if (expected.isEmpty())
                    expected = text.left(first) + out + text.mid(last);

                const TextSearch search(from, c.options);
                editor.setSelStart(atEnd ? int(text.indexOf(word)) : 0);
                QApplication::processEvents();
                viaEditor =
                    std::min(viaEditor, timed([&] { count = editor.replaceAll(search, to); }));
                if (count != qsizetype(hits.size()) || editor.text() != expected)
                    std::printf("  WRONG: %lld replaced, text %s\n", qlonglong(count),
                                editor.text() == expected ? "as expected" : "different");
                // One "Zpět" takes it all back.
                undo = std::min(undo, timed([&] { editor.undoOnce(); }));
                if (editor.length() != text.size())
                    std::printf("  WRONG: undo left %lld characters\n", qlonglong(editor.length()));
            }
            row(c.what, viaEditor, plain);
            std::printf("  %-46s %8.1f ms\n", "  and one undo of it", undo);
        }
    }
    return 0;
}
