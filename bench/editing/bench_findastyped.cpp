// The find bar searching as the text is typed, on a 60 MB, one-million-line
// HTML page in the document editor: for each key typed into the search text,
// how long the window takes to answer it (the key and the events it leaves,
// the repaint with the marks among them), and how long until the figure
// beside the text ("1 z 100 000") shows, counted over the whole page. Then
// Backspace at once after a key that finds nothing, that key itself, and
// the regular expression option turned on. Last, a key typed into a 7 MB
// page on one line with the matches in sight marked.
// Runs on the display when there is one, otherwise offscreen.
// Usage: bench_findastyped [runs]

#include "bench/support/benchclock.h"
#include "bench/support/benchtexts.h"
#include "bench/support/benchwindow.h"
#include "editing/findbar.h"
#include "platform/editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using benchclock::median;
using benchclock::ms;

constexpr int kLines = 1000000;

struct Figures
{
    std::vector<double> answer;
    std::vector<double> counted;
    QString figure;
};

// Does action (a key into the field, say) and waits until the figure is a
// final one (not "… z …"); returns the answer time and the time until then.
std::pair<double, double> answered(FindBar &bar, const std::function<void()> &action)
{
    QElapsedTimer clock;
    clock.start();
    const double answer = benchwindow::timed(action);
    while (bar.searching() || bar.counting() ||
           bar.countLabel()->text().contains(QStringLiteral("…")))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return {answer, ms(clock)};
}

std::pair<double, double> typeKey(FindBar &bar, int code, const QString &text)
{
    return answered(bar, [&] { benchwindow::key(bar.findField(), code, Qt::NoModifier, text); });
}

} // namespace

int main(int argc, char **argv)
{
    benchwindow::choosePlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString text = benchtexts::searchPage(kLines, kLines - 1000);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new Editor(&window);
    auto *bar = new FindBar([editor] { return editor; }, &window);
    layout->addWidget(editor, 1);
    layout->addWidget(bar);
    window.resize(1100, 800);
    editor->load(text, textfile::Format());
    editor->setFileName(QStringLiteral("stranka.html"));
    if (!benchwindow::showActive(window))
        std::printf("(the window did not become active)\n");
    std::printf("%.1f MB of UTF-8, %d lines, %lld occurrences of \"odkaz\"; median of %d runs, "
                "platform %s\n\n",
                text.toUtf8().size() / 1e6, kLines,
                static_cast<long long>(text.count(QStringLiteral("odkaz"))), runs,
                qPrintable(QGuiApplication::platformName()));

    const QString word = QStringLiteral("odkaz");
    std::vector<Figures> keys(word.size() + 3);
    for (int run = 0; run < runs; ++run) {
        editor->setSelStart(0);
        bar->findField()->clear();
        bar->openFind(QString());
        for (qsizetype i = 0; i < word.size(); ++i) {
            const auto [answer, counted] =
                typeKey(*bar, Qt::Key_A + (word.at(i).unicode() - u'a'), word.mid(i, 1));
            keys[i].answer.push_back(answer);
            keys[i].counted.push_back(counted);
            keys[i].figure = bar->countLabel()->text();
        }
        // Backspace at once after a key that finds nothing, whose search
        // of the whole page is still running.
        benchwindow::key(bar->findField(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        const auto [back, backCounted] = typeKey(*bar, Qt::Key_Backspace, QString());
        keys[word.size()].answer.push_back(back);
        keys[word.size()].counted.push_back(backCounted);
        keys[word.size()].figure = bar->countLabel()->text();
        // A key that finds nothing: the whole page is gone through twice.
        const auto [answer, counted] = typeKey(*bar, Qt::Key_X, QStringLiteral("x"));
        keys[word.size() + 1].answer.push_back(answer);
        keys[word.size() + 1].counted.push_back(counted);
        keys[word.size() + 1].figure = bar->countLabel()->text();
        // The same text as a regular expression, line by line.
        typeKey(*bar, Qt::Key_Backspace, QString());
        const auto [regex, regexCounted] =
            answered(*bar, [&] { bar->regularExpressionBox()->setChecked(true); });
        keys[word.size() + 2].answer.push_back(regex);
        keys[word.size() + 2].counted.push_back(regexCounted);
        keys[word.size() + 2].figure = bar->countLabel()->text();
        bar->regularExpressionBox()->setChecked(false);
        bar->closeBar();
    }
    std::printf("%-34s %14s %18s %s\n", "search text after the key", "key answered", "figure shown",
                "figure");
    for (qsizetype i = 0; i < qsizetype(keys.size()); ++i) {
        const QString typed = i < word.size()    ? QStringLiteral("\"%1\"").arg(word.left(i + 1))
                              : i == word.size() ? QStringLiteral("\"%1\" by Backspace").arg(word)
                              : i == word.size() + 1
                                  ? QStringLiteral("\"%1x\"").arg(word)
                                  : QStringLiteral("\"%1\", regular expression on").arg(word);
        std::printf("%-34s %11.1f ms %15.1f ms %s\n", qPrintable(typed), median(keys[i].answer),
                    median(keys[i].counted), qPrintable(keys[i].figure));
    }

    // A key typed into the text of a 7 MB page on one line, at its end, with
    // the bar closed and with the matches in sight marked.
    QString oneLine = benchtexts::searchPage(120000, 119000);
    oneLine.remove(QStringLiteral("\r\n"));
    editor->load(oneLine, textfile::Format());
    std::printf("\n%.1f MB on one line, a key typed at its end (the mean of 50):\n",
                oneLine.toUtf8().size() / 1e6);
    const auto typing = [&](const char *what) {
        editor->setFocus();
        editor->setSelStart(editor->length());
        QApplication::processEvents();
        double total = 0;
        for (int i = 0; i < 50; ++i)
            total += benchwindow::timed(
                [&] { benchwindow::key(editor, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); });
        std::printf("  %-40s %8.2f ms\n", what, total / 50);
    };
    typing("the bar closed");
    for (const bool regex : {false, true}) {
        bar->regularExpressionBox()->setChecked(regex);
        bar->findField()->setText(QStringLiteral("odkaz"));
        bar->openFind(QString());
        while (bar->counting())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        typing(regex ? "\"odkaz\" marked, regular expression" : "\"odkaz\" marked");
        bar->closeBar();
    }
    return 0;
}
