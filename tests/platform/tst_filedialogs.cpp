// The program's file dialogs: nothing of a dialog outlives it.

#include "platform/filedialogs.h"
#include "platform/uilanguage.h"
#include "tests/support/modal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

class TestFileDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { uilanguage::install(qApp); }
    void closedDialogLeavesItsFolderAlone();

    // The system's locale here is C: the columns must still read in Czech,
    // and each is as wide as what it shows.
    void fileColumnsInCzech()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 24), QTime(9, 5)),
                                 QFileDevice::FileModificationTime));
        file.close();
        FileDialog dialog(FileDialog::Kind::Open, {{QStringLiteral("Všechny soubory"), "*"}},
                          nullptr);
        dialog.setDirectory(dir.path());
        QHash<QString, QStringList> rows;
        QStringList headers;
        QList<int> widths, needed;
        ModalAnswers answers;
        answers.then([&](QWidget *w) {
            auto *view = w->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(view);
            const QAbstractItemModel *model = view->model();
            QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 4; ++c)
                    rows[model->index(r, 0, view->rootIndex()).data().toString()]
                        << model->index(r, c, view->rootIndex()).data().toString();
            for (int c = 0; c < 4; ++c)
                headers << model->headerData(c, Qt::Horizontal).toString();
            QHeaderView *header = view->header();
            QTest::qWait(100);
            for (int c = 0; c < 4; ++c) {
                widths << header->sectionSize(c);
                needed << qMax(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(c),
                               header->fontMetrics().horizontalAdvance(headers.at(c)));
            }
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY(!dialog.execute());
        QVERIFY(answers.done());
        QCOMPARE(rows.value(QStringLiteral("a.txt")).value(1), QStringLiteral("1 B"));
        QCOMPARE(rows.value(QStringLiteral("a.txt")).value(3), QStringLiteral("24.12.26 9:05"));
        QCOMPARE(rows.value(QStringLiteral("sub")).value(2), QStringLiteral("Složka"));
        QCOMPARE(headers, (QStringList{QStringLiteral("Název"), QStringLiteral("Velikost"),
                                       QStringLiteral("Typ"), QStringLiteral("Datum změny")}));
        for (int c = 1; c < 4; ++c)
            QVERIFY2(widths.at(c) >= needed.at(c), qPrintable(headers.at(c)));
        QVERIFY(widths.at(0) > 100);
    }

    // A path typed and confirmed before its folder was read: the completion
    // would show its popup once the folder is read, after the dialog closed.
    void nameCompletionEndsWithTheDialog()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile picture(dir.filePath(QStringLiteral("sub/logo.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.close();
        FileDialog dialog(FileDialog::Kind::Open, {{QStringLiteral("Všechny soubory"), "*"}},
                          nullptr);
        dialog.setFileName(dir.filePath(QStringLiteral("none")));
        auto popups = [&dialog] {
            int visible = 0;
            for (QCompleter *c : dialog.findChildren<QCompleter *>())
                visible += c->popup()->isVisible() ? 1 : 0;
            return visible;
        };

        ModalAnswers answers;
        answers.then([](QWidget *w) {
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            QTest::keyClicks(edit, QStringLiteral("sub/logo.png"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(dialog.execute());
        QCOMPARE(dialog.fileName(), picture.fileName());
        QTest::qWait(1000);
        QCOMPARE(popups(), 0);
        QVERIFY(!QApplication::activePopupWidget());

        // The next use, in the folder of the file chosen, completes names again.
        int shown = 0;
        answers.then([&](QWidget *w) {
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("lo"));
            QTRY_VERIFY(popups() > 0);
            shown = popups();
            QTest::keyClick(w, Qt::Key_Escape);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY(!dialog.execute());
        QVERIFY(shown > 0);
        QCOMPARE(popups(), 0);
    }
};

// A closed dialog leaves the folder of its last use alone: Qt rereads a
// watched folder on the window thread whenever a file in it changes, which
// in a folder of thousands of files held the program after every save.
void TestFileDialogs::closedDialogLeavesItsFolderAlone()
{
    QTemporaryDir dir;
    const int files = 10000;
    for (int i = 0; i < files; ++i) {
        QFile f(dir.filePath(QStringLiteral("f%1.htm").arg(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    FileDialog dialog(FileDialog::Kind::Open, {{QStringLiteral("Všechny soubory"), "*"}}, nullptr);
    dialog.setDirectory(dir.path());
    int listed = 0, expected = files;
    ModalAnswers answers;
    auto countRows = [&](QWidget *w) {
        auto *view = w->findChild<QTreeView *>(QStringLiteral("treeView"));
        (void)QTest::qWaitFor(
            [&] { return view->model()->rowCount(view->rootIndex()) == expected; }, 30000);
        listed = view->model()->rowCount(view->rootIndex());
        QTest::keyClick(w, Qt::Key_Escape);
    };
    answers.then(countRows);
    QVERIFY(!dialog.execute());
    QCOMPARE(listed, files);
    QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // Let the dialog's own reading of the folder settle.
    QTest::qWait(1500);

    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        longest = qMax(longest, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticker.start(1);
    sinceTick.start();
    {
        QFile f(dir.filePath(QStringLiteral("new.htm")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QTest::qWait(1500);
    ticker.stop();
    QVERIFY2(longest < 100, qPrintable(QString::number(longest)));

    // The next use shows the folder as it is now.
    expected = files + 1;
    answers.then(countRows);
    QVERIFY(!dialog.execute());
    QCOMPARE(listed, files + 1);
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
