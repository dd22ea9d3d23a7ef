// The left panel's re-read, the step every save (Ctrl+S) ends with, in a
// folder of many files: how long the window thread is held, with the panel
// hidden and shown. The save's own writing and syncing is left out: on a
// folder of freshly made files its sync alone can take seconds.
//
//   bench_leftpanel [files]   (default 50,000)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "app/tform1.h"
#include "platform/editor.h"
#include "settings/filepanel.h"
#include "settings/leftpanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

// Runs work, then the event loop until done() holds; returns the longest time
// the window thread went without handling a 1 ms timer, in milliseconds.
template <typename Work, typename Done>
static double longestPause(Work work, Done done, double &untilDone)
{
    QElapsedTimer clock, sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = qMax(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start();
    clock.start();
    sinceTick.start();
    work();
    longest = qMax(longest, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
    while (!done() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    untilDone = clock.nsecsElapsed() / 1e6;
    QApplication::processEvents();
    return qMax(longest, sinceTick.nsecsElapsed() / 1e6);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    QTemporaryDir program, folder;
    for (int i = 0; i < files; ++i) {
        QFile f(folder.filePath(QStringLiteral("f%1.htm").arg(i, 6, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    QDir::setCurrent(folder.path());
    TForm1 form(program.path());
    form.show();
    int added = 0;
    auto addFile = [&] {
        QFile f(folder.filePath(QStringLiteral("new%1.htm").arg(++added)));
        return f.open(QIODevice::WriteOnly);
    };
    std::printf("%d files in the panel's folder\n", files);

    for (bool shown : {false, true}) {
        if (shown != form.leftPanel()->panel()->isVisible())
            form.Panelprojektu1Click();
        QApplication::processEvents();
        auto complete = [&] {
            return !shown || form.leftPanel()->fileList()->count() == files + added;
        };
        double untilDone = 0;
        longestPause([] {}, complete, untilDone);
        bool ok = true;
        const double pause = longestPause(
            [&] {
                ok = addFile();
                form.refreshFileList();
            },
            complete, untilDone);
        std::printf("panel %s: longest pause of the window thread %.1f ms%s",
                    shown ? "shown " : "hidden", pause, ok ? "" : " (no file added)");
        if (shown)
            std::printf(", list complete after %.1f ms", untilDone);
        std::printf("\n");
    }

    // A whole save, writing and syncing included, with the panel shown.
    form.otevri(QString());
    form.TabControl1Change();
    form.currentEditor()->replaceSelection(QStringLiteral("x"));
    QElapsedTimer clock;
    clock.start();
    const bool saved = form.ulozit(folder.filePath(QStringLiteral("saved.htm")));
    const double saving = clock.nsecsElapsed() / 1e6;
    ++added;
    double untilDone = 0;
    const double pause = longestPause(
        [] {}, [&] { return form.leftPanel()->fileList()->count() == files + added; }, untilDone);
    std::printf("a save (panel shown) %s: %.1f ms in the save, writing and syncing included; "
                "then a longest pause of %.1f ms until the list was complete after %.1f ms\n",
                saved ? "ok" : "FAILED", saving, pause, untilDone);
    return 0;
}
