// The recovery folder shared by running copies of the program: whose journals
// may be taken, and what becomes of them.

#include "platform/messagetexts.h"
#include "recovery/journalfolder.h"
#include "recovery/journalwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace recovery;

namespace {

// Hidden brings in the temporary files, whose names start with a dot, and System the FIFOs, so a
// count of the entries misses neither.
QStringList entries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.sort();
    return names;
}

mode_t modeOf(const QString &path)
{
    // The structure starts zeroed, so a path that does not exist gives mode 0 and fails the
    // comparison. lstat looks at a link itself, not at what it leads to.
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QByteArray journalBytes(const QString &path, const QString &text)
{
    JournalHeader h;
    h.path = path;
    h.changed = QDateTime::currentDateTime();
    return serialize(h, [text](const textengine::KindedChunkFunction &f) { f(text, nullptr); });
}

// Writes a journal the way the writer does.
QString writeJournal(JournalFolder &folder, const QString &path, const QString &text)
{
    // The name comes from the folder and so starts with its instance id, which ties the journal to
    // that folder's lock. An empty result means that the write failed.
    const QString name = folder.newJournalName();
    if (writeJournalFile(folder.path(), name, journalBytes(path, text)) != 0)
        return QString();
    return name;
}

} // namespace

// Each JournalFolder stands for one running program: it holds a lock file named after its id for
// as long as it lives. A journal counts as an orphan when the lock of its id is held by nobody, so
// when the objects are made and destroyed is part of each test.
class TestJournalFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void privateFolderAndFiles()
    {
        QTemporaryDir state;
        JournalFolder folder(state.path());
        QVERIFY2(folder.isOpen(), qPrintable(folder.errorText()));
        QCOMPARE(modeOf(folder.path()), mode_t(0700));
        const QString name = writeJournal(folder, QStringLiteral("/a"), QStringLiteral("x"));
        QVERIFY(!name.isEmpty());
        QCOMPARE(modeOf(folder.path() + u'/' + name), mode_t(0600));
        // The modes are compared exactly: a folder or file with fewer rights than its owner needs
        // fails here just as one open to others does.
        QCOMPARE(modeOf(folder.path() + u'/' + folder.instanceId() + ".lock"), mode_t(0600));
    }

    void folderThatIsNotPrivate_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("open to others") << false;
        QTest::newRow("a link to a folder") << true;
    }
    void folderThatIsNotPrivate()
    {
        QFETCH(bool, link);
        QTemporaryDir state;
        const QString recovery = state.filePath(QStringLiteral("recovery"));
        if (link) {
            // The target of the link is private itself (0700), so the link is the only ground left
            // for refusing the folder.
            QVERIFY(QDir(state.path())
                        .mkdir(QStringLiteral("elsewhere"),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::link(state.filePath(QStringLiteral("elsewhere")), recovery));
        } else {
            QVERIFY(QDir(state.path()).mkdir(QStringLiteral("recovery")));
            // chmod sets the mode outright, whereas the mode given by mkdir depends on the umask,
            // and under a strict one the folder would turn out private.
            QVERIFY(::chmod(QFile::encodeName(recovery).constData(), 0755) == 0);
        }
        JournalFolder folder(state.path());
        QVERIFY(!folder.isOpen());
        QVERIFY(folder.errorText().startsWith(recovery));
    }

    // The reason reaches the user in the program's own words.
    void aFolderThatCannotBeMadeSaysWhyInCzech()
    {
        QTemporaryDir state;
        const QString file = state.filePath(QStringLiteral("file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The state folder given here is a plain file, so no folder can be made below it.
        JournalFolder folder(file);
        QVERIFY(!folder.isOpen());
        QVERIFY2(folder.errorText().endsWith(texts::PathPartNotFolder),
                 qPrintable(folder.errorText()));
    }

    // Two copies in one process stand for two programs: flock locks are held
    // per open file, so they keep apart as two processes do.
    void runningCopiesKeepApart()
    {
        QTemporaryDir state;
        JournalFolder a(state.path()), b(state.path());
        QVERIFY(a.isOpen() && b.isOpen());
        QVERIFY(a.instanceId() != b.instanceId());
        QVERIFY(!writeJournal(a, QStringLiteral("/a.htm"), QStringLiteral("a")).isEmpty());
        QVERIFY(!writeJournal(b, QStringLiteral("/b.htm"), QStringLiteral("b")).isEmpty());
        // Both objects are still alive here. Each journal's lock is held, so neither copy may be
        // offered the other's text, nor its own.
        QVERIFY(a.takeOrphans().isEmpty());
        QVERIFY(b.takeOrphans().isEmpty());
    }

    void journalOfAKilledProgram()
    {
        QTemporaryDir state;
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        // The child makes its JournalFolder after the fork. A flock lock belongs to the open file,
        // which a fork shares; one taken earlier would stay held by the parent after the child's
        // death, and the journal would never become an orphan.
        if (child == 0) {
            JournalFolder folder(state.path());
            const bool ok =
                !writeJournal(folder, QStringLiteral("/tmp/x.htm"), QStringLiteral("neuloženo\r\n"))
                     .isEmpty();
            const char c = ok ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        // A failed check must not leave the child waiting for ever.
        auto reap = qScopeGuard([&] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(ready[0]);
            ::close(ready[1]);
        });
        char c = 0;
        // The read blocks until the child reports, so its lock and journal are in place before the
        // parent looks for orphans.
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        QCOMPARE(c, '1');

        JournalFolder us(state.path());
        QVERIFY2(us.takeOrphans().isEmpty(), "a running program's journal was taken");
        // From here the child is killed by hand, in the middle of the test, so the guard must not
        // do it again. waitpid makes sure that the child is gone, and its lock with it, before
        // orphans are looked for once more.
        reap.dismiss();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const QList<JournalFolder::Found> found = us.takeOrphans();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).result, ReadResult::Ok);
        QCOMPARE(found.at(0).journal.header.path, QStringLiteral("/tmp/x.htm"));
        QCOMPARE(found.at(0).journal.text, QStringLiteral("neuloženo\r\n"));

        // While we decide, another starting copy does not see it.
        JournalFolder other(state.path());
        // Between takeOrphans and releaseOrphans the dead program's lock is held by the copy that
        // took it, which is why a second copy finds nothing.
        QVERIFY(other.takeOrphans().isEmpty());

        // Adopting gives the journal a name with our own id. It is then guarded by our lock and
        // stays out of reach of others after releaseOrphans.
        const QString adopted = us.adopt(found.at(0).fileName);
        QVERIFY(adopted.startsWith(us.instanceId() + u'-'));
        us.releaseOrphans();
        const QStringList left = entries(us.path());
        QVERIFY2(left.size() == 3, qPrintable(left.join(u' '))); // our journal, two locks
        QVERIFY(left.contains(adopted));
        QVERIFY(other.takeOrphans().isEmpty());
        ::close(ready[0]);
        ::close(ready[1]);
    }

    void leftoversOfADeadProgram()
    {
        QTemporaryDir state;
        QString dead, deadLock, liveTemp;
        JournalFolder live(state.path());
        {
            // The block ends this folder before the search, which releases its lock. Its journals
            // stay on disk and can be taken.
            JournalFolder gone(state.path());
            dead = gone.instanceId();
            const QString good = writeJournal(gone, QStringLiteral("/g"), QStringLiteral("g"));
            const QString bad = writeJournal(gone, QStringLiteral("/d"), QStringLiteral("d"));
            QFile f(gone.path() + u'/' + bad);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwriting one byte in the middle leaves the length as it was, so the damage shows
            // only in the contents.
            QVERIFY(f.seek(f.size() / 2));
            f.write("X");
            f.close();
            QFile temp(gone.path() + "/." + gone.newJournalName() + ".abc");
            QVERIFY(temp.open(QIODevice::WriteOnly));
            const QString fifo = gone.path() + u'/' + gone.newJournalName();
            // A FIFO with a journal's name: opening one for reading normally waits for a writer,
            // so takeOrphans must not hang on it. It has to come back as damaged.
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
            liveTemp = live.path() + "/." + live.newJournalName() + ".xyz";
            QFile lt(liveTemp);
            QVERIFY(lt.open(QIODevice::WriteOnly));
        } // ended with its journals on disk, as a killed program would
        // A program killed before it had anything to recover leaves just its lock.
        QFile staleLock(live.path() + "/0123456789abcdef.lock");
        QVERIFY(staleLock.open(QIODevice::WriteOnly));
        staleLock.close();

        QList<JournalFolder::Found> found = live.takeOrphans();
        // The good journal, the spoilt one and the FIFO. The temporary file is not offered, as it
        // never became a journal.
        QCOMPARE(found.size(), 3);
        int ok = 0, damaged = 0;
        for (const JournalFolder::Found &f : found) {
            QVERIFY(f.fileName.startsWith(dead));
            f.result == ReadResult::Ok ? ++ok : ++damaged;
            if (f.result != ReadResult::Ok)
                QVERIFY(live.setAside(f.fileName).endsWith(".damaged"));
            else
                QVERIFY(live.discard(f.fileName));
        }
        QCOMPARE(ok, 1);
        QCOMPARE(damaged, 2);
        live.releaseOrphans();
        const QStringList left = entries(live.path());
        // The dead program's lock and temporary file went; ours stay.
        QVERIFY2(!left.contains(dead + ".lock"), qPrintable(left.join(u' ')));
        QVERIFY(!left.contains("0123456789abcdef.lock"));
        QCOMPARE(left.filter(QStringLiteral(".damaged")).size(), 2);
        QVERIFY(QFile::exists(liveTemp));
        // A file set aside no longer counts as a journal: it stays in the folder, but the search
        // below does not offer it again.
        QCOMPARE(left.size(), 4); // two set aside, our lock and our temporary file
        QVERIFY(live.takeOrphans().isEmpty());
    }

    // A copy that ends normally without journals leaves nothing behind.
    void cleanEnd()
    {
        QTemporaryDir state;
        QString path;
        {
            JournalFolder folder(state.path());
            // The path is kept because the folder object ends with the block; the listing must
            // come after its destructor has removed the lock.
            path = folder.path();
            const QString name = writeJournal(folder, QString(), QStringLiteral("x"));
            QVERIFY(folder.discard(name));
        }
        QCOMPARE(entries(path), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestJournalFolder)
#include "tst_journalfolder.moc"
