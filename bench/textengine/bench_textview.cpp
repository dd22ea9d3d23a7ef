// How fast the text view is where the old editor widget was slow: a 7 MB
// line of minified markup and a 60 MB document of a million lines. Each
// figure is one user action, key event to finished repaint:
// a key typed at the end, in the middle and at the start, the caret moved by
// a word and by a page, and Ctrl+End; each unwrapped and then with long lines
// wrapped at the window's edge; then with HTML colouring and folding on (the
// gutter's markers looked for in every line in sight), and over a million
// lines of lists folded 10,000 times. Runs on the display when there is one,
// otherwise offscreen.
// Usage: bench_textview [runs]

#include "textengine/highlighters.h"
#include "textengine/textdocument.h"
#include "textengine/textview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using textengine::TextView;

namespace {

// Builds the line from parts without any break, so the text stays one line however long it is. The
// loop can overshoot by at most 30 characters (a 26-character part and five digits, begun one
// short of length), which the spare 64 cover; the cut at the end makes the length exact.
QString minifiedLine(qsizetype length)
{
    static const char *const parts[] = {"<div class=\"row\">",
                                        "<a href=\"/clanky/",
                                        "\">",
                                        "Příliš žluťoučký kůň",
                                        "</a>",
                                        "</div>",
                                        "<script>var x=",
                                        "function(a,b){return a+b;}",
                                        "</script>",
                                        "<span style=\"color:#369\">",
                                        "úpěl ďábelské ódy",
                                        "</span>"};
    QString text;
    text.reserve(length + 64);
    quint32 state = 7;
    while (text.size() < length) {
        // Unsigned arithmetic wraps, so the fixed start value gives the same text in every run.
        // The part is picked from the upper bits because the low bits of such a generator repeat
        // after short periods.
        state = state * 1103515245u + 12345u;
        text += QString::fromUtf8(parts[(state >> 16) % std::size(parts)]);
        if ((state >> 8) % 5 == 0)
            text += QString::number(state % 100000);
    }
    text.truncate(length);
    return text;
}

QString manyLines(int lines)
{
    QString text;
    text.reserve(qsizetype(lines) * 62);
    quint32 state = 11;
    for (int i = 0; i < lines; ++i) {
        state = state * 1103515245u + 12345u;
        text += QStringLiteral("    <p>Řádek %1: příliš žluťoučký kůň úpěl ďábelské ódy.</p>")
                    .arg(i)
                    .left(30 + int((state >> 16) % 30));
        text += QLatin1String("\r\n");
    }
    return text;
}

// Lists of 98 items each, with the list's tags on lines of their own.
QString manyLists(int lists)
{
    QString text;
    text.reserve(qsizetype(lists) * 100 * 24);
    for (int i = 0; i < lists; ++i) {
        text += QLatin1String("<ul>\r\n");
        for (int item = 0; item < 98; ++item)
            text += QStringLiteral("  <li>%1 %2</li>\r\n").arg(i).arg(item);
        text += QLatin1String("</ul>\r\n");
    }
    return text + QLatin1String("<p>end</p>");
}

// Times in milliseconds. The first two come from the pass with the repaint the action asked for,
// the last from the separate pass that repaints everything.
struct Figures
{
    double median = 0;
    double worst = 0;
    double fullMedian = 0;
};

double median(std::vector<double> times)
{
    // The vector is a copy, so the caller's order survives the sort. With an even count this takes
    // the upper middle value, for 200 times the 101st smallest; the vector must not be empty.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Times action with the repaint it asks for (what the user waits for), and
// again with a repaint of the whole viewport.
Figures measure(TextView &view, int runs, const std::function<void()> &action)
{
    // The action runs in both loops, so 200 runs press a key 400 times, and the second loop goes
    // on from the caret and text the first one left.
    std::vector<double> own;
    std::vector<double> full;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        // Delivers the repaint that the action only queued; without it the time would end before
        // anything was drawn.
        QApplication::processEvents();
        own.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        view.viewport()->repaint();
        full.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return {median(own), *std::max_element(own.begin(), own.end()), median(full)};
}

void key(TextView &view, int code, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the key is handled before this returns. It goes straight to the view, whichever widget
    // has the focus.
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(&view, &release);
}

void report(const char *what, const Figures &f)
{
    std::printf("  %-30s median %6.3f ms  worst %6.3f ms  (whole viewport repainted: %6.3f ms)\n",
                what, f.median, f.worst, f.fullMedian);
}

void run(TextView &view, const char *title, const QString &text, int runs, qsizetype foldEvery = 0)
{
    // Lines are breaks plus one, so a text that ends in CR LF counts its empty last line: the
    // million lines print as 1000001.
    std::printf("%s (%lld characters, %lld lines)\n", title, qlonglong(text.size()),
                qlonglong(text.count(QLatin1String("\r\n")) + 1));
    QElapsedTimer timer;
    timer.start();
    view.document()->setText(text);
    // repaint draws immediately, unlike update, so the first painting falls inside the measured
    // time.
    view.viewport()->repaint();
    std::printf("  %-34s %7.1f ms\n", "set the text and paint", double(timer.nsecsElapsed()) / 1e6);
    if (foldEvery > 0) {
        timer.start();
        qsizetype folds = 0;
        for (qsizetype line = 0; line < view.document()->lineCount(); line += foldEvery)
            folds += view.foldLine(line) ? 1 : 0;
        view.viewport()->repaint();
        std::printf("  %-34s %7.1f ms\n", qPrintable(QStringLiteral("fold %1 ranges").arg(folds)),
                    double(timer.nsecsElapsed()) / 1e6);
    }

    // The length before any typing, which fixes the middle used below. The end is asked for anew
    // when it is needed.
    const qsizetype length = view.document()->length();
    timer.start();
    // Measured once, apart from the repeated jumps at the end of this function, because only the
    // first jump meets a view that has painted nothing but the top.
    key(view, Qt::Key_End, Qt::ControlModifier);
    view.viewport()->repaint();
    std::printf("  %-34s %7.3f ms\n", "Ctrl+End, first time", double(timer.nsecsElapsed()) / 1e6);

    // The caret is placed and the view painted before measure starts, so the jump to a far place
    // is not charged to the first key.
    const auto typeAt = [&](qsizetype offset) {
        view.setCursorPosition(offset);
        view.viewport()->repaint();
        return measure(view, runs,
                       [&] { key(view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
    };
    report("key typed at the end", typeAt(view.document()->length()));
    report("key typed in the middle", typeAt(length / 2));
    report("key typed at the start", typeAt(0));

    view.setCursorPosition(view.document()->length() / 2);
    view.viewport()->repaint();
    // Each measurement starts where the last one left the caret. Left therefore goes back over the
    // words Right has passed, and Page Up over the pages of Page Down.
    report("Ctrl+Right (a word)",
           measure(view, runs, [&] { key(view, Qt::Key_Right, Qt::ControlModifier); }));
    report("Ctrl+Left (a word)",
           measure(view, runs, [&] { key(view, Qt::Key_Left, Qt::ControlModifier); }));
    report("Page Down", measure(view, runs, [&] { key(view, Qt::Key_PageDown, {}); }));
    report("Page Up", measure(view, runs, [&] { key(view, Qt::Key_PageUp, {}); }));
    report("Right with Shift (selecting)",
           measure(view, runs, [&] { key(view, Qt::Key_Right, Qt::ShiftModifier); }));
    // One action holds both jumps, and events are processed only after the second, so the figure
    // covers two caret moves and the repaint that follows them.
    report("Ctrl+End and Ctrl+Home", measure(view, runs, [&] {
               key(view, Qt::Key_End, Qt::ControlModifier);
               key(view, Qt::Key_Home, Qt::ControlModifier);
           }));
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QApplication below, which reads the variable when it is constructed. A
    // platform the user has set is left alone.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument that is not a number converts to 0 and becomes 1, so median and max_element
    // never get an empty vector.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    std::printf("platform %s, %d runs a figure\n", qPrintable(QGuiApplication::platformName()),
                runs);
    const QString line = minifiedLine(7 * 1000 * 1000);
    const QString lines = manyLines(1000000);
    // Only the presence of the variable counts, so even an empty value or 0 skips the unwrapped
    // half of both loops.
    const bool onlyWrapped = qEnvironmentVariableIsSet("BENCH_ONLY_WRAPPED");
    for (const bool wrap : {false, true}) {
        if (onlyWrapped && !wrap)
            continue;
        std::printf("\n== %s ==\n", wrap ? "long lines wrapped" : "unwrapped");
        // A new view for each mode keeps the caret, selection and layout of one from reaching the
        // other. Within a mode the texts share the view, and setText replaces what was typed.
        TextView view;
        view.setWordWrap(wrap);
        view.resize(1000, 700);
        view.show();
        view.setFocus();
        // Handles the events of showing and resizing now, so they do not fall into the first
        // measured time.
        QApplication::processEvents();
        run(view, "One line of 7 MB", line, runs);
        run(view, "A million lines", lines, runs);
    }
    for (const bool wrap : {false, true}) {
        if (onlyWrapped && !wrap)
            continue;
        std::printf("\n== HTML colouring and folding, %s ==\n", wrap ? "wrapped" : "unwrapped");
        TextView view;
        view.setWordWrap(wrap);
        view.setHighlighter(&textengine::htmlHighlighter());
        view.setFolding(true);
        // The callback draws nothing, so the gutter's cost here is the view's own work and not a
        // client's painting.
        view.setGutter(40, [](QPainter &, const QRect &) {});
        view.resize(1000, 700);
        view.show();
        view.setFocus();
        QApplication::processEvents();
        run(view, "One line of 7 MB", line, runs);
        run(view, "A million lines", lines, runs);
        // The last argument must equal the lines in a list, or the folding would land on items
        // instead of start tags.
        run(view, "A million lines in 10,000 folded lists", manyLists(10000), runs, 100);
    }
    return 0;
}
