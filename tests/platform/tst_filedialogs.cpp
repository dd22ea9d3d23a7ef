// The program's file dialogs: nothing of a dialog outlives it.

#include "platform/filedialogs.h"
#include "tests/support/modal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TestFileDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
