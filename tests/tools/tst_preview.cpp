/*
 * Checks preview::write and the folder helpers around it: the page goes into a folder only the
 * current user may use, below the temporary folder, and the write is refused when that folder or
 * file is not plainly ours. Each test makes its own QTemporaryDir and passes its path as the
 * shared temporary folder, so only the first test reads TEMP. The refusal tests check both the
 * returned false and the disk afterwards, since a write that followed a link would show up in a
 * victim file. The last test needs root, because it runs a shell script as a second user.
 */
#include "tools/preview.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestPreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tempFolderIsTempWhole();
    void writesIntoPrivateFolderAndOverwrites();
    void refusesFoldersNotPrivate();
    void refusesLinkAtFileName();
    void refusesWhatAnotherUserPlanted_data();
    void refusesWhatAnotherUserPlanted();
};

// An unreadable or missing file gives a marker text instead of an empty array, so a comparison
// with expected contents fails visibly and cannot mistake a missing file for an empty one.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void TestPreview::tempFolderIsTempWhole()
{
    const QByteArray saved = qgetenv("TEMP");
    // 105 characters that need not exist on disk: the value has to come back whole and unchanged.
    const QString longTemp = QStringLiteral("/tmp/") + QString(100, QLatin1Char('t'));
    qputenv("TEMP", longTemp.toUtf8());
    QCOMPARE(preview::tempFolder(), longTemp);
    qunsetenv("TEMP");
    QCOMPARE(preview::tempFolder(), QDir::tempPath());
    // A variable that is set but empty counts as unset, so the result is again QDir::tempPath().
    qputenv("TEMP", "");
    QCOMPARE(preview::tempFolder(), QDir::tempPath());
    if (!saved.isNull())
        qputenv("TEMP", saved);
}

void TestPreview::writesIntoPrivateFolderAndOverwrites()
{
    QTemporaryDir tmp;
    QString path, error;
    QVERIFY2(preview::write(tmp.path(), "<p>first, longer text</p>", path, error),
             qPrintable(error));
    QCOMPARE(path, preview::privateFolder(tmp.path()) + QStringLiteral("/kaltotmp.htm"));
    QCOMPARE(readAll(path), QByteArray("<p>first, longer text</p>"));
    struct stat st;
    // lstat does not follow links, so the mode checked next belongs to the entry at this very
    // name.
    QCOMPARE(::lstat(QFile::encodeName(preview::privateFolder(tmp.path())).constData(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0700.
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QVERIFY2(preview::write(tmp.path(), "<p>2</p>", path, error), qPrintable(error));
    // The second page has 8 bytes, the first had 25: without truncation the tail of the first
    // would still follow.
    QCOMPARE(readAll(path), QByteArray("<p>2</p>"));
    // No temporary folder at all.
    QVERIFY(!preview::write(tmp.path() + QStringLiteral("/missing"), "x", path, error));
    QVERIFY(!error.isEmpty());
}

void TestPreview::refusesFoldersNotPrivate()
{
    QTemporaryDir tmp;
    const QString folder = preview::privateFolder(tmp.path());
    QString path, error;
    // A folder of ours that others may write into.
    QVERIFY(QDir().mkdir(folder));
    // chmod is not filtered by the umask, so the folder really ends up writable for everyone.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    QVERIFY(!preview::write(tmp.path(), "x", path, error));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/kaltotmp.htm")));
    // rmdir removes only an empty folder, so this also shows that the refused write left nothing
    // in it. It frees the name for the link below.
    QVERIFY(QDir().rmdir(folder));
    // A link at the folder's name.
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), folder));
    QVERIFY(!preview::write(tmp.path(), "x", path, error));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

void TestPreview::refusesLinkAtFileName()
{
    QTemporaryDir tmp, elsewhere;
    QString path, error;
    // A first good write creates the private folder, so the later refusal can only be due to the
    // link.
    QVERIFY(preview::write(tmp.path(), "x", path, error));
    const QString victim = elsewhere.path() + QStringLiteral("/victim");
    {
        // The block closes the file, which flushes the text to disk before anything else looks at
        // it.
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(victim, path));
    QVERIFY(!preview::write(tmp.path(), "overwritten", path, error));
    QCOMPARE(readAll(victim), QByteArray("keep me"));
}

// Another user prepares the shared temporary folder before we preview.
void TestPreview::refusesWhatAnotherUserPlanted_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("link at the folder name") << QStringLiteral("ln -s \"$VICTIMDIR\" \"$FOLDER\"");
    QTest::newRow("folder with a link inside") << QStringLiteral(
        "mkdir -m 0777 \"$FOLDER\" && ln -s \"$VICTIMDIR/victim\" \"$FOLDER/kaltotmp.htm\"");
    // The mode 0755 gives others no write access, so here it is the foreign owner that has to
    // cause the refusal.
    QTest::newRow("folder with a file inside")
        << QStringLiteral("mkdir -m 0755 \"$FOLDER\" && echo foreign > \"$FOLDER/kaltotmp.htm\"");
}

void TestPreview::refusesWhatAnotherUserPlanted()
{
    if (geteuid() != 0)
        QSKIP("needs root to act as a second user");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed");
    QFETCH(QString, script);
    QTemporaryDir tmp, victimDir;
    // QTemporaryDir makes a folder for its owner only. The mode 01777 opens it the way /tmp
    // usually is: anyone may create entries, but the sticky bit stops users from removing those of
    // others.
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 01777) == 0);
    const QString victim = victimDir.path() + QStringLiteral("/victim");
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString folder = preview::privateFolder(tmp.path());
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FOLDER"), folder);
    env.insert(QStringLiteral("VICTIMDIR"), victimDir.path());
    other.setProcessEnvironment(env);
    other.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                 script});
    QVERIFY(other.waitForFinished());
    // If the script failed, nothing would be planted and the checks below would prove nothing.
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());

    QString path, error;
    QVERIFY(!preview::write(tmp.path(), "<p>mine</p>", path, error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(victim), QByteArray("keep me"));
    // Through a link at the folder's name the page would have landed here as a second entry.
    QVERIFY(QDir(victimDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries) ==
            QStringList{QStringLiteral("victim")});
    const QString planted = folder + QStringLiteral("/kaltotmp.htm");
    // isFile() follows links, so the row with a link inside has to be ruled out separately. Only
    // the row with a real foreign file reaches the comparison.
    if (QFileInfo(planted).isFile() && !QFileInfo(planted).isSymLink())
        QCOMPARE(readAll(planted), QByteArray("foreign\n"));
}

QTEST_APPLESS_MAIN(TestPreview)
#include "tst_preview.moc"
