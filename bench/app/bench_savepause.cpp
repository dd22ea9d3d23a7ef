// The longest pause of the window thread while the real main window saves a
// big page (Ctrl+S), and how long a key typed right after it waits:
//
//   bench_savepause [MB]   60 (1,000,000 lines) and 240 (4,000,000 lines), or one of them
//
// Each size runs three saves, each after a key typed at the end. The pause is
// measured on the window thread by a timer that ticks every millisecond: the
// longest gap between its ticks from Ctrl+S until the file on disk is the new
// one and the window has taken the save's end in. Runs on the display when there is one, otherwise
// offscreen.

#include "app/tform1.h"
#include "bench/support/benchclock.h"
#include "bench/support/benchwindow.h"
#include "platform/editor.h"
#include "recovery/documentsafety.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

bool writePage(const QString &path, int lines)
{
    const QByteArray line =
        QStringLiteral("  <p class=\"t\">Příliš žluťoučký kůň úpěl ďábelské</p>\r\n").toUtf8();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; i < 10000; ++i)
        block += line;
    for (int i = 0; i < lines / 10000; ++i)
        if (f.write(block) != block.size())
            return false;
    return true;
}

void typeKey()
{
    benchwindow::key(QApplication::focusWidget(), Qt::Key_A, {}, QStringLiteral("a"));
}

int runSize(int mb)
{
    QTemporaryDir dir, programDir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    if (!writePage(path, mb == 240 ? 4000000 : 1000000))
        return 1;
    TForm1 form(programDir.path());
    if (!benchwindow::showActive(form))
        return 1;
    form.openFile(path);
    QApplication::processEvents();
    Editor *editor = form.currentEditor();
    if (!editor)
        return 1;
    benchwindow::key(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();

    // Ticks of the window thread, to find its longest gap.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    std::printf("== %d MB page\n", mb);
    for (int round = 1; round <= 3; ++round) {
        typeKey();
        QApplication::processEvents();
        const qint64 size = QFileInfo(path).size();
        ticker.start();
        QApplication::processEvents();
        lastTick = clock.nsecsElapsed();
        longest = 0;
        QElapsedTimer t;
        t.start();
        benchwindow::key(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        benchwindow::timed(typeKey);
        const double keyDoneMs = benchclock::ms(t);
        while ((QFileInfo(path).size() == size || form.documentSafety()->isSaving(editor)) &&
               t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double savedMs = benchclock::ms(t);
        QApplication::processEvents();
        ticker.stop();
        std::printf("save %d: saved after %.0f ms; longest window-thread pause %.0f ms; "
                    "a key typed right after Ctrl+S handled %.0f ms after it\n",
                    round, savedMs, double(longest) / 1e6, keyDoneMs);
        std::fflush(stdout);
    }
    for (Editor *e : form.documents()->editors())
        e->setModified(false);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    benchwindow::choosePlatform();
    QApplication app(argc, argv);
    const int only = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    int failures = 0;
    for (const int mb : {60, 240})
        if (only == 0 || only == mb)
            failures += runSize(mb);
    return failures;
}
