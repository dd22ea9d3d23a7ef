// Whether a document's file was changed by another program: every way a file
// is changed, replaced, removed or given back its bytes.

#include "recovery/backgroundsave.h"
#include "recovery/fileidentity.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace recovery;

namespace {

// As editors and version control do: a new file renamed over the old one.
void replaceByRename(const QString &path, const QByteArray &bytes)
{
    writeBytes(path + QStringLiteral(".new"), bytes);
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
}

enum class Action {
    None,
    Append,
    SameSizeInPlace,
    RenamedOver,
    RenamedOverSameBytes,
    ChangedThenRestored,
    Removed,
    FolderRemoved,
    ModeChanged,
    // Special files put at the name: they must be told apart without
    // blocking in open() or reading for ever.
    ReplacedByPipe,
    LinkedToEndlessDevice
};

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(recovery::DiskState)
Q_DECLARE_METATYPE(recovery::FileIdentity)

class TestFileIdentity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void check_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<DiskState>("expected");
        QTest::newRow("untouched") << Action::None << DiskState::Unchanged;
        QTest::newRow("appended") << Action::Append << DiskState::Changed;
        QTest::newRow("same size, in place") << Action::SameSizeInPlace << DiskState::Changed;
        QTest::newRow("replaced by rename") << Action::RenamedOver << DiskState::Changed;
        QTest::newRow("renamed over with the same bytes")
            << Action::RenamedOverSameBytes << DiskState::Unchanged;
        QTest::newRow("changed, then restored to the same bytes")
            << Action::ChangedThenRestored << DiskState::Unchanged;
        QTest::newRow("deleted") << Action::Removed << DiskState::Missing;
        QTest::newRow("folder deleted") << Action::FolderRemoved << DiskState::Missing;
        QTest::newRow("only its mode changed") << Action::ModeChanged << DiskState::Unchanged;
        QTest::newRow("replaced by a named pipe") << Action::ReplacedByPipe << DiskState::Changed;
        QTest::newRow("replaced by a link to /dev/zero")
            << Action::LinkedToEndlessDevice << DiskState::Changed;
    }
    void check()
    {
        QFETCH(Action, action);
        QFETCH(DiskState, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString path = dir.filePath(QStringLiteral("sub/index.htm"));
        const QByteArray bytes = "<p>ahoj</p>\n";
        writeBytes(path, bytes);

        FileWatch watch;
        watch.record(statFile(path), bytes);
        switch (action) {
        case Action::None:
            break;
        case Action::Append:
            writeBytes(path, bytes + "x");
            break;
        case Action::SameSizeInPlace:
            writeBytes(path, "<p>AHOJ</p>\n");
            break;
        case Action::RenamedOver:
            replaceByRename(path, "<p>jiný</p>\n");
            break;
        case Action::RenamedOverSameBytes:
            replaceByRename(path, bytes);
            break;
        case Action::ChangedThenRestored:
            writeBytes(path, "<p>mezitím</p>\n");
            QCOMPARE(watch.check(path), DiskState::Changed);
            writeBytes(path, bytes);
            break;
        case Action::Removed:
            QVERIFY(QFile::remove(path));
            break;
        case Action::FolderRemoved:
            QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
            break;
        case Action::ModeChanged:
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
            break;
        case Action::ReplacedByPipe:
            QVERIFY(QFile::remove(path));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            break;
        case Action::LinkedToEndlessDevice:
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
            break;
        }
        // A look that blocks or never ends fails the test instead of hanging it.
        ::alarm(20);
        QCOMPARE(watch.check(path), expected);
        // A second look gives the same answer.
        QCOMPARE(watch.check(path), expected);
        ::alarm(0);
    }

    // The times and the inode match the record, yet the bytes are others: a
    // write within the timestamp step of our own look. Only the hash tells.
    void sameIdentityOtherBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "new bytes");
        FileWatch watch;
        // Looked at the moment the file was written.
        FileIdentity fresh = statFile(path);
        fresh.observedNs = qMax(fresh.mtimeNs, fresh.ctimeNs);
        watch.record(fresh, "old bytes");
        QCOMPARE(watch.check(path), DiskState::Changed);

        // Looked at long after the file's times were set, the identity alone decides.
        FileIdentity settled = statFile(path);
        settled.observedNs += 10'000'000'000;
        watch.record(settled, "old bytes");
        QCOMPARE(watch.check(path), DiskState::Unchanged);
    }

    // On a local file system the times move in the kernel's ticks: a look
    // a few milliseconds after a write already tells any later change.
    void localFileSettlesWithinTicks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "a");
        QElapsedTimer t;
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(isSettled(statFile(path)), 1000);
        qInfo("settled %lld ms after the write", t.elapsed());
        // What is not known to come from such a system waits the longest step.
        QCOMPARE(FileIdentity().stepNs, kCoarsestTimestampStepNs);
    }

    // A later look takes the record's place only when it is settled and
    // shows the file the record knows.
    void confirm_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the same file, settled") << 0 << true;
        QTest::newRow("not settled") << 1 << false;
        QTest::newRow("other bytes") << 2 << false;
        QTest::newRow("another identity") << 3 << false;
    }
    void confirm()
    {
        QFETCH(int, change);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "bytes");
        FileIdentity fresh = statFile(path);
        fresh.observedNs = qMax(fresh.mtimeNs, fresh.ctimeNs);
        FileWatch watch;
        watch.record(fresh, "bytes");
        FileIdentity later = statFile(path);
        later.observedNs = fresh.observedNs + 10'000'000'000;
        later.hash = contentHash("bytes");
        if (change == 1)
            later.observedNs = fresh.observedNs;
        else if (change == 2)
            later.hash = contentHash("other");
        else if (change == 3)
            later.inode += 1;
        watch.confirm(later);
        QCOMPARE(watch.recorded().observedNs == later.observedNs && isSettled(watch.recorded()),
                 taken);
    }

    // A save on its own thread: the file written, and once its times are
    // settled, a look that found it as written.
    void backgroundSaveSettles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        textengine::TextDocument text;
        text.setText(QStringLiteral("<p>\r\nžluť"));
        BackgroundSave save(path, text.snapshot(), textfile::Format{});
        QSignalSpy finished(&save, &BackgroundSave::finished);
        QSignalSpy settled(&save, &BackgroundSave::settled);
        save.start();
        QVERIFY(finished.wait(10000));
        QVERIFY(save.result().ok);
        const QByteArray bytes = readBytes(path);
        QCOMPARE(bytes, QByteArray("<p>\n\xC5\xBElu\xC5\xA5"));
        QCOMPARE(save.result().file.hash, contentHash(bytes));
        QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 1, 10000);
        const FileIdentity file = settled.at(0).at(0).value<FileIdentity>();
        QVERIFY(sameStat(file, statFile(path)));
        QVERIFY(isSettled(file));
        QCOMPARE(file.hash, contentHash(bytes));

        // A folder that is not there: the failure, and no look.
        BackgroundSave failing(dir.filePath(QStringLiteral("none/page.html")), text.snapshot(),
                               textfile::Format{});
        QSignalSpy failed(&failing, &BackgroundSave::finished);
        failing.start();
        QVERIFY(failed.wait(10000));
        QVERIFY(!failing.result().ok);
        QVERIFY(!failing.result().errorText.isEmpty());
    }

    // Bytes handed over in pieces of any size hash as the whole; one changed
    // byte anywhere, or one byte more, gives another hash.
    void hashInPiecesAndItsChanges()
    {
        QByteArray bytes;
        for (int i = 0; i < 1000; ++i)
            bytes += char(i * 7 + i / 13);
        const QByteArray whole = contentHash(bytes);
        for (int piece : {1, 3, 31, 32, 33, 100, 999}) {
            ContentHasher hasher;
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                hasher.add(
                    QByteArrayView(bytes).sliced(at, qMin<qsizetype>(piece, bytes.size() - at)));
            QCOMPARE(hasher.result(), whole);
        }
        const QByteArray longer = bytes + QByteArray(1, '\0');
        QSet<QByteArray> seen{whole, contentHash(longer), contentHash(bytes.left(999))};
        for (int i = 0; i < bytes.size(); i += 37) {
            QByteArray changed = bytes;
            changed[i] = char(changed[i] ^ 1);
            seen.insert(contentHash(changed));
        }
        QCOMPARE(seen.size(), 3 + (bytes.size() + 36) / 37);
    }

    void hashOfFileIsHashOfBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big"));
        QByteArray bytes(3 << 20, 'x');
        bytes[12345] = 'y';
        writeBytes(path, bytes);
        QByteArray hash;
        QVERIFY(hashFile(path, hash));
        QCOMPARE(hash, contentHash(bytes));
        QVERIFY(!hashFile(dir.filePath(QStringLiteral("none")), hash));
    }
};

QTEST_GUILESS_MAIN(TestFileIdentity)
#include "tst_fileidentity.moc"
