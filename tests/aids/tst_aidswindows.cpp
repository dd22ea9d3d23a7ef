// The editing aids in real windows: the colour picker, the quick inserts and
// the date and time dialog, driven through the main window's keys and clicks.

#include "aids/colorchoice.h"
#include "aids/colorpicker.h"
#include "aids/colortext.h"
#include "aids/tform4.h"
#include "app/tform1.h"
#include "platform/editor.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Pointer moves and clicks go through the picker's own window, as the window
// system would send them.
void pointAt(ColorSwatch *s)
{
    // (6, 6) is the middle of a 13 by 13 swatch, mapped to the window's coordinates because the
    // event goes to the window handle. That handle is null until the window has been created, so
    // the picker must be shown first.
    QTest::mouseMove(s->window()->windowHandle(), s->mapTo(s->window(), QPoint(6, 6)));
}

void clickOn(ColorSwatch *s)
{
    QTest::mouseClick(s->window()->windowHandle(), Qt::LeftButton, {},
                      s->mapTo(s->window(), QPoint(6, 6)));
}

// Finds a swatch by its own index, so the order of the child widgets does not matter. The result
// is null when no swatch has the number n; pointAt() and clickOn() need a real one.
ColorSwatch *swatch(TForm1 &form, int n)
{
    for (ColorSwatch *s : form.colorChoice()->window()->findChildren<ColorSwatch *>())
        if (s->index() == n)
            return s;
    return nullptr;
}

// A Monday afternoon with a one-digit day, month, minute and second, so padded and unpadded forms
// differ, as do the 12-hour and 24-hour clocks.
const QDateTime fixedMoment(QDate(2004, 1, 5), QTime(14, 5, 7));
// The user's locale in the tests of the dialog itself.
const QLocale czech(QLocale::Czech, QLocale::Czechia);

} // namespace

// Qt Test calls init() and cleanup() around every data row, so a row starts with a new main window
// and an empty directory, and dialog state such as the last date format does not carry over from
// another test.
class TestAidsWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pickerInsertsHoveredColour_data();
    void pickerInsertsHoveredColour();
    void pickerClosesOnDeactivationWithoutInserting();
    void pickerWorksAboveAModalDialog();
    void quickInserts_data();
    void quickInserts();
    void dateDialog_data();
    void dateDialog();
    void dateDialogKeepsFormatButStartsWithDefaultSample();
    void dateSampleShowsMarkupAsText();
    void dateNamesFollowTheSystemLocale();

private:
    // A document holding text with [start, start + length) selected.
    Editor *document(const QString &text, int start, int length);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TForm1> m_form;
};

// Runs once, before the first form is built. setDefault() does not change QLocale::system(), which
// dateNamesFollowTheSystemLocale() relies on to tell the two locales apart.
void TestAidsWindows::initTestCase()
{
    // The interface is Czech whatever the system's locale.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
}

void TestAidsWindows::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_form = std::make_unique<TForm1>(m_dir->path());
    m_form->show();
    // The tests send shortcuts and watch activation, which need an active window. If this check
    // fails, Qt Test does not run the test function for that row.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestAidsWindows::cleanup()
{
    // The form was built on the directory's path, so it goes before the directory is deleted.
    m_form.reset();
    m_dir.reset();
}

// Opens a new document through the form and fills it directly, not by typing. The editor returned
// belongs to the form and is gone after cleanup().
Editor *TestAidsWindows::document(const QString &text, int start, int length)
{
    m_form->otevri(QString());
    Editor *e = m_form->currentEditor();
    e->load(text, textfile::Format());
    // Cleared after the text is in place, so that a later modified() tells of the tested action
    // alone.
    e->setModified(false);
    e->setSelStart(start);
    e->setSelLength(length);
    e->setFocus();
    return e;
}

void TestAidsWindows::pickerInsertsHoveredColour_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("blackText");
    // The colours fit n - 1 written as three base-6 digits, each times hex 33: for 37, 36 = 1*36 +
    // 0*6 + 0 gives 33, 00, 00; for 108, 107 = 2*36 + 5*6 + 5 gives 66, FF, FF. The selection
    // starts at offset 1, so a length of 2 replaces "bc" in "abcd".
    QTest::newRow("37 at the caret") << 37 << 0 << "a#330000bcd" << false;
    QTest::newRow("216 over a selection") << 216 << 2 << "a#FFFFFFd" << true;
    QTest::newRow("108 over a selection") << 108 << 1 << "a#66FFFFcd" << true;
}

void TestAidsWindows::pickerInsertsHoveredColour()
{
    QFETCH(int, n);
    QFETCH(int, selLength);
    QFETCH(QString, expected);
    QFETCH(bool, blackText);
    Editor *e = document(QStringLiteral("abcd"), 1, selLength);

    // The picker is not modal, so keyClick() returns with it open and the test goes on in a
    // straight line, without ModalAnswers.
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ColorWindow *picker = m_form->colorChoice()->window();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->windowTitle(), QStringLiteral("Vložit barvu"));
    QCOMPARE(picker->findChildren<ColorSwatch *>().size(), 216);
    QVERIFY(QTest::qWaitForWindowExposed(picker));

    ColorSwatch *s = swatch(*m_form, n);
    QVERIFY(s);
    QCOMPARE(s->geometry(), QRect(colortext::swatchPosition(n), QSize(13, 13)));
    pointAt(s);
    // The seven characters after the leading "a" are the colour itself, such as "#330000"; the
    // preview must show the same text that the click inserts.
    const QString text = expected.mid(1, 7);
    QCOMPARE(m_form->colorChoice()->preview()->text(), text);
    const colortext::Rgb rgb = colortext::swatchColor(n);
    QCOMPARE(m_form->colorChoice()->preview()->palette().color(QPalette::Window),
             QColor(rgb.red, rgb.green, rgb.blue));
    QCOMPARE(m_form->colorChoice()->preview()->palette().color(QPalette::WindowText),
             blackText ? QColor(Qt::black) : QColor(Qt::white));

    clickOn(s);
    QVERIFY(!picker->isVisible());
    QCOMPARE(e->text(), expected);
    // The caret stands behind the insertion: offset 1 plus 7 characters, whatever the length of
    // the replaced selection.
    QCOMPARE(e->selStart(), 8);
    QCOMPARE(e->selLength(), 0);
    QVERIFY(e->modified());
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
    // Program insertions cannot be undone.
    QVERIFY(!e->canUndo());
}

void TestAidsWindows::pickerClosesOnDeactivationWithoutInserting()
{
    Editor *e = document(QStringLiteral("abcd"), 1, 2);
    m_form->Barvu1Click();
    ColorWindow *picker = m_form->colorChoice()->window();
    // The picker has to be active first, or activating the main window below would not deactivate
    // it.
    QVERIFY(QTest::qWaitForWindowActive(picker));
    pointAt(swatch(*m_form, 50));
    QVERIFY(!m_form->colorChoice()->preview()->text().isEmpty());

    m_form->activateWindow();
    // Activation goes through the window system and may arrive late, so the check is repeated
    // until it holds or times out.
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(e->text(), QStringLiteral("abcd"));
    QVERIFY(!e->modified());

    // It comes back at the same place, still showing the last hovered colour.
    const QPoint place = picker->pos();
    m_form->Barvu1Click();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->pos(), place);
    // Hovering changed the preview but not the document, and closing did not clear it. The
    // expected text is computed from swatch 50 with the same colortext functions, so no colour is
    // spelt out here.
    QCOMPARE(m_form->colorChoice()->preview()->text(),
             colortext::previewText(colortext::colorValue(colortext::swatchColor(50))));
}

void TestAidsWindows::pickerWorksAboveAModalDialog()
{
    // As the element dialog does: the main window disabled, a modal dialog up,
    // and the picker opened from it for field code 10002.
    QDialog dialog;
    // Disabled by hand, since this bare QDialog stands in for the element dialog; it is enabled
    // again below, once exec() has returned.
    m_form->setEnabled(false);
    QSignalSpy picked(m_form->colorChoice(), &ColorChoice::pickedForField);
    bool clicked = false;
    ModalAnswers answers;
    // Must be set up before exec(), which does not return until the dialog is closed; the lambda
    // does its work while exec() runs, and its reject() ends it.
    answers.then([&](QWidget *modal) {
        QCOMPARE(modal, &dialog);
        m_form->openColorPickerForField(10002);
        QVERIFY(QTest::qWaitForWindowExposed(m_form->colorChoice()->window()));
        // Not modal itself, it takes input all the same.
        QCOMPARE(m_form->colorChoice()->window()->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        ColorSwatch *s = swatch(*m_form, 109);
        pointAt(s);
        clickOn(s);
        clicked = true;
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(answers.done());
    m_form->setEnabled(true);
    // A failed check inside the lambda leaves just the lambda, so this flag shows that it got as
    // far as the click.
    QVERIFY(clicked);
    QVERIFY(!m_form->colorChoice()->window()->isVisible());
    QCOMPARE(picked.size(), 1);
    // The signal carries the field code it was opened with, unchanged, next to the colour; writing
    // into a field is left to the receiver.
    QCOMPARE(picked.at(0), QVariantList({10002, QStringLiteral("#990000")}));
}

void TestAidsWindows::quickInserts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    // The caret column is 1 plus the length of the insertion: 1 + 4 = 5 for "<br>" and 1 + 6 = 7
    // for "&nbsp;", with or without a selection.
    QTest::newRow("<br> over abc") << int(Qt::Key_Return) << 3 << "x<br>y" << 5;
    QTest::newRow("<br> at the caret") << int(Qt::Key_Return) << 0 << "x<br>abcy" << 5;
    QTest::newRow("&nbsp; over abc") << int(Qt::Key_Space) << 3 << "x&nbsp;y" << 7;
    QTest::newRow("&nbsp; at the caret") << int(Qt::Key_Space) << 0 << "x&nbsp;abcy" << 7;
}

void TestAidsWindows::quickInserts()
{
    QFETCH(int, key);
    QFETCH(int, selLength);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    Editor *e = document(QStringLiteral("xabcy"), 1, selLength);
    QTest::keyClick(e, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e->text(), expected);
    QCOMPARE(e->selStart(), caret);
    QCOMPARE(e->selLength(), 0);
    QVERIFY(e->modified());
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
}

void TestAidsWindows::dateDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inserts");
    QTest::newRow("Vložit") << "insert" << true;
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("Storno") << "cancel" << false;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("close box") << "close box" << false;
}

// Closes the dialog in one way per row. What it showed is copied out while it is open and compared
// after it has closed, so a wrong text does not keep the dialog from ending.
void TestAidsWindows::dateDialog()
{
    QFETCH(QString, how);
    QFETCH(bool, inserts);
    Editor *e = document(QStringLiteral("abc"), 1, 1);
    TForm4 *f = m_form->Form4();
    // Both are replaced before the dialog opens, so the sample depends neither on the time of the
    // run nor on the machine's locale.
    f->clock = [] { return fixedMoment; };
    f->textLocale = czech;
    QString shownFormat, shownSample;
    ModalAnswers answers;
    answers.then([&](QWidget *modal) {
        QCOMPARE(modal, f);
        shownFormat = f->ComboBox1->currentText();
        shownSample = f->Label1->text();
        if (how == QLatin1String("insert"))
            QTest::mouseClick(f->Button1, Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(f->Button2, Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(f->ComboBox1, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(f->ComboBox1, Qt::Key_Escape);
        else if (how == QLatin1String("close box"))
            f->close();
        else
            QFAIL("no such way to close the dialog");
    });
    // Does not return before the dialog is closed, so the answer has to be waiting by now.
    QTest::keyClick(e, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(answers.done());
    QVERIFY(!f->isVisible());
    QCOMPARE(f->windowTitle(), QStringLiteral("Vložit datum a čas"));
    QCOMPARE(shownFormat, QStringLiteral("hh:nn - d. m. yy"));
    // In these formats nn is the minute and m the month: "hh:nn - d. m. yy" gives 14:05, then 5.
    // 1. 04 without leading zeros in day and month.
    QCOMPARE(shownSample, QStringLiteral("14:05 - 5. 1. 04"));
    QCOMPARE(f->ComboBox1->count(), 4);
    if (inserts) {
        QCOMPARE(e->text(), QStringLiteral("a14:05 - 5. 1. 04c"));
        // The inserted text has 16 characters and starts at offset 1, so the caret ends at 17.
        QCOMPARE(e->selStart(), 17);
        QVERIFY(e->modified());
    } else {
        QCOMPARE(e->text(), QStringLiteral("abc"));
        QVERIFY(!e->modified());
    }
}

void TestAidsWindows::dateDialogKeepsFormatButStartsWithDefaultSample()
{
    Editor *e = document(QString(), 0, 0);
    TForm4 *f = m_form->Form4();
    QDateTime now = fixedMoment;
    // Captures now by reference, so moving it forward inside an answer changes what the dialog
    // reads next.
    f->clock = [&now] { return now; };
    f->textLocale = czech;

    // First use: choose "hh:nn P"; the clock runs on before "Vložit".
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        f->ComboBox1->setCurrentIndex(1);
        QCOMPARE(f->Label1->text(), QStringLiteral("14:05 P"));
        // The sample was made at 14:05 and the clock now says 14:30. The text inserted below is
        // still "14:05 P": the dialog inserts the sample the user saw and does not read the clock
        // again.
        now = now.addSecs(25 * 60);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    });
    m_form->Datumaas1Click();
    QVERIFY(answers.done());
    QCOMPARE(e->text(), QStringLiteral("14:05 P"));

    // Second use: the chosen format stays, the sample is in the default one;
    // a typed format is applied at every keystroke.
    QStringList samples;
    answers.then([&](QWidget *) {
        QCOMPARE(f->ComboBox1->currentText(), QStringLiteral("hh:nn P"));
        samples << f->Label1->text();
        f->ComboBox1->lineEdit()->selectAll();
        // The first key replaces the selected format, so the format is "d" and then "dd", giving
        // "5" and "05". Two Backspaces leave it empty, and the sample falls back to a full date
        // and time, "05.01.04 14:30:07".
        QTest::keyClick(f->ComboBox1->lineEdit(), Qt::Key_D);
        samples << f->Label1->text();
        QTest::keyClick(f->ComboBox1->lineEdit(), Qt::Key_D);
        samples << f->Label1->text();
        QTest::keyClick(f->ComboBox1->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(f->ComboBox1->lineEdit(), Qt::Key_Backspace);
        samples << f->Label1->text();
        QTest::keyClick(f->ComboBox1, Qt::Key_Escape);
    });
    m_form->Datumaas1Click();
    QCOMPARE(samples, QStringList({QStringLiteral("14:30 - 5. 1. 04"), QStringLiteral("5"),
                                   QStringLiteral("05"), QStringLiteral("05.01.04 14:30:07")}));
    QCOMPARE(e->text(), QStringLiteral("14:05 P"));
}

void TestAidsWindows::dateSampleShowsMarkupAsText()
{
    Editor *e = document(QString(), 0, 0);
    TForm4 *f = m_form->Form4();
    f->clock = [] { return fixedMoment; };
    f->textLocale = czech;
    int shownWidth = 0, textWidth = 0;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        // The quoted parts are literal text and hh is the hour, so the sample is "<b>14</b>". A
        // label that took it for rich text would show a bold 14 and ask for less width than the
        // plain string measured next.
        f->ComboBox1->setEditText(QStringLiteral("'<b>'hh'</b>'"));
        textWidth = f->Label1->fontMetrics().horizontalAdvance(QStringLiteral("<b>14</b>"));
        shownWidth = f->Label1->sizeHint().width();
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    });
    m_form->Datumaas1Click();
    QVERIFY(answers.done());
    QCOMPARE(e->text(), QStringLiteral("<b>14</b>"));
    QVERIFY2(shownWidth >= textWidth, "the tags are shown, not applied");
}

// Under a system locale that is not Czech, the interface stays Czech and the
// inserted names are the system's.
void TestAidsWindows::dateNamesFollowTheSystemLocale()
{
    const QLocale system = QLocale::system();
    // With a Czech system the names would be the same from either locale, and the test could not
    // tell which one was used.
    if (system.language() == QLocale::Czech)
        QSKIP("needs a system locale other than Czech (the tests run under C.UTF-8)");
    Editor *e = document(QString(), 0, 0);
    TForm4 *f = m_form->Form4();
    // Just the clock is replaced; textLocale keeps the value the form gave it, which is what this
    // test is about.
    f->clock = [] { return fixedMoment; };
    QString title;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        title = f->windowTitle();
        f->ComboBox1->setEditText(QStringLiteral("dddd d. mmmm yyyy"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    });
    m_form->Datumaas1Click();
    QCOMPARE(title, QStringLiteral("Vložit datum a čas"));
    // Qt counts weekdays from Monday as 1, and 5 January 2004 was a Monday. In the C locale this
    // makes "Monday 5. January 2004".
    QCOMPARE(e->text(), system.dayName(1) + QStringLiteral(" 5. ") + system.monthName(1) +
                            QStringLiteral(" 2004"));
}

QTEST_MAIN(TestAidsWindows)
#include "tst_aidswindows.moc"
