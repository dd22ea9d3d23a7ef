// The journal writer's thread: order of jobs, replaced and dropped writes,
// failures, and a journal that stays whole when the program is killed while
// writing it.

#include "recovery/journalfolder.h"
#include "recovery/journalwriter.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace recovery;

namespace {

JournalHeader header(const QString &path)
{
    JournalHeader h;
    h.path = path;
    h.changed = QDateTime::currentDateTime();
    return h;
}

TextSource text(const QString &t)
{
    return [t](const textengine::KindedChunkFunction &f) { f(t, nullptr); };
}

// A text that is handed over only once the test lets it.
// Its first reading waits until gate is released (a write reads its text twice).
TextSource heldText(QSemaphore &gate, const QString &t)
{
    auto waited = std::make_shared<bool>(false);
    return [&gate, t, waited](const textengine::KindedChunkFunction &f) {
        if (!*waited) {
            gate.acquire();
            *waited = true;
        }
        f(t, nullptr);
    };
}

QString journalText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    Journal j;
    return parse(f.readAll(), j) == ReadResult::Ok ? j.text : QStringLiteral("<damaged>");
}

} // namespace

class TestJournalWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesReplacesAndRemoves()
    {
        QTemporaryDir dir;
        JournalWriter writer(dir.path());
        QSignalSpy written(&writer, &JournalWriter::written);
        writer.write(QStringLiteral("a.journal"), header(QStringLiteral("/a")), text("one"));
        writer.waitForIdle();
        QCOMPARE(journalText(dir.filePath("a.journal")), QStringLiteral("one"));
        writer.write(QStringLiteral("a.journal"), header(QStringLiteral("/a")), text("two"));
        writer.waitForIdle();
        QCOMPARE(journalText(dir.filePath("a.journal")), QStringLiteral("two"));
        writer.remove(QStringLiteral("a.journal"));
        writer.waitForIdle();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(written.size(), 2);
    }

    // While one write runs, later writes of a file wait and only the newest is
    // done; a removal drops the writes of its file still waiting.
    void waitingWritesAreReplacedOrDropped()
    {
        QTemporaryDir dir;
        QSemaphore gate;
        JournalWriter writer(dir.path());
        QSignalSpy written(&writer, &JournalWriter::written);
        writer.write(QStringLiteral("busy.journal"), header(QString()), heldText(gate, "busy"));
        writer.write(QStringLiteral("a.journal"), header(QString()), text("a1"));
        writer.write(QStringLiteral("b.journal"), header(QString()), text("b1"));
        writer.write(QStringLiteral("a.journal"), header(QString()), text("a2"));
        writer.remove(QStringLiteral("b.journal"));
        writer.write(QStringLiteral("a.journal"), header(QString()), text("a3"));
        gate.release();
        writer.waitForIdle();
        QCOMPARE(journalText(dir.filePath("a.journal")), QStringLiteral("a3"));
        QVERIFY(!QFile::exists(dir.filePath("b.journal")));
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(1).at(0).toString(), QStringLiteral("a.journal"));
    }

    // A full disk: the failure is told, the previous journal stays whole and no
    // temporary file is left.
    void fullDiskKeepsThePreviousJournal()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir dir;
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        QVERIFY(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") == 0);
        auto unmount = qScopeGuard([&] { ::umount(mountPoint.constData()); });
        {
            JournalWriter writer(dir.path());
            QSignalSpy failed(&writer, &JournalWriter::failed);
            writer.write(QStringLiteral("a.journal"), header(QString()), text("small"));
            writer.waitForIdle();
            writer.write(QStringLiteral("a.journal"), header(QString()),
                         text(QString(2 << 20, QLatin1Char('x'))));
            writer.waitForIdle();
            QTRY_COMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), dir.filePath("a.journal"));
            QCOMPARE(journalText(dir.filePath("a.journal")), QStringLiteral("small"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"a.journal"});
        }
    }

    // Killed at random moments while it rewrites a journal of a few MB again
    // and again, a program leaves a journal that is one of the versions it
    // wrote, never a damaged one.
    void killedWhileWriting()
    {
        QTemporaryDir state;
        QString path;
        for (int run = 0; run < 12; ++run) {
            int ready[2];
            QVERIFY(::pipe(ready) == 0);
            const pid_t child = ::fork();
            if (child == 0) {
                JournalFolder folder(state.path());
                const QString name = QStringLiteral("0000000000000000-1.journal");
                for (int version = 0;; ++version) {
                    const QString t = QString::number(version) + QString(3 << 20, QLatin1Char('v'));
                    writeJournalFile(folder.path(), name, serialize(header(QString()), text(t)));
                    if (version == 0) {
                        const char c = '1';
                        [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
                    }
                }
            }
            {
                auto reap = qScopeGuard([&] {
                    ::kill(child, SIGKILL);
                    ::waitpid(child, nullptr, 0);
                    ::close(ready[0]);
                    ::close(ready[1]);
                });
                char c = 0;
                QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
                QTest::qSleep(QRandomGenerator::global()->bounded(5, 120));
            }
            path = state.filePath(QStringLiteral("recovery/0000000000000000-1.journal"));
            const QString t = journalText(path);
            QVERIFY2(t.endsWith(QString(3 << 20, QLatin1Char('v'))), qPrintable(t.left(40)));
        }
    }
};

QTEST_GUILESS_MAIN(TestJournalWriter)
#include "tst_journalwriter.moc"
