// The colour picker opened from the element dialog's "..." buttons writes the
// picked colour into the dialog's own field, above the modal dialog.

#include "aids/colorchoice.h"
#include "aids/colorpicker.h"
#include "app/tform1.h"
#include "html/tform2.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Works with the real element dialog, where the tests of the picker alone look at its signal. Each
// row writes a small syntaxe.snx, builds its own form on that directory, and drives the picker
// from an answer that runs inside the dialog's exec().
class TestColorField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pickedColourFillsTheDialogField_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("swatch");
        QTest::addColumn<QString>("colour");
        // The button number also selects the kind of field: 0 is the combo box made for color, 1
        // the edit box made for face.
        QTest::newRow("combo box") << 0 << 109 << "#990000";
        QTest::newRow("edit box, whole text replaced") << 1 << 216 << "#FFFFFF";
    }
    void pickedColourFillsTheDialogField()
    {
        QFETCH(int, button);
        QFETCH(int, swatch);
        QFETCH(QString, colour);
        QTemporaryDir dir;
        QFile db(dir.filePath(QStringLiteral("syntaxe.snx")));
        QVERIFY(db.open(QIODevice::WriteOnly));
        // The text after EC is what the edit box starts with, so face begins as "Courier" and the
        // pick must replace all of it. The file is closed before the form is built, so it is
        // complete whenever it is read.
        db.write(
            "[font]\ndescription=P\xc3\xadsmo\nendtag=1\ncolor=CC\nsize=C01|2|3\nface=ECCourier\n");
        db.close();
        TForm1 form(dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.otevri(QString());
        form.TabControl1Change();

        TForm2 *dialog = form.Form2();
        dialog->otevriseznam(QStringLiteral("font"));
        // Taken after otevriseznam(), which fills the dialog for the font element; the pointer is
        // kept to compare with the focus at the end.
        QWidget *field = button == 0 ? static_cast<QWidget *>(dialog->ParamCombos.at(0))
                                     : dialog->ParamEdits.at(0);
        QString fieldText;
        QWidget *focused = nullptr;
        ModalAnswers answers;
        answers.then([&](QWidget *w) {
            // Whatever a check says, the dialog must end so the test ends.
            struct Reject
            {
                QDialog *d;
                // A failed QVERIFY or QCOMPARE returns from the lambda at once. The destructor
                // runs on that way out as well, so exec() gets its reject() in either case.
                ~Reject() { d->reject(); }
            } reject{dialog};
            QCOMPARE(w, dialog);
            QVERIFY(!form.isEnabled());
            dialog->WizardButtons.at(button)->click();
            QVERIFY(QTest::qWaitForWindowExposed(form.colorChoice()->window()));
            ColorSwatch *s = nullptr;
            for (ColorSwatch *c : form.colorChoice()->window()->findChildren<ColorSwatch *>())
                if (c->index() == swatch)
                    s = c;
            QVERIFY(s);
            const QPoint at = s->mapTo(s->window(), QPoint(6, 6));
            // The pointer moves onto the swatch before the click, as a user's would.
            QTest::mouseMove(s->window()->windowHandle(), at);
            QTest::mouseClick(s->window()->windowHandle(), Qt::LeftButton, {}, at);
            QTRY_VERIFY(!form.colorChoice()->window()->isVisible());
            // Read here, before the guard rejects the dialog at the end of the lambda.
            fieldText = button == 0 ? dialog->ParamCombos.at(0)->currentText()
                                    : dialog->ParamEdits.at(0)->text();
            // The dialog's own focus widget, which is known even while another window is active;
            // after a pick it must be the field that was filled.
            focused = dialog->focusWidget();
        });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QVERIFY(answers.done());
        QCOMPARE(fieldText, colour);
        QCOMPARE(focused, field);
        QVERIFY(form.isEnabled());
    }

    // Esc, or a click into another window of the program, closes the picker
    // and leaves the field as it was.
    void pickerOverTheDialogCloses_data()
    {
        // Both rows close the picker without a click on a swatch: one by a key, one by taking the
        // activation away.
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("Esc") << true;
        QTest::newRow("the element dialog activated") << false;
    }
    void pickerOverTheDialogCloses()
    {
        QFETCH(bool, byEsc);
        QTemporaryDir dir;
        QFile db(dir.filePath(QStringLiteral("syntaxe.snx")));
        QVERIFY(db.open(QIODevice::WriteOnly));
        // A single parameter, so button 0 and edit box 0 belong together here, and the box starts
        // as "red".
        db.write("[font]\ncolor=ECred\n");
        db.close();
        TForm1 form(dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.otevri(QString());
        form.TabControl1Change();
        TForm2 *dialog = form.Form2();
        dialog->otevriseznam(QStringLiteral("font"));
        bool closed = false;
        QString fieldText;
        ModalAnswers answers;
        answers.then([&](QWidget *) {
            struct Reject
            {
                QDialog *d;
                ~Reject() { d->reject(); }
            } reject{dialog};
            dialog->WizardButtons.at(0)->click();
            // Waits for activation, not just exposure: the second row closes the picker by
            // deactivating it, which needs it to be active before.
            QVERIFY(QTest::qWaitForWindowActive(form.colorChoice()->window()));
            if (byEsc)
                QTest::keyClick(form.colorChoice()->window(), Qt::Key_Escape);
            else
                dialog->activateWindow();
            QTRY_VERIFY(!form.colorChoice()->window()->isVisible());
            // Reached after the picker has really gone, because QTRY_VERIFY leaves the lambda when
            // it times out.
            closed = true;
            fieldText = dialog->ParamEdits.at(0)->text();
        });
        dialog->exec();
        QVERIFY(answers.done());
        QVERIFY(closed);
        // Still the starting text from the file: closing the picker wrote nothing into the field.
        QCOMPARE(fieldText, QStringLiteral("red"));
    }
};

QTEST_MAIN(TestColorField)
#include "tst_colorfield.moc"
