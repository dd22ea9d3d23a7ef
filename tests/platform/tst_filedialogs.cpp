// The program's file dialogs: nothing of a dialog outlives it.

#include "platform/filedialogs.h"
#include "platform/uilanguage.h"
#include "tests/support/modal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

class TestFileDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { uilanguage::install(qApp); }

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
        dialog.show();
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        const QAbstractItemModel *model = view->model();
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
        QHash<QString, QStringList> rows;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                rows[model->index(r, 0, view->rootIndex()).data().toString()]
                    << model->index(r, c, view->rootIndex()).data().toString();
        QCOMPARE(rows.value(QStringLiteral("a.txt")).at(1), QStringLiteral("1 B"));
        QCOMPARE(rows.value(QStringLiteral("a.txt")).at(3), QStringLiteral("24.12.26 9:05"));
        QCOMPARE(rows.value(QStringLiteral("sub")).at(2), QStringLiteral("Složka"));
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{QStringLiteral("Název"), QStringLiteral("Velikost"),
                                       QStringLiteral("Typ"), QStringLiteral("Datum změny")}));
        QHeaderView *header = view->header();
        for (int c = 1; c < 4; ++c) {
            const int needed = qMax(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(c),
                                    header->fontMetrics().horizontalAdvance(headers.at(c)));
            QTRY_VERIFY2(header->sectionSize(c) >= needed, qPrintable(headers.at(c)));
        }
        QVERIFY(header->sectionSize(0) > 100);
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

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
