// Closing the main window over a big settings file, against one write of it.
//
//   bench_settings [megabytes]   (default 96)
// The file holds the program's own sections and, before them, a section of
// other keys that fills it to the size asked for. The close runs with four
// documents open, the left panel's state kept and reopening switched on: the
// whole close sequence and the close handler. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise; the state folder goes to a temporary
// folder.

#include "app/tform1.h"
#include "settings/settingsini.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

static double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 96;

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kalto.ini"));
    QByteArray body = "[bench]\n";
    const QByteArray line = "key%1=C:\\Users\\someone\\Documents\\web\\site\\page.html\n";
    for (qint64 i = 0; body.size() < megabytes * 1000000; ++i)
        body += QByteArray(line).replace("%1", QByteArray::number(i));
    body += "\n[main]\npanel=1\nautoopen=1\nshpanel=0\npanelsize=169\nfilter=0\n";
    auto writeIni = [&] {
        QFile f(ini);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(body) == body.size();
    };
    QStringList docs;
    for (int i = 0; i < 4; ++i) {
        docs << dir.filePath(QStringLiteral("doc%1.html").arg(i));
        QFile f(docs.last());
        if (!f.open(QIODevice::WriteOnly) || f.write("<p>x</p>\n") < 0)
            return 1;
    }
    if (!writeIni())
        return 1;

    // One write: the smallest change the program makes.
    QElapsedTimer t;
    double oneWrite = 1e9;
    for (int round = 0; round < 3; ++round) {
        SettingsIni store(ini);
        t.start();
        if (!store.writeInteger(QStringLiteral("main"), QStringLiteral("filter"), round))
            return 1;
        oneWrite = qMin(oneWrite, seconds(t));
    }

    double close = 1e9;
    for (int round = 0; round < 3; ++round) {
        if (!writeIni())
            return 1;
        TForm1 form(dir.path());
        for (const QString &doc : docs)
            form.otevri(doc);
        t.start();
        form.close();
        close = qMin(close, seconds(t));
    }
    std::printf("settings file %.1f MB: one write %.3f s, closing the main window %.3f s "
                "(%.2f writes)\n",
                double(body.size()) / 1e6, oneWrite, close, close / oneWrite);
    return 0;
}
