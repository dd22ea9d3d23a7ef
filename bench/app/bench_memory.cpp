// Memory of the real main window after the open of a 60 MB page (1,000,000
// lines, CR LF), as edits go on:
//
//   bench_memory replace [STEPS]   ten cycles of replace-all of a common word,
//                                  its undo (Ctrl+Z) and a save (Ctrl+S); the
//                                  resident memory after each cycle. STEPS
//                                  sets the undo history's depth (1: one level)
//   bench_memory journal [SECONDS] keys typed in the middle, ten a second, for
//                                  SECONDS (60), while the recovery journal is
//                                  written; the peak after the open and at the end
//
// Runs on the display when there is one (DISPLAY or WAYLAND_DISPLAY set),
// otherwise on the offscreen platform. The journal goes to a folder of its own.

#include "app/tform1.h"
#include "bench/support/benchwindow.h"
#include "platform/editor.h"
#include "textengine/search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

namespace {

long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

double mib(long kib)
{
    return double(kib) / 1024.0;
}

void key(Qt::Key k, Qt::KeyboardModifiers mods = {}, const QString &text = QString())
{
    benchwindow::key(QApplication::focusWidget(), k, mods, text);
}

void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, int(ms - t.elapsed()));
}

bool writePage(const QString &path)
{
    const QByteArray line =
        QStringLiteral("  <p class=\"t\">Příliš žluťoučký kůň úpěl ďábelské</p>\r\n").toUtf8();
    QByteArray bytes;
    bytes.reserve(line.size() * 1000000);
    for (int i = 0; i < 1000000; ++i)
        bytes += line;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int replaceCycles(TForm1 &form, Editor *editor, int steps)
{
    if (steps > 1)
        editor->setHistoryDepth(steps);
    std::printf("replace-all of \"kůň\" (1,000,000 matches), Ctrl+Z, Ctrl+S; history of %d "
                "step(s)\n",
                steps);
    const textengine::TextSearch search(QStringLiteral("kůň"), {});
    std::printf("after the open: %.0f MiB resident\n", mib(statusKiB("VmRSS:")));
    double first = 0;
    for (int cycle = 1; cycle <= 10; ++cycle) {
        QElapsedTimer t;
        t.start();
        const qsizetype n = editor->replaceAll(search, QStringLiteral("kobyla"));
        QApplication::processEvents();
        key(Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        key(Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        if (n != 1000000 || editor->modified()) {
            std::printf("cycle %d: %lld replaced, %s\n", cycle, qlonglong(n),
                        editor->modified() ? "not saved" : "saved");
            return 1;
        }
        const double now = mib(statusKiB("VmRSS:"));
        if (cycle == 1)
            first = now;
        std::printf("cycle %2d: %.0f MiB resident (%.2f x the first cycle), %.0f ms\n", cycle, now,
                    now / first, double(t.elapsed()));
        std::fflush(stdout);
    }
    std::printf("peak (VmHWM): %.0f MiB\n", mib(statusKiB("VmHWM:")));
    (void)form;
    return 0;
}

int typeWhileJournaling(Editor *editor, int seconds)
{
    const long openPeak = statusKiB("VmHWM:");
    std::printf("peak after the open: %.0f MiB\n", mib(openPeak));
    editor->setSelStart(editor->length() / 2);
    QElapsedTimer t;
    t.start();
    int keys = 0;
    while (t.elapsed() < qint64(seconds) * 1000) {
        key(Qt::Key_A, {}, QStringLiteral("a"));
        ++keys;
        runEventsFor(100);
        if (keys % 100 == 0) {
            std::printf("  %3lld s: peak %.0f MiB\n", t.elapsed() / 1000, mib(statusKiB("VmHWM:")));
            std::fflush(stdout);
        }
    }
    // The last journal write comes about a second after the last key.
    runEventsFor(2000);
    const long peak = statusKiB("VmHWM:");
    std::printf("%d keys in %d s: peak %.0f MiB = %.2f x the peak after the open\n", keys, seconds,
                mib(peak), double(peak) / double(openPeak));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    benchwindow::choosePlatform();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode != "replace" && mode != "journal") {
        std::fprintf(stderr, "usage: bench_memory replace [STEPS] | journal [SECONDS]\n");
        return 2;
    }
    QTemporaryDir dir, programDir, state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    QApplication app(argc, argv);
    const QString path = dir.filePath(QStringLiteral("page.html"));
    if (!writePage(path))
        return 1;
    TForm1 form(programDir.path());
    if (!benchwindow::showActive(form)) {
        std::printf("the window did not become active\n");
        return 1;
    }
    form.openFile(path);
    QApplication::processEvents();
    Editor *editor = form.currentEditor();
    if (!editor)
        return 1;
    const int arg = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    const int result = mode == "replace" ? replaceCycles(form, editor, arg > 0 ? arg : 1)
                                         : typeWhileJournaling(editor, arg > 0 ? arg : 60);
    for (Editor *e : form.documents()->editors())
        e->setModified(false);
    return result;
}
