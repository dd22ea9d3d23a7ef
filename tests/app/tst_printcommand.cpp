// Soubor > Tisk… from the main window: the print dialog, and the document in a PDF file.

#include "app/tform1.h"
#include "platform/editor.h"
#include "tests/support/files.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestPrintCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ctrlPPrintsIntoAPdfFile()
    {
        QTemporaryDir programDir, dir;
        TForm1 form(programDir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The slot runs before the state is read, while the form has no file open, so the check
        // sees what the menu shows for an empty window.
        form.Soubor1Click();
        QVERIFY(!form.menu().Tisk1->isEnabled()); // nothing to print

        writeBytes(dir.path() + "/clanek.html", "<h1>Nadpis článku</h1>\n");
        form.openFile(dir.path() + "/clanek.html");
        const QString pdf = dir.path() + "/clanek.pdf";
        ModalAnswers answers;
        // The answer is queued before the key press because the dialog is modal: keyClick comes
        // back only after the dialog has closed, so code after it could not fill the dialog in.
        // The lambda holds pdf by reference, and pdf outlives it.
        answers.then([&pdf](QWidget *w) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Tisk"));
            // The dialog's own field for the file, as a user fills it in.
            auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            QVERIFY(file && file->isVisible());
            file->setText(pdf);
            dialog->accept();
        });
        QTest::keyClick(form.currentEditor(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(answers.done());
        QVERIFY2(answers.unexpected() == 0, qPrintable(answers.texts().join(u'|')));

        QProcess text;
        // The argument "-" sends the extracted text to standard output. The test needs pdftotext
        // on the machine: if it cannot start, waitForFinished returns false and the test fails.
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("clanek.html")), qPrintable(printed));
        // One heading fits on one page, so both the page number and the total are 1.
        QVERIFY(printed.contains(QStringLiteral("Strana 1 z 1")));
        QVERIFY(printed.contains(QStringLiteral("Nadpis článku")));
    }
};

QTEST_MAIN(TestPrintCommand)
#include "tst_printcommand.moc"
