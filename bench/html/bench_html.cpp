// Times filling the pick list from the element database and filling the
// element dialog for the element with the most attributes.
//   QT_QPA_PLATFORM=offscreen build/bench/html/bench_html

#include "app/tform1.h"
#include "html/elementdatabase.h"
#include "html/tform2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>

// Times the main window's pick list and element dialog on a copy of the element database in a
// temporary folder. It finds the section with the most keys, times each fill with the file
// untouched and again with a newline appended before every run, and finally times a single read
// that has to parse. Each figure is the quickest of 20 runs, which leaves out first-run costs and
// interruptions.
template <class F> static double bestOf(int runs, F f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("syntaxe.snx"));
    // The form gets this folder, so the copy must be in place first; the newlines appended later
    // stay out of the original.
    QFile::copy(QStringLiteral(KALTO_DATABASE), db);
    TForm1 form(dir.path());
    form.otevri(QString());

    QString widest;
    // Starting at -1 lets even a section without keys be chosen; on a tie the first one stays.
    qsizetype most = -1;
    for (const QString &s : form.SyntaxIni()->readSections()) {
        const qsizetype n = form.SyntaxIni()->readSection(s).size();
        if (n > most) {
            most = n;
            widest = s;
        }
    }
    std::printf("database: %lld elements, %lld bytes; most keys: %s (%lld)\n",
                qlonglong(form.SyntaxIni()->readSections().size()), qlonglong(QFileInfo(db).size()),
                qPrintable(widest), qlonglong(most));

    const double fill = bestOf(20, [&] { form.HTMLtag1Click(); });
    const double dialog = bestOf(20, [&] {
        form.Form2()->otevriseznam(widest);
        form.Form2()->FormClose();
    });
    // The same after every read finds the file changed (a parse per read).
    auto touch = [&] {
        // Leaving the lambda closes the file, so the extra byte is on disk before the read that
        // follows.
        QFile f(db);
        f.open(QIODevice::Append);
        f.write("\n");
    };
    const double fillChanged = bestOf(20, [&] {
        touch();
        form.HTMLtag1Click();
    });
    const double dialogChanged = bestOf(20, [&] {
        touch();
        form.Form2()->otevriseznam(widest);
        form.Form2()->FormClose();
    });
    // A database object of its own on the same file, so the read is timed without any filling of
    // widgets.
    ElementDatabase raw(db);
    const double oneParse = bestOf(20, [&] {
        touch();
        raw.readSections();
    });
    std::printf("fill the pick list:            %.3f ms (file changed just before: %.3f ms)\n",
                fill, fillChanged);
    std::printf("fill the dialog for <%s>:   %.3f ms (file changed just before: %.3f ms)\n",
                qPrintable(widest), dialog, dialogChanged);
    std::printf("one read that parses the file: %.3f ms\n", oneParse);
    std::fflush(stdout);
    return 0;
}
