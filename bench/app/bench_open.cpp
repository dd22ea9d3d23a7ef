// Opening a big document into a new tab, against QPlainTextEdit::setPlainText
// alone for the same text, and typing at its end.
//
//   bench_open [lines] [--no-baseline]   (default 1,000,000 lines, 60 MB)
// --no-baseline skips setPlainText alone, so that the peak memory printed is
// the open's own.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/textfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>

// Writes a generated HTML page to a temporary folder, times QPlainTextEdit::setPlainText on its
// decoded text if asked to, then times the main window opening the same file and 200 keys sent at
// its end. The baseline runs first because its time divides the open time in the printed ratio.
// Peak memory is VmHWM from /proc/self/status, a high-water mark in KiB that does not drop when
// memory is freed, so a baseline run counts in it too; -1 means it could not be read.
static long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Sends both events straight to the widget, then drains the event queue, so that the time of a key
// includes the repaint and other posted work it causes.
static void typeKey(QWidget *w, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

int main(int argc, char *argv[])
{
    // Has to come before the QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? atoi(argv[1]) : 1000000;
    const bool baseline = !(argc > 2 && QByteArray(argv[2]) == "--no-baseline");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.htm"));
    {
        // The block destroys the QFile, which flushes and closes it before the size is taken and
        // the file read.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray line =
            QStringLiteral("<p>Příliš žluťoučký kůň úpěl ďábelské ód</p>\n").toUtf8();
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += line;
        for (int i = 0; i < lines / 1000; ++i)
            f.write(chunk);
    }
    const double mb = double(QFileInfo(path).size()) / 1e6;
    std::printf("file: %.1f MB, %d lines\n", mb, lines);

    QElapsedTimer t;
    double plainMs = 0;
    if (baseline) {
        QByteArray bytes;
        QString err;
        textfile::readFile(path, bytes, err);
        const QString raw = textfile::decode(bytes).rawText;
        // Frees the undecoded bytes before the widget builds its own copy of the text.
        bytes.clear();
        QPlainTextEdit edit;
        edit.show();
        // Reading, decoding and showing are already done, so only setPlainText is timed.
        t.start();
        edit.setPlainText(raw);
        plainMs = double(t.nsecsElapsed()) / 1e6;
    }
    if (baseline)
        std::printf("QPlainTextEdit::setPlainText alone: %.0f ms\n", plainMs);

    QTemporaryDir programDir;
    TForm1 form(programDir.path());
    form.show();
    // Lets the window's first show finish outside the timed open.
    QApplication::processEvents();
    t.start();
    form.otevri(path);
    form.TabControl1Change();
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("open into a new tab (read, decode, load, status bar): %.0f ms", openMs);
    if (baseline)
        std::printf(" = %.2f x setPlainText", openMs / plainMs);
    std::printf("\n");

    Editor *editor = form.currentEditor();
    editor->moveCursor(QTextCursor::End);
    const int keys = 200;
    t.start();
    for (int i = 0; i < keys; ++i)
        typeKey(editor, Qt::Key_A, QStringLiteral("a"));
    const double perKeyMs = double(t.nsecsElapsed()) / 1e6 / keys;
    std::printf("typing at the end: %.3f ms per keystroke (status bar shows \"%s\")\n", perKeyMs,
                form.statusPanel(0)->text().toUtf8().constData());
    // MiB for the first figure, decimal MB for the ratio: 204,800 KiB is 200 MiB or 209.7 MB, 3.5
    // times a 60 MB file.
    std::printf("peak memory of the process: %.0f MiB (%.1f x the file)\n", peakKiB() / 1024.0,
                peakKiB() * 1024.0 / 1e6 / mb);
    // The typed keys are thrown away, so no editor is still marked modified when the form is
    // destroyed.
    for (Editor *e : form.Editors)
        e->setModified(false);
    return 0;
}
