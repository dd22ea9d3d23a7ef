// The user's whole path in the real main window: start the window, open a file
// through the open flow, Ctrl+End, type a key, Ctrl+S until saved; then keys
// typed at the end, in the middle and at the start, and caret moves, each
// timed with the repaint it causes. Every figure of the path is printed also as
// a ratio against the floor: the program's own read + line split + decode of
// the same file, measured in a process of its own. Peak memory (VmHWM) is
// printed from launch to saved and for the whole run, so each case runs in a
// process of its own, and the case's file is written piece by piece.
//
//   bench_userpath                 all cases, each in a child process
//   bench_userpath big|czech|line|page   one case in this process
//   bench_userpath big spelling    the same with the spelling on, and what a
//                                  spelling pass over the lines in sight costs
// big: 60 MB, 1,000,000 lines, CR LF; czech: 60 MB of Czech prose in
// paragraphs; line: 7 MB minified page on one line;
// page: a 200 KB typical page. Runs on the display when there is one (DISPLAY
// or WAYLAND_DISPLAY set), otherwise on the offscreen platform.

#include "app/documentset.h"
#include "app/pagechecks.h"
#include "app/tform1.h"
#include "checks/spellmarks.h"
#include "platform/editor.h"
#include "platform/textfile.h"
#include "textengine/textdocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// What is resident now, in MiB: everything, pages of files (libraries,
// fonts), shared memory (the window's image on a display), and the text's
// characters and break positions among the anonymous rest.
QByteArray residentNow()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    double rss = 0, files = 0, shared = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const double mib =
            line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble() / 1024.0;
        if (line.startsWith("VmRSS:"))
            rss = mib;
        else if (line.startsWith("RssFile:"))
            files = mib;
        else if (line.startsWith("RssShmem:"))
            shared = mib;
    }
    const double text = double(textengine::heldTextBytes()) / (1024.0 * 1024.0);
    return QStringLiteral("%1 MiB (files %2, shared %3, text %4, the rest %5)")
        .arg(rss, 0, 'f', 1)
        .arg(files, 0, 'f', 1)
        .arg(shared, 0, 'f', 1)
        .arg(text, 0, 'f', 1)
        .arg(rss - files - shared - text, 0, 'f', 1)
        .toUtf8();
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Case
{
    qint64 size = 0;
    // Offsets (a break counting two) where keys are typed in the middle.
    qint64 middle = 0;
};

// Writes the case's file one repeated piece at a time, so that its bytes are
// never whole in this process's memory and do not count in its peak.
bool writeCase(const QByteArray &name, const QString &path, Case &c)
{
    QByteArray piece;
    qint64 count = 0;
    if (name == "big" || name == "page") {
        piece =
            QStringLiteral("  <p class=\"t\">Příliš žluťoučký kůň úpěl ďábelské</p>\r\n").toUtf8();
        count = name == "big" ? 1000000 : 3300;
    } else if (name == "czech") {
        // Czech prose in paragraphs, about 60 MB: most words carry a letter
        // of two bytes.
        const QStringList sentences = {
            QStringLiteral("Na kopci nad řekou stál starý dům, v němž žila paní Šťastná se "
                           "svými čtyřmi dcerami."),
            QStringLiteral("Každé ráno chodila k potoku pro vodu a cestou zdravila "
                           "sousedy, kteří už pracovali na polích."),
            QStringLiteral("Příští týden přijede strýc Jiří z Brna a přiveze dětem "
                           "knížky o zvířatech a cestování."),
            QStringLiteral("Večer sedávali u kamen, vyprávěli si příběhy a poslouchali, "
                           "jak venku fouká severák."),
            QStringLiteral("Učitelka řekla, že úkoly musí být hotové do čtvrtka, jinak "
                           "žáci nedostanou známku."),
            QStringLiteral("Ve městě otevřeli novou knihovnu, kde si může každý půjčit "
                           "až deset svazků najednou."),
        };
        piece = "<p>";
        for (int i = 0; i < 24; ++i)
            piece += sentences.at(i % sentences.size()).toUtf8() + (i % 4 == 3 ? "\r\n" : " ");
        piece += "</p>\r\n";
        count = 60000000 / piece.size();
    } else {
        // Minified HTML with inline CSS and script on one line, 7 MB.
        piece = "<div class=\"card\"><a href=\"/p?id=1&amp;x=2\" style=\"color:#c00;margin:0 4px\">"
                "Položka</a><script>var a=[1,2,3].map(function(x){return x*2});</script></div>";
        count = (7000000 + piece.size() - 1) / piece.size();
    }
    // A break counts two characters, as offsets do.
    const qint64 pieceChars = QString::fromUtf8(piece).size();
    c.middle = pieceChars * (count / 2);
    c.size = piece.size() * count;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (qint64 i = 0; i < count; ++i)
        if (f.write(piece) != piece.size())
            return false;
    return f.flush();
}

void key(Qt::Key k, Qt::KeyboardModifiers mods = {}, const QString &text = QString())
{
    QWidget *w = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// One action followed by the repaint it causes (the areas it marked dirty,
// as the event loop paints them), in milliseconds: the mean of n and the
// slowest one.
struct Timing
{
    double mean = 0;
    double slowest = 0;
};

void paintNow()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

Timing timed(int n, const std::function<void()> &action)
{
    Timing result;
    QElapsedTimer whole;
    whole.start();
    for (int i = 0; i < n; ++i) {
        QElapsedTimer one;
        one.start();
        action();
        paintNow();
        result.slowest = std::max(result.slowest, msSince(one));
    }
    result.mean = msSince(whole) / n;
    return result;
}

// The floor: read, split into lines and decode with the program's own code,
// the best of three. Measured in a process of its own (this program with
// "floor FILE"), so that its text does not count in the case's memory.
double floorOf(const QString &path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("floor"), path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

int printFloor(const QString &path)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        textfile::Decoded decoded;
        QString error;
        if (!textfile::readDocument(path, decoded, error))
            return 1;
        best = qMin(best, msSince(t));
    }
    std::printf("%.3f\n", best);
    return 0;
}

int runCase(const QByteArray &name, bool spelling)
{
    Case c;
    QTemporaryDir dir, programDir;
    const QString path = dir.filePath(QStringLiteral("case.html"));
    if (!writeCase(name, path, c))
        return 1;
    const qint64 fileSize = c.size;
    const double mb = double(fileSize) / 1e6;
    std::printf("== %s: %.1f MB on %s%s\n", name.constData(), mb,
                QGuiApplication::platformName().toUtf8().constData(),
                spelling ? ", spelling on" : "");
    if (spelling) {
        QFile ini(programDir.filePath(QStringLiteral("kalto.ini")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[spelling]\ncheck=1\n") < 0)
            return 1;
    }

    const double floorMs = floorOf(path);
    if (floorMs < 0)
        return 1;
    const QByteArray residentBefore = residentNow();
    QElapsedTimer path_;
    path_.start();
    QElapsedTimer t;
    TForm1 form(programDir.path());
    form.show();
    while (!form.windowHandle() || !form.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Keys go to the focus widget, which only an active window has; on a
    // display without a window manager nothing activates it but us.
    form.activateWindow();
    QElapsedTimer activating;
    activating.start();
    while (!form.isActiveWindow() && activating.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!form.isActiveWindow()) {
        std::printf("the window did not become active\n");
        return 1;
    }
    const double startMs = msSince(path_);
    const QByteArray residentWindow = residentNow();
    t.start();
    form.openFile(path);
    QApplication::processEvents();
    Editor *editor = form.currentEditor();
    if (!editor)
        return 1;
    editor->repaint();
    const double openMs = msSince(t);
    const long openPeak = peakKiB();
    const QByteArray residentOpen = residentNow();
    t.start();
    key(Qt::Key_End, Qt::ControlModifier);
    paintNow();
    // What the user waits for is the first frame; the whole editor is then
    // painted once more, as before.
    const double endFrameMs = msSince(t);
    editor->repaint();
    const double endMs = msSince(t);
    const QByteArray residentEnd = residentNow();
    key(Qt::Key_A, {}, QStringLiteral("a"));
    QApplication::processEvents();
    const QByteArray residentKey = residentNow();
    t.start();
    key(Qt::Key_S, Qt::ControlModifier);
    form.documents()->waitForSaves();
    QApplication::processEvents();
    const double saveMs = msSince(t);
    const QByteArray residentSaved = residentNow();
    const long savedPeak = peakKiB();

    const double wholeMs = msSince(path_);
    if (QFileInfo(path).size() != fileSize + 1 || editor->modified()) {
        std::printf("the save did not happen\n");
        return 1;
    }
    std::printf("floor (read + split + decode): %.0f ms\n", floorMs);
    std::printf("peak memory after the open %.1f MiB, launch to saved %.1f MiB = %.2f x the file\n",
                openPeak / 1024.0, savedPeak / 1024.0, savedPeak * 1024.0 / double(fileSize));
    std::printf("resident before the window %s\n  with the window %s\n  after the open %s\n"
                "  after Ctrl+End %s\n  after the key %s\n  after the save %s\n",
                residentBefore.constData(), residentWindow.constData(), residentOpen.constData(),
                residentEnd.constData(), residentKey.constData(), residentSaved.constData());
    std::printf("start window %.0f ms, open %.0f ms, Ctrl+End %.1f ms (its first frame %.1f ms), "
                "Ctrl+S %.0f ms\n",
                startMs, openMs, endMs, endFrameMs, saveMs);
    std::printf("open-to-saved (window start, open, Ctrl+End, key, save): %.0f ms = %.1f x floor\n",
                wholeMs, wholeMs / floorMs);
    std::printf("  without the window start: %.0f ms = %.1f x floor\n", wholeMs - startMs,
                (wholeMs - startMs) / floorMs);

    // Each action is timed from a screen already painted; the jumps that
    // set the scenes up are timed on their own.
    const int n = 50;
    const auto typeA = [] { key(Qt::Key_A, {}, QStringLiteral("a")); };
    const auto print = [](const char *what, const Timing &t) {
        std::printf("  %-28s %8.3f ms  (slowest %.3f ms)\n", what, t.mean, t.slowest);
    };
    std::printf("with repaint, mean of %d:\n", n);
    print("jump: Ctrl+End", timed(1, [] { key(Qt::Key_End, Qt::ControlModifier); }));
    print("key at the end", timed(n, typeA));
    print("jump: caret to the middle", timed(1, [&] { editor->setSelStart(int(c.middle)); }));
    print("key in the middle", timed(n, typeA));
    print("jump: Ctrl+Home", timed(1, [] { key(Qt::Key_Home, Qt::ControlModifier); }));
    print("key at the start", timed(n, typeA));
    print("jump: caret to the middle", timed(1, [&] { editor->setSelStart(int(c.middle)); }));
    print("caret by a word (Ctrl+Right)",
          timed(n, [] { key(Qt::Key_Right, Qt::ControlModifier); }));
    print("caret by a page (PageDown)", timed(n, [] { key(Qt::Key_PageDown); }));
    print("caret Ctrl+End", timed(n, [] { key(Qt::Key_End, Qt::ControlModifier); }));
    if (spelling) {
        checks::SpellMarks *marks = form.pageChecks()->spellMarks(editor);
        if (!marks)
            return 1;
        // Each key followed by the pass that its pause brings, as it runs
        // after the settle delay, every word looked up.
        // The first pass waits here for the dictionary, which the program
        // itself reads on a thread of its own while keys go on.
        print("first pass, dictionary read", timed(1, [marks] { marks->checkNow(); }));
        print("spelling pass in sight", timed(n, [marks] { marks->checkNow(); }));
        print("key, then its spelling pass", timed(n, [&] {
                  typeA();
                  marks->checkNow();
              }));
        std::printf("  words marked in sight: %lld\n", qlonglong(editor->spellingMarks().size()));
    }
    // What any repaint of that size costs on this platform: the editor
    // painted again with nothing changed, and an empty window of the
    // editor's size (its background only).
    print("repaint: the editor as it is", timed(n, [editor] { editor->repaint(); }));
    QWidget empty;
    empty.setAttribute(Qt::WA_OpaquePaintEvent, false);
    empty.setAutoFillBackground(true);
    empty.resize(editor->size());
    empty.show();
    while (!empty.windowHandle() || !empty.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    paintNow();
    print("repaint: an empty window", timed(n, [&empty] { empty.repaint(); }));
    std::printf("peak memory (VmHWM, whole run): %.0f MiB = %.1f x the file\n", peakKiB() / 1024.0,
                peakKiB() * 1024.0 / double(fileSize));
    std::fflush(stdout);
    for (Editor *e : form.documents()->editors())
        e->setModified(false);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "floor") {
        QCoreApplication app(argc, argv);
        return printFloor(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 1) {
        QApplication app(argc, argv);
        return runCase(QByteArray(argv[1]), argc > 2 && QByteArray(argv[2]) == "spelling");
    }
    QCoreApplication app(argc, argv);
    int failures = 0;
    const QList<QStringList> cases = {{QStringLiteral("page")},
                                      {QStringLiteral("big")},
                                      {QStringLiteral("czech")},
                                      {QStringLiteral("line")},
                                      {QStringLiteral("big"), QStringLiteral("spelling")}};
    for (const QStringList &arguments : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        failures += child.exitCode() != 0;
    }
    return failures;
}
