// The editing options on the 60 MB, one-million-line HTML page in the main
// window, with every option on (undo history, Tab indenting, closing tags):
// - a key typed in the middle, a ">" that closes a tag, a Tab, each with the
//   events it leaves, the repaint among them;
// - a typed word, its undo and its redo;
// - replace-all of the 100,000 occurrences of a word, its undo and its redo;
// - every line indented in one step and that undone;
// - the heap that 1,000 steps of typing hold (the document's own pieces of
//   the typed text included, so the history's share is at most that).
// Runs on the display when there is one, otherwise offscreen.
// Usage: bench_editoroptions [runs]

#include "app/tform1.h"
#include "bench/support/benchclock.h"
#include "bench/support/benchtexts.h"
#include "bench/support/benchwindow.h"
#include "editing/editingmoves.h"
#include "platform/editor.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

using benchclock::median;
using benchclock::ms;

constexpr int kLines = 1000000;
constexpr int kTargetLine = kLines - 1000;

using benchwindow::key;
using benchwindow::timed;

void figure(const char *what, const std::vector<double> &times)
{
    std::printf("  %-48s median %7.3f ms  worst %7.3f ms\n", what, median(times),
                *std::max_element(times.begin(), times.end()));
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char *argv[])
{
    benchwindow::choosePlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    QTemporaryDir home;
    TForm1 form(home.path());
    form.resize(1100, 800);
    form.show();
    QApplication::processEvents();

    editoroptions::EditorOptions options;
    options.multiUndo = options.tabIndent = options.closeTags = true;
    form.editingMoves()->setOptions(options);

    const QString text = benchtexts::searchPage(kLines, kTargetLine);
    form.otevri(QString());
    form.TabControl1Change();
    Editor *editor = form.currentEditor();
    editor->setFileName(QStringLiteral("stranka.html"));
    editor->load(text, textfile::Format());
    editor->setFocus();
    QApplication::processEvents();
    std::printf("platform %s; %.1f MB of UTF-8, %d lines; every option on; %d runs a figure\n",
                qPrintable(QGuiApplication::platformName()), text.toUtf8().size() / 1e6, kLines,
                runs);
    // Every line's colouring state up to the end, as a user's first Ctrl+End does.
    key(editor, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();

    const int middle = editor->lineStart(kLines / 2) + 25;
    const int nearEnd = editor->lineStart(kTargetLine);
    std::printf("keys:\n");
    {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            editor->setSelStart(middle);
            QApplication::processEvents();
            times.push_back(
                timed([&] { key(editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); }));
            form.Zpt1Click();
            QApplication::processEvents();
        }
        figure("key typed in the middle", times);
    }
    {
        // "<b" typed at the start of a line near the end, then ">" closes it.
        const auto closing = [&](const char *what, int times) {
            std::vector<double> took;
            for (int i = 0; i < times; ++i) {
                editor->setSelStart(nearEnd);
                key(editor, Qt::Key_Less, Qt::NoModifier, QStringLiteral("<"));
                key(editor, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
                QApplication::processEvents();
                took.push_back(timed(
                    [&] { key(editor, Qt::Key_Greater, Qt::NoModifier, QStringLiteral(">")); }));
                if (editor->line(kTargetLine).left(7) != QLatin1String("<b></b>"))
                    std::printf("  WRONG: the line begins %s\n",
                                qPrintable(editor->line(kTargetLine).left(12)));
                form.Zpt1Click();
                form.Zpt1Click();
                QApplication::processEvents();
            }
            figure(what, took);
        };
        closing("\">\" typed, its end tag closed", runs);
        // Without colouring the moves work out what the text is by themselves.
        editor->setHighlighting(false);
        closing("the same with colouring off", runs);
        editor->setHighlighting(true);
    }
    {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            editor->setSelStart(middle);
            QApplication::processEvents();
            times.push_back(
                timed([&] { key(editor, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")); }));
            form.Zpt1Click();
            QApplication::processEvents();
        }
        figure("Tab typed in the middle", times);
    }
    {
        std::vector<double> undos, redos;
        const int length = editor->length();
        for (int i = 0; i < runs; ++i) {
            editor->setSelStart(middle);
            for (QChar c : QStringLiteral("slovo"))
                key(editor, Qt::Key_X, Qt::NoModifier, QString(c));
            QApplication::processEvents();
            undos.push_back(timed([&] { key(editor, Qt::Key_Z, Qt::ControlModifier); }));
            if (editor->length() != length)
                std::printf("  WRONG: undo left %d characters, not %d\n", editor->length(), length);
            redos.push_back(timed([&] { key(editor, Qt::Key_Y, Qt::ControlModifier); }));
            if (editor->length() != length + 5)
                std::printf("  WRONG: redo left %d characters\n", editor->length());
            form.Zpt1Click();
            QApplication::processEvents();
        }
        figure("undo of a typed word (Ctrl+Z)", undos);
        figure("redo of it (Ctrl+Y)", redos);
    }

    std::printf("commands:\n");
    {
        const textengine::TextSearch search(QStringLiteral("odkaz"), {true, false, false});
        double replace = 1e9, undo = 1e9, redo = 1e9;
        for (int i = 0; i < std::min(runs, 3); ++i) {
            editor->setSelStart(0);
            QApplication::processEvents();
            qsizetype count = 0;
            replace = std::min(replace, timed([&] {
                                   count = editor->replaceAll(search, QStringLiteral("spojení"));
                               }));
            if (count != kLines / 10)
                std::printf("  WRONG: %lld replaced\n", qlonglong(count));
            undo = std::min(undo, timed([&] { form.Zpt1Click(); }));
            if (editor->length() != text.size())
                std::printf("  WRONG: undo left %d characters\n", editor->length());
            redo = std::min(redo, timed([&] { form.redo(); }));
            form.Zpt1Click();
            QApplication::processEvents();
        }
        std::printf("  %-48s %8.1f ms\n", "replace all 100,000 matches, best", replace);
        std::printf("  %-48s %8.1f ms   ratio %5.2f\n", "  its undo", undo, undo / replace);
        std::printf("  %-48s %8.1f ms   ratio %5.2f\n", "  its redo", redo, redo / replace);
    }
    {
        editor->selectAll();
        QApplication::processEvents();
        const double indent =
            timed([&] { key(editor, Qt::Key_BracketRight, Qt::ControlModifier); });
        if (editor->line(kLines / 2).left(4) != QLatin1String("    "))
            std::printf("  WRONG: the lines are not indented\n");
        const double undo = timed([&] { form.Zpt1Click(); });
        if (editor->length() != text.size())
            std::printf("  WRONG: undo left %d characters\n", editor->length());
        std::printf("  %-48s %8.1f ms\n", "every line indented (Ctrl+] over all)", indent);
        std::printf("  %-48s %8.1f ms\n", "  its undo", undo);
    }

    std::printf("history:\n");
    {
        // A history of one step again, and that step the first word: what the
        // commands above left is gone.
        options.multiUndo = false;
        form.editingMoves()->setOptions(options);
        options.multiUndo = true;
        form.editingMoves()->setOptions(options);
        editor->setSelStart(middle);
        key(editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::processEvents();
        // Each word its own step: the caret moves between them.
        const size_t before = heapInUse();
        for (int i = 0; i < 1000; ++i) {
            key(editor, Qt::Key_Right, Qt::NoModifier);
            for (QChar c : QStringLiteral("slovo"))
                key(editor, Qt::Key_X, Qt::NoModifier, QString(c));
        }
        QApplication::processEvents();
        const size_t after = heapInUse();
        std::printf("  %-48s %8.1f KB\n", "heap held by 1,000 steps of typing",
                    (double(after) - double(before)) / 1024);
        int steps = 0;
        while (editor->canUndo() && steps < 2000) {
            form.Zpt1Click();
            ++steps;
        }
        std::printf("  %-48s %8d\n", "steps undone after them", steps);
    }
    editor->setModified(false);
    return 0;
}
