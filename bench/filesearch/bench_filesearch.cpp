// Searching a site folder of 10,000 files (500 MB) against grep -r with the
// same pattern in the same run, the findings going into a results panel as in
// the program, and how long the window thread waits at most while the search
// runs (no turn of its event loop for that long).
//
//   QT_QPA_PLATFORM=offscreen bench_filesearch [folder]
//   (default folder: /tmp/kalto-bench-site, made when missing)

#include "bench/support/benchtexts.h"
#include "filesearch/filesearchtool.h"
#include "platform/menushortcuts.h"
#include "platform/resultspanel.h"
#include "settings/programsettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

// The window's part, without a window: the panel is shown on its own.
class Host : public FileSearchHost
{
public:
    QString defaultSearchFolder() const override { return QString(); }
    QString selectedSearchText() const override { return QString(); }
    QHash<QString, textengine::TextSnapshot> openDocumentTexts() const override { return {}; }
    void showResultsPanel(ResultsPanel *panel) override
    {
        panel->resize(1000, 300);
        panel->show();
    }
    bool openAtMatch(const QString &, int, int, int) override { return false; }
};

constexpr int fileCount = 10000;
constexpr int folders = 50;

QString filePath(const QString &root, int i)
{
    return QStringLiteral("%1/d%2/page%3.html").arg(root).arg(i % folders).arg(i);
}

void makeSite(const QString &root)
{
    if (QFile::exists(filePath(root, fileCount - 1)))
        return;
    std::printf("making %d files in %s ...\n", fileCount, qPrintable(root));
    for (int d = 0; d < folders; ++d)
        QDir().mkpath(QStringLiteral("%1/d%2").arg(root).arg(d));
    // About 50 KB each; every file holds "vyhledávání" once, on a line of its own choosing.
    for (int i = 0; i < fileCount; ++i) {
        QFile f(filePath(root, i));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(f.fileName()));
        f.write(benchtexts::searchPage(850, 1 + i % 849).toUtf8());
    }
}

double grepSeconds(const QString &root, const QString &pattern, bool ignoreCase, qint64 &lines)
{
    QProcess grep;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    grep.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-r")};
    if (ignoreCase)
        args << QStringLiteral("-i");
    args << pattern << root;
    QElapsedTimer t;
    t.start();
    grep.start(QStringLiteral("grep"), args);
    // Its output read as it comes (to /dev/null grep would stop at the first match).
    lines = 0;
    while (grep.state() != QProcess::NotRunning || grep.bytesAvailable() > 0) {
        grep.waitForReadyRead(100);
        lines += grep.readAll().count('\n');
    }
    return t.elapsed() / 1000.0;
}

double ourSeconds(FileSearchTool &tool, const QString &root, const QString &pattern, bool matchCase,
                  qint64 &matches, int &longestWaitMs)
{
    filesearch::Query q;
    q.folder = root;
    q.mask = QStringLiteral("*.*");
    q.pattern = pattern;
    q.options.matchCase = matchCase;
    QEventLoop loop;
    QObject::connect(tool.search(), &filesearch::FileSearch::finished, &loop, &QEventLoop::quit);
    // The window thread's longest wait between two turns of its event loop.
    QElapsedTimer tick;
    longestWaitMs = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { longestWaitMs = qMax(longestWaitMs, int(tick.restart())); });
    QElapsedTimer t;
    t.start();
    tick.start();
    beat.start();
    tool.run(q);
    loop.exec();
    const double s = t.elapsed() / 1000.0;
    QObject::disconnect(tool.search(), &filesearch::FileSearch::finished, &loop, nullptr);
    matches = tool.search()->counts().matches;
    if (tool.panel()->rowCount() != tool.search()->counts().kept)
        std::printf("rows %d != kept %lld\n", tool.panel()->rowCount(),
                    tool.search()->counts().kept);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QMenu menu;
    MenuShortcuts shortcuts(&window);
    Host host;
    ProgramSettings settings;
    FileSearchTool tool(&window, host, settings, &shortcuts, &menu, nullptr);
    const QString root =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kalto-bench-site");
    makeSite(root);
    for (const bool matchCase : {true, false}) {
        for (const QString &pattern : {QString::fromUtf8("vyhledávání"), QStringLiteral("odkaz")}) {
            qint64 g = 0, ours = 0;
            int wait = 0;
            // A first pass of each reads the files into the page cache.
            grepSeconds(root, pattern, !matchCase, g);
            ourSeconds(tool, root, pattern, matchCase, ours, wait);
            double bestGrep = 1e9, bestOurs = 1e9;
            for (int run = 0; run < 3; ++run) {
                bestGrep = qMin(bestGrep, grepSeconds(root, pattern, !matchCase, g));
                bestOurs = qMin(bestOurs, ourSeconds(tool, root, pattern, matchCase, ours, wait));
            }
            std::printf("%-12s %-16s grep -r%s: %.3f s (%lld lines)   file search: %.3f s (%lld "
                        "matches, window waited at most %d ms)   ratio %.2f\n",
                        qPrintable(pattern), matchCase ? "match case" : "any case",
                        matchCase ? "  " : " -i", bestGrep, g, bestOurs, ours, wait,
                        bestOurs / bestGrep);
        }
    }
    return 0;
}
