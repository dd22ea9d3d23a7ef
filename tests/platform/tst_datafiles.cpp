// Where the program's own data files are found: beside it first, then in the
// data folder of an installed program.

#include "platform/datafiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDataFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void locate_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("found");
        QTest::newRow("beside the program") << true << false << "bin/syntaxe.snx";
        QTest::newRow("beside wins") << true << true << "bin/syntaxe.snx";
        QTest::newRow("installed") << false << true << "share/kalto/syntaxe.snx";
        // With neither file there, the result is still a path, so getting one back does not prove
        // that the file exists.
        QTest::newRow("nowhere: the place beside is named") << false << false << "bin/syntaxe.snx";
    }
    void locate()
    {
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QTemporaryDir prefix;
        // Both folders exist in every row, so the presence of the file decides and not that of its
        // folder.
        QVERIFY(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("share/kalto"));
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement.
        if (beside)
            QVERIFY(QFile(prefix.filePath("bin/syntaxe.snx")).open(QIODevice::WriteOnly));
        if (installed)
            QVERIFY(QFile(prefix.filePath("share/kalto/syntaxe.snx")).open(QIODevice::WriteOnly));
        QFETCH(QString, found);
        QCOMPARE(datafiles::locate(prefix.filePath("bin"), "syntaxe.snx"), prefix.filePath(found));
    }

    void aFolderIsFoundAsAFileIs()
    {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath("bin") &&
                QDir(prefix.path()).mkpath("share/kalto/sablony"));
        // Just the installed folder holds sablony, so the search must go on past bin. The slash
        // added to the program folder must not change the resulting path.
        QCOMPARE(datafiles::locate(prefix.filePath("bin") + "/", "sablony"),
                 prefix.filePath("share/kalto/sablony"));
    }
};

QTEST_APPLESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
