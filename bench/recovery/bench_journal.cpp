// What a recovery journal costs the window thread, for a big document: with
// the editor of today (its text is copied on the window thread) and with the
// text engine's document model (a snapshot), and how long the journal's own
// thread then takes to put it on disk.
//
//   bench_journal [lines]   (default 1,000,000 lines, 60 MB)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; the
// journals go to a temporary state folder.

#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/textfile.h"
#include "recovery/documentsafety.h"
#include "recovery/journalfolder.h"
#include "recovery/journalwriter.h"
#include "textengine/textdocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 7;

void typeKey(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.3f ms, max %.3f ms (%d journal writes)\n", what, ms[ms.size() / 2],
                ms.back(), int(ms.size()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? atoi(argv[1]) : 1000000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.htm"));
    {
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
    std::printf("document: %.1f MB, %d lines\n", double(QFileInfo(path).size()) / 1e6, lines);

    // ---- The main window's own journaling ------------------------------
    {
        QTemporaryDir programDir;
        TForm1 form(programDir.path());
        form.show();
        form.otevri(path);
        form.TabControl1Change();
        Editor *editor = form.currentEditor();
        std::vector<double> handOver, disk;
        for (int i = 0; i < kRounds; ++i) {
            typeKey(editor);
            QElapsedTimer t;
            t.start();
            form.documentSafety()->writeJournalsNow();
            disk.push_back(double(t.nsecsElapsed()) / 1e6);
            handOver.push_back(double(form.documentSafety()->lastHandOverNs()) / 1e6);
        }
        report("main window editor, window thread per journal write", handOver);
        report("main window editor, hand-over until the journal is on disk", disk);
        editor->setModified(false);
    }

    // ---- The text engine's document model: a snapshot --------------------
    {
        QByteArray bytes;
        QString error;
        textfile::readFile(path, bytes, error);
        QString text = QString::fromUtf8(bytes);
        bytes.clear();
        textengine::TextDocument doc;
        doc.setText(std::move(text));
        recovery::JournalFolder folder(state.path() + QStringLiteral("/engine"));
        recovery::JournalWriter writer(folder.path());
        const QString name = folder.newJournalName();
        std::vector<double> handOver, disk;
        for (int i = 0; i < kRounds; ++i) {
            doc.insert(doc.length() / 2, QStringLiteral("a"));
            QElapsedTimer t;
            t.start();
            recovery::JournalHeader header;
            header.path = path;
            header.changed = QDateTime::currentDateTime();
            writer.write(name, header, recovery::snapshotSource(doc.snapshot()));
            handOver.push_back(double(t.nsecsElapsed()) / 1e6);
            // Typing goes on while the journal is written.
            for (int k = 0; k < 100; ++k)
                doc.insert(k, QStringLiteral("b"));
            writer.waitForIdle();
            disk.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        report("text engine (TextSnapshot), window thread per journal write", handOver);
        report("text engine (TextSnapshot), hand-over until the journal is on disk", disk);
        writer.remove(name);
    }
    return 0;
}
