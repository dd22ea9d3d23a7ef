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

namespace {

// Waits (up to 20 s) until the window thread has run its event loop for
// 300 ms with no gap over 50 ms between two timer ticks.
bool windowThreadQuiet()
{
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 20000) {
        QElapsedTimer sinceTick, span;
        qint64 longest = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = qMax(longest, sinceTick.elapsed());
            sinceTick.restart();
        });
        ticker.start(1);
        sinceTick.start();
        span.start();
        while (span.elapsed() < 300 && longest <= 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (longest <= 50)
            return true;
    }
    return false;
}

} // namespace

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
            for (int c = 0; c < 4; ++c)
                needed << qMax(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(c),
                               header->fontMetrics().horizontalAdvance(headers.at(c)));
            // The columns take their widths once the header lays itself out.
            (void)QTest::qWaitFor([&] {
                for (int c = 1; c < 4; ++c)
                    if (header->sectionSize(c) < needed.at(c))
                        return false;
                return true;
            });
            for (int c = 0; c < 4; ++c)
                widths << header->sectionSize(c);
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
        // Time for a popup to appear if it were going to: a wait that proves
        // that something does not happen.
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

    // The program's two dialogs used in turn, each with a path typed key by
    // key into its name box and confirmed at once, while the working folder
    // holds many files: every use ends cleanly and completes names again.
    void manyUsesWithTypedPaths()
    {
        QTemporaryDir big;
        for (int i = 0; i < 20000; ++i) {
            QFile f(big.filePath(QStringLiteral("soubor%1.htm").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkdir(QStringLiteral("sub")));
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(big.path()));
        auto back = qScopeGuard([&] { QDir::setCurrent(saved); });
        const QList<QPair<QString, QString>> filters = {{QStringLiteral("Všechny soubory"), "*"}};
        FileDialog open(FileDialog::Kind::Open, filters, nullptr);
        FileDialog save(FileDialog::Kind::Save, filters, nullptr);
        ModalAnswers answers;
        for (int use = 0; use < 16; ++use) {
            FileDialog &dialog = use % 2 ? open : save;
            // Now and then in the big folder, where reading the names takes a while.
            const QString folder = use % 4 < 2 ? big.path() : other.filePath(QStringLiteral("sub"));
            const QString name = use % 2 ? QStringLiteral("soubor%1.htm").arg(use)
                                         : QStringLiteral("nový%1.htm").arg(use);
            if (use % 2 && folder != big.path()) {
                QFile f(QDir(folder).filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            const QString path = QDir(folder).filePath(name);
            answers.then([&](QWidget *w) {
                auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                edit->clear();
                // As keys come from a window system: with the dialog's work
                // (reading folders, completing) between them.
                for (const QChar c : path) {
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
                    QCoreApplication::processEvents();
                }
                // Confirmed with the completion's popup up, now and then.
                if (use % 3 == 0)
                    (void)QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 500);
                QTest::keyClick(edit, Qt::Key_Return);
            });
            QVERIFY2(dialog.execute(), qPrintable(path));
            QVERIFY(answers.done());
            QCOMPARE(dialog.fileName(), path);
            QVERIFY(!QApplication::activePopupWidget());
            QTest::qWait(50);
        }
        QCOMPARE(answers.unexpected(), 0);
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
    // The dialog's own reading of the folder has settled: the window thread
    // answers its timers in time again.
    QVERIFY(windowThreadQuiet());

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
    // Time for a stall to show if there were one: a wait that proves that
    // something does not happen.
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
