// The left panel's lists: a folder of many files does not hold the window, a
// hidden list waits until it is shown, and a folder that cannot be entered is
// reported without the panel moving there.

#include "settings/leftpanel.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

class TestLeftPanel : public QObject
{
    Q_OBJECT
    QString m_startDir;

    static bool touch(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    }

private Q_SLOTS:
    void initTestCase() { m_startDir = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startDir); }

    void hiddenListIsReadWhenShown()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("a.htm"))));
        QWidget panel;
        auto *list = new FileListBox(&panel);
        list->setDirectory(dir.path());
        // The folder is made current at once, as every re-read does.
        QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
        QTest::qWait(200);
        QCOMPARE(list->count(), 0);
        panel.show();
        QTRY_COMPARE(list->names(), QStringList{QStringLiteral("a.htm")});
    }

    // Listing and sorting 50,000 names, and filling the list item by item,
    // held the window thread for a third of a second and more.
    void manyFilesDoNotHoldTheWindow()
    {
        QTemporaryDir dir;
        const int files = 50000;
        for (int i = 0; i < files; ++i)
            QVERIFY(touch(dir.filePath(QStringLiteral("f%1.htm").arg(i))));
        FileListBox list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setDirectory(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), files, 20000);
        list.setCurrentIndex(list.model()->index(7, 0));
        const QString selected = list.fileName();

        QVERIFY(touch(dir.filePath(QStringLiteral("new.htm"))));
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longest = qMax(longest, sinceTick.elapsed());
            sinceTick.restart();
        });
        ticker.start(1);
        sinceTick.start();
        list.reread();
        longest = qMax(longest, sinceTick.elapsed());
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), files + 1, 20000);
        QTest::qWait(20);
        ticker.stop();
        QVERIFY2(longest < 100, qPrintable(QString::number(longest)));
        QCOMPARE(list.fileName(), selected);
    }

    void folderThatCannotBeEnteredIsReported()
    {
        QTemporaryDir base;
        const QString locked = base.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        QVERIFY(QFile::setPermissions(
            base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
        // Root enters every folder: act as an ordinary user meanwhile.
        const bool root = geteuid() == 0;
        if (root && seteuid(65534) != 0)
            QSKIP("running as root, and the identity of nobody cannot be taken");
        struct BackToRoot
        {
            bool root;
            ~BackToRoot()
            {
                if (root && seteuid(0) != 0)
                    qFatal("cannot return to root");
            }
        } back{root};

        ModalAnswers answers;
        DirectoryListBox folders;
        folders.show();
        QVERIFY(folders.setDirectory(base.path()));
        answers.thenMessage(QMessageBox::Ok);
        QVERIFY(!folders.setDirectory(locked));
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 1);
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY2(answers.texts().first().startsWith(locked + QStringLiteral("\n")),
                 qPrintable(answers.texts().first()));
        QCOMPARE(folders.directory(), QDir::cleanPath(base.path()));
        QCOMPARE(QDir::currentPath(), QDir::cleanPath(base.path()));
        QCOMPARE(folders.currentItem()->text(), QDir(base.path()).dirName());
    }
};

QTEST_MAIN(TestLeftPanel)
#include "tst_leftpanel.moc"
