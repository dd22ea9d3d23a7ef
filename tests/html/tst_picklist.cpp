/*
 * Tests the list of element names and the element dialog behind it, by keys and mouse in a real
 * main window. A typed less-than sign starts a delay, after which the list appears; Ctrl+Space or
 * HTMLtag1Click() shows it at once, and the insertion then brings its own opening bracket. Enter
 * in the list inserts the name directly, while Space or a double click goes through the dialog,
 * whose rows come from the database syntaxe.snx. Checks on the modal dialog run in handlers queued
 * before it opens, and several carry their findings out in local variables.
 */
#include "app/tform1.h"
#include "html/tform2.h"
#include "platform/editor.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

// The pick list's delay in the tests that are not about its length.
static constexpr int ShortDelay = 100;

static QString u(const char *s)
{
    return QString::fromUtf8(s);
}

class TestPickList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void delayShowsListWithFirstNameSelected();
    void anotherCharacterCancelsTheDelay();
    void keysTypingNoCharacterLeaveTheDelay_data();
    void keysTypingNoCharacterLeaveTheDelay();
    void enterTypedMode_data();
    void enterTypedMode();
    void enterMenuModeWrapsSelection_data();
    void enterMenuModeWrapsSelection();
    void escInsertsNothing();
    void spaceOpensDialogAndInserts();
    void dialogMenuModeWithoutEndTag();
    void dialogTakesInputWhileMainWindowDisabled();
    void dialogLayoutAndStorno();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void fieldCodes();
    void pictureFillsEmptySize();
    void emptyDatabaseInsertsNothing();
    void noDocumentLeft();
    void delayDuringModalDialogShowsNothing();
    void everyShowingStartsAtTheTop();
    void dialogStartsAtTheTop();
    void wheelOverUnfocusedComboScrollsRows();
    void longLabelsKeepWhatTellsThemApart();

private:
    void typeLessThanAndWait();
    void writeDatabase(const QByteArray &text);
    QListWidget *list() { return m_form->pickList()->list(); }
    Editor *editor() { return m_form->currentEditor(); }
    void selectName(const QString &name);

    // One folder serves the whole run. init() writes the database afresh, which undoes what
    // writeDatabase() or a removal did in an earlier test.
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
};

// The elements cover the cases the tests need: font has two combo boxes, a preset edit and an end
// tag, hr a ticked check box, b an end tag and no attributes, Br no keys at all, and img a
// label-only row before a picture field. They are not in alphabetical order, so the order of the
// list can be checked.
void TestPickList::init()
{
    QFile f(m_dir.filePath(u("syntaxe.snx")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[font]\r\ndescription=P\xc3\xadsmo\r\nendtag=1\r\ncolor=CC\r\nsize=C01|2|3|4|5|6|7\r\n"
            "face=E0Courier New CE\r\n\r\n[hr]\r\ndescription=Vodorovn\xc3\xa1 "
            "\xc4\x8d\xc3\xa1ra\r\nendtag=0\r\n"
            "width=E0\r\nnoshade=X01\r\n[b]\r\nendtag=1\r\n[Br]\r\n[img]\r\nnote=00\r\nsrc=EP\r\n");
    f.close();
    m_form = std::make_unique<TForm1>(m_dir.path());
    m_form->show();
    // The tests check which widget has the focus, and that needs an active window, not just a
    // shown one.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // An empty name gives an empty document; the expected texts and caret positions count from
    // there.
    QVERIFY(m_form->otevri(QString()));
    QVERIFY(editor());
    editor()->setFocus();
    // Only the test of the delay itself waits the whole second.
    if (qstrcmp(QTest::currentTestFunction(), "delayShowsListWithFirstNameSelected") != 0)
        m_form->pickList()->setDelay(ShortDelay);
}

void TestPickList::cleanup()
{
    // The form is missing if init() gave up before making it. The modified flags are cleared
    // because the tests leave typed text unsaved.
    if (m_form)
        for (Editor *e : m_form->documents()->editors())
            e->setModified(false);
    m_form.reset();
}

// Replaces the database while the form already exists. A list or dialog opened afterwards shows
// the new contents, so call this before the opening.
void TestPickList::writeDatabase(const QByteArray &text)
{
    QFile f(m_dir.filePath(u("syntaxe.snx")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// An element "many" with a combo box and an edit box per row, more rows than
// the scroll box shows.
static QByteArray manyRows()
{
    QByteArray text = "[many]\r\n";
    // Twelve passes give 24 rows. At the 22 pixels a row checked in dialogLayoutAndStorno() that
    // is 528, against a scroll box 193 high.
    for (int i = 0; i < 12; ++i)
        text += "c" + QByteArray::number(i) + "=C0one|two|three\r\ne" + QByteArray::number(i) +
                "=E0\r\n";
    return text;
}

// The first check shows that the list does not come at once. The limit of 3 seconds covers both
// the full delay of a second and ShortDelay.
void TestPickList::typeLessThanAndWait()
{
    QTest::keyClicks(editor(), u("<"));
    QVERIFY(!list()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(list()->isVisible(), 3000);
}

// The match takes the whole name, so b does not find Br too. A failed check returns from this
// helper, not from the test that called it.
void TestPickList::selectName(const QString &name)
{
    const auto found = list()->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list()->setCurrentItem(found.first());
}

void TestPickList::delayShowsListWithFirstNameSelected()
{
    QElapsedTimer clock;
    clock.start();
    typeLessThanAndWait();
    // The clock starts before the key is typed, so the time can come out longer than the delay but
    // hardly shorter. 950 instead of 1000 leaves room for a timer that fires a little early.
    QVERIFY(clock.elapsed() >= 950);
    QCOMPARE(list()->width(), 91);
    QVERIFY(list()->hasFocus());
    QCOMPARE(m_form->pickList()->mode(), PickList::Mode::Typed);
    QStringList names;
    for (int i = 0; i < list()->count(); ++i)
        names << list()->item(i)->text();
    // Sorted without regard to case: Br follows b and keeps its capital, and font no longer comes
    // first as it does in the file.
    QCOMPARE(names, QStringList({u("b"), u("Br"), u("font"), u("hr"), u("img")}));
    QCOMPARE(list()->currentItem()->text(), u("b"));
    QVERIFY(list()->currentItem()->isSelected());
}

void TestPickList::anotherCharacterCancelsTheDelay()
{
    QTest::keyClicks(editor(), u("<a"));
    // Three times the delay, so a list that was still going to appear would be up by now.
    QTest::qWait(3 * ShortDelay);
    QVERIFY(!list()->isVisible());
    QVERIFY(!m_form->pickList()->delayRunning());
}

void TestPickList::keysTypingNoCharacterLeaveTheDelay_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // X11 gives the Delete key the text U+007F.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << u("\x7f");
    QTest::newRow("Left") << int(Qt::Key_Left) << QString();
}

void TestPickList::keysTypingNoCharacterLeaveTheDelay()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    // The x ends the delay of the first bracket. After Left the second bracket goes in before the
    // x, giving two brackets and x with the caret at 2, so Delete has a character to remove and
    // Left has room to move. The delay checked below is that of the second bracket.
    QTest::keyClicks(editor(), u("<x"));
    QTest::keyClick(editor(), Qt::Key_Left);
    QTest::keyClick(editor(), Qt::Key_Less, Qt::ShiftModifier);
    // Built by hand so that the event carries exactly the text of the row.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor(), &press);
    QVERIFY(m_form->pickList()->delayRunning());
    QTRY_VERIFY_WITH_TIMEOUT(list()->isVisible(), 3000);
}

void TestPickList::enterTypedMode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    // The bracket already typed is kept and the list adds the rest. Caret 3 is behind the opening
    // tag, in front of the closing one.
    QTest::newRow("end tag: caret between") << u("b") << u("<b></b>") << 3;
    QTest::newRow("no end tag, name's own case") << u("Br") << u("<Br>") << 4;
}

void TestPickList::enterTypedMode()
{
    QFETCH(QString, name);
    typeLessThanAndWait();
    selectName(name);
    QTest::keyClick(list(), Qt::Key_Return);
    QTEST(editor()->text(), "text");
    QTEST(editor()->selStart(), "caret");
    QVERIFY(!list()->isVisible());
    QVERIFY(editor()->hasFocus());
    QVERIFY(editor()->modified());
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Modified)->text(), u("Změna"));
    // A program insertion is not undone by Undo.
    m_form->Zpt1Click();
    QTEST(editor()->text(), "text");
}

void TestPickList::enterMenuModeWrapsSelection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    // The selection starts at 1: one character, 3 for the opening tag and 5 for Hello put the
    // caret at 9, before the closing tag. With Br the tag has 4 characters and the caret comes to
    // 10, after the text.
    QTest::newRow("end tag wraps") << u("b") << u("x<b>Hello</b>y") << 9;
    QTest::newRow("no end tag: caret after the text") << u("Br") << u("x<Br>Helloy") << 10;
}

void TestPickList::enterMenuModeWrapsSelection()
{
    QFETCH(QString, name);
    QTest::keyClicks(editor(), u("xHelloy"));
    editor()->setSelStart(1);
    editor()->setSelLength(5);
    QTest::keyClick(editor(), Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(list()->isVisible());
    QCOMPARE(m_form->pickList()->mode(), PickList::Mode::Menu);
    selectName(name);
    QTest::keyClick(list(), Qt::Key_Return);
    QTEST(editor()->text(), "text");
    QTEST(editor()->selStart(), "caret");
}

void TestPickList::escInsertsNothing()
{
    typeLessThanAndWait();
    QTest::keyClick(list(), Qt::Key_Escape);
    QCOMPARE(editor()->text(), u("<"));
    QVERIFY(!list()->isVisible());
    QVERIFY(editor()->hasFocus());
}

void TestPickList::spaceOpensDialogAndInserts()
{
    typeLessThanAndWait();
    selectName(u("font"));
    // Set in the last line of the handler. A failed check in there returns from the handler alone,
    // so this flag shows that it ran to its end.
    bool answered = false;
    ModalAnswers answers;
    answers.then([&](QWidget *modal) {
        TForm2 *d = m_form->Form2();
        QCOMPARE(modal, d);
        QCOMPARE(d->Label2->text(), u("font"));
        QCOMPARE(d->Label3->text(), u("Písmo"));
        QVERIFY(d->EndTagCheck && d->EndTagCheck->isChecked());
        QCOMPARE(d->ParamCombos.size(), 2);
        QCOMPARE(d->ParamEdits.size(), 1);
        QCOMPARE(d->ParamEdits.at(0)->text(), u("Courier New CE"));
        QCOMPARE(d->WizardButtons.size(), 1);
        // The code tells a wizard which field to fill: 10001 is the first combo box, here the
        // colour. fieldCodes() tests the numbers from the other side.
        QCOMPARE(d->WizardButtons.at(0)->property("fieldCode").toInt(), 10001);
        QCOMPARE(d->ParamCombos.at(1)->count(), 7);
        // The proposals are offered but none is chosen beforehand. A combo box left alone stays
        // empty, which is why color is absent from the inserted text.
        QCOMPARE(d->ParamCombos.at(1)->currentText(), QString());
        QVERIFY(d->FirstControl == d->ParamCombos.at(0));
        QVERIFY(d->ParamCombos.at(0)->hasFocus());
        QTest::keyClicks(d->ParamCombos.at(1), u("3"));
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        answered = true;
    });
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(answers.done());
    QVERIFY(answered);
    QCOMPARE(editor()->text(), u("<font size=\"3\" face=\"Courier New CE\"></font>"));
    // 7 characters from the end is just before the closing font tag.
    QCOMPARE(editor()->selStart(), int(editor()->text().size()) - 7);
    QVERIFY(!list()->isVisible());
    QVERIFY(m_form->isEnabled());
    // The rows went with the dialog.
    QVERIFY(m_form->Form2()->ParamCombos.isEmpty());
    QVERIFY(!m_form->Form2()->EndTagCheck);
    QCOMPARE(m_form->Form2()->rowsPanel->findChildren<QWidget *>().size(), 0);
}

void TestPickList::dialogMenuModeWithoutEndTag()
{
    QTest::keyClicks(editor(), u("Hello"));
    editor()->setSelStart(0);
    editor()->setSelLength(5);
    m_form->HTMLtag1Click();
    selectName(u("hr"));
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        TForm2 *d = m_form->Form2();
        QVERIFY(!d->EndTagCheck);
        // The definition X01 of noshade ticks the box from the start, so the attribute is written
        // without a click.
        QVERIFY(d->ParamChecks.at(0)->isChecked());
        QTest::keyClicks(d->ParamEdits.at(0), u("100"));
        QTest::keyClick(d->ParamEdits.at(0), Qt::Key_Return); // the default button
    });
    // The item has to be inside the visible part of the list before its position is taken, or the
    // double click would land elsewhere.
    QTRY_VERIFY(list()->viewport()->rect().contains(list()->visualItemRect(list()->currentItem())));
    // Through the window, so the list sees the press before the double click.
    const QPoint at = list()->viewport()->mapTo(
        m_form.get(), list()->visualItemRect(list()->currentItem()).center());
    QTest::mouseDClick(m_form->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(answers.done());
    QCOMPARE(editor()->text(), u("<hr width=\"100\" noshade>Hello"));
    // The tag is 24 characters long, so the caret stands right behind it and before Hello. This
    // differs from Enter in the list, which puts the caret after the text for a name without an
    // end tag.
    QCOMPARE(editor()->selStart(), 24);
}

void TestPickList::dialogTakesInputWhileMainWindowDisabled()
{
    typeLessThanAndWait();
    selectName(u("hr"));
    bool mainEnabled = true, typed = false;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        TForm2 *d = m_form->Form2();
        mainEnabled = m_form->isEnabled();
        QVERIFY(d->isEnabled());
        // Qt disables the children of a widget along with it. With the main window as parent, the
        // dialog would be in danger of being disabled too.
        QVERIFY(!d->parentWidget());
        QTest::keyClicks(d->ParamEdits.at(0), u("50"));
        typed = d->ParamEdits.at(0)->text() == u("50");
        QTest::keyClick(d->ParamChecks.at(0), Qt::Key_Space); // untick noshade
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(answers.done());
    QVERIFY(!mainEnabled);
    QVERIFY(typed);
    QCOMPARE(editor()->text(), u("<hr width=\"50\">"));
}

void TestPickList::dialogLayoutAndStorno()
{
    typeLessThanAndWait();
    selectName(u("img"));
    QList<QRect> geometry;
    bool firstHasNoField = false;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        TForm2 *d = m_form->Form2();
        QCOMPARE(d->size(), QSize(322, 281));
        QCOMPARE(d->ScrollBox1->geometry(), QRect(4, 48, 316, 193));
        QCOMPARE(d->ParamLabels.size(), 2);
        QCOMPARE(d->ParamLabels.at(0)->text(), u("note ="));
        // The first attribute, note, has a label and no field. FirstControl stays null then,
        // though src below it has an edit.
        firstHasNoField = d->FirstControl == nullptr && d->ParamEdits.size() == 1;
        // Read while the dialog is open, because its row widgets are gone once it closes.
        geometry << d->ParamLabels.at(1)->geometry() << d->ParamEdits.at(0)->geometry()
                 << d->WizardButtons.at(0)->geometry();
        QTest::mouseClick(d->Button2, Qt::LeftButton);
    });
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(answers.done());
    QVERIFY(firstHasNoField);
    // img has no end tag row, so its rows start at the top: labels at 6, fields at 4. src is the
    // second row, one row height of 22 lower.
    QCOMPARE(geometry.at(0).top(), 6 + 22);
    // QRect::right() is the last pixel inside, hence the 1. Labels end at 105, the field covers
    // 115 to 265, and the wizard button follows after a gap of 3.
    QCOMPARE(geometry.at(0).right() + 1, 105);
    QCOMPARE(geometry.at(1), QRect(115, 4 + 22, 150, 21));
    QCOMPARE(geometry.at(2), QRect(268, 4 + 22, 20, 21));
    QCOMPARE(editor()->text(), u("<"));
    QVERIFY(!list()->isVisible());
    QVERIFY(m_form->isEnabled());

    // With an end tag the rows start lower; Esc cancels too.
    m_form->HTMLtag1Click();
    selectName(u("font"));
    answers.then([&](QWidget *) {
        TForm2 *d = m_form->Form2();
        geometry = {d->EndTagCheck->geometry(), d->ParamLabels.at(0)->geometry(),
                    d->ParamCombos.at(0)->geometry()};
        QTest::keyClick(d->ParamCombos.at(0), Qt::Key_Escape);
    });
    QTest::keyClick(list(), Qt::Key_Space);
    // The end tag box stands above the rows and moves them down by 26: the first label from 6 to
    // 32, the first field from 4 to 30.
    QCOMPARE(geometry.at(0), QRect(100, 5, 97, 17));
    QCOMPARE(geometry.at(1).top(), 32);
    QCOMPARE(geometry.at(2), QRect(115, 30, 150, 21));
    QCOMPARE(editor()->text(), u("<"));
}

void TestPickList::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wizardRan");
    QTest::newRow("field: Vložit") << u("field") << u("<img src=\"a.png\">") << false;
    QTest::newRow("Vložit") << u("Vložit") << u("<img src=\"a.png\">") << false;
    QTest::newRow("Storno") << u("Storno") << QString() << false;
    // Storno takes Enter while it has the focus and must give it back: once the field is focused
    // again, Enter inserts.
    QTest::newRow("Storno, then field") << u("Storno,field") << u("<img src=\"a.png\">") << false;
    // The wizard button opens its file dialog and leaves the element dialog open. The handler then
    // ends it with Storno, so the document stays empty.
    QTest::newRow("...") << u("...") << QString() << true;
}

void TestPickList::enterPressesTheFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(QString, text);
    QFETCH(bool, wizardRan);
    m_form->HTMLtag1Click();
    selectName(u("img"));
    QString wizard;
    bool stillOpen = false;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        TForm2 *d = m_form->Form2();
        QTest::keyClicks(d->ParamEdits.at(0), u("a.png"));
        QWidget *target = nullptr;
        // The targets are focused one after another and the last one gets the key. A name that is
        // none of the three known ones means the wizard button.
        for (const QString &name : focus.split(u',')) {
            target = name == u("field")    ? static_cast<QWidget *>(d->ParamEdits.at(0))
                     : name == u("Vložit") ? d->Button1
                     : name == u("Storno") ? d->Button2
                                           : d->WizardButtons.at(0);
            target->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(target->hasFocus());
        }
        // The file wizard's dialog is modal: note it and close it from inside.
        QTimer watch;
        // The key press on the wizard button does not return while the file dialog is open, so a
        // timer running inside that dialog's event loop has to close it. The check against d keeps
        // it from closing the element dialog.
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != d) {
                wizard = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        watch.start(10);
        QTest::keyClick(target, Qt::Key_Return);
        // Separates the two outcomes: Vložit and Storno have closed the dialog by now, the wizard
        // button has not.
        stillOpen = d->isVisible();
        if (stillOpen)
            QTest::mouseClick(d->Button2, Qt::LeftButton);
    });
    QTest::keyClick(list(), Qt::Key_Space);
    QCOMPARE(editor()->text(), text);
    QCOMPARE(wizard == u("FileDialog"), wizardRan);
    QCOMPARE(stillOpen, wizardRan);
}

// setElementDialogField() is the way back from a wizard to its field. Edits are numbered from 1
// and combo boxes from 10001, in the order of the rows. A call that succeeds also moves the focus
// to the field.
void TestPickList::fieldCodes()
{
    m_form->HTMLtag1Click();
    selectName(u("font"));
    bool results[4] = {};
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        TForm2 *d = m_form->Form2();
        results[0] = m_form->setElementDialogField(10001, u("#FF0000")) &&
                     d->ParamCombos.at(0)->currentText() == u("#FF0000") &&
                     d->ParamCombos.at(0)->hasFocus();
        results[1] = m_form->setElementDialogField(1, u("Arial")) &&
                     d->ParamEdits.at(0)->text() == u("Arial") && d->ParamEdits.at(0)->hasFocus();
        // font has one edit, two combo boxes and no check box, so 2 and 10003 are just past the
        // end, 20001 fits no field and 0 lies before the first. The final text shows that no x got
        // in anywhere.
        results[2] = !m_form->setElementDialogField(20001, u("x")) &&
                     !m_form->setElementDialogField(2, u("x")) &&
                     !m_form->setElementDialogField(10003, u("x")) &&
                     !m_form->setElementDialogField(0, u("x"));
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(answers.done());
    QVERIFY(results[0]);
    QVERIFY(results[1]);
    QVERIFY(results[2]);
    QCOMPARE(editor()->text(), u("<font color=\"#FF0000\" face=\"Arial\"></font>"));
}

// Choosing the picture of an img fills its width and height from the file,
// where they are still empty.
void TestPickList::pictureFillsEmptySize()
{
    writeDatabase("[img]\r\nendtag=0\r\nsrc=EP\r\nwidth=E0\r\nheight=E0\r\n");
    const QString picture = m_dir.filePath(u("obrázek.png"));
    // Width and height differ, so a mix-up of the two would show.
    QImage image(37, 21, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    m_form->HTMLtag1Click();
    selectName(u("img"));
    QString width, height;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        TForm2 *d = m_form->Form2();
        // The edits follow the database: src, width, height. Only the height is filled beforehand,
        // so it must keep its 10 while the width becomes 37.
        d->ParamEdits.at(2)->setText(u("10"));
        // Queued: the file dialog it opens is the next window answered.
        QMetaObject::invokeMethod(d->WizardButtons.at(0), "click", Qt::QueuedConnection);
    });
    answers.thenFile(picture);
    answers.then([&](QWidget *) {
        // Met again as the file dialog's loop ends, maybe before the choice
        // is taken in: the fields are read once the picture's name is there.
        TForm2 *d = m_form->Form2();
        auto *poll = new QTimer(d);
        QElapsedTimer waited;
        waited.start();
        // The clock is captured by value because this timer goes on after the handler has
        // returned. width and height belong to the test function, which is still waiting in the
        // key press that opened the dialog.
        QObject::connect(poll, &QTimer::timeout, d, [&, d, poll, waited] {
            // Gives up after 10 seconds, so that a picture name that does not arrive ends in a
            // failed comparison and not in a dialog left open.
            if (d->ParamEdits.at(0)->text().isEmpty() && waited.elapsed() < 10000)
                return;
            poll->deleteLater();
            width = d->ParamEdits.at(1)->text();
            height = d->ParamEdits.at(2)->text();
            QTest::mouseClick(d->Button2, Qt::LeftButton);
        });
        poll->start(10);
    });
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(answers.done());
    QCOMPARE(width, u("37"));
    QCOMPARE(height, u("10"));
}

// With no database file the list is empty and has no current name. Enter and Space must then
// neither insert text nor open the dialog.
void TestPickList::emptyDatabaseInsertsNothing()
{
    QFile::remove(m_dir.filePath(u("syntaxe.snx")));
    m_form->HTMLtag1Click();
    QCOMPARE(list()->count(), 0);
    QTest::keyClick(list(), Qt::Key_Return);
    QTest::keyClick(list(), Qt::Key_Space);
    QCOMPARE(editor()->text(), QString());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestPickList::noDocumentLeft()
{
    QTest::keyClicks(editor(), u("<"));
    // The typed bracket has changed the document; the flag is cleared before zavrit() closes it.
    editor()->setModified(false);
    m_form->HTMLtag1Click();
    QVERIFY(list()->isVisible());
    QVERIFY(m_form->zavrit());
    QCOMPARE(m_form->documentCount(), 0);
    // The delay from the typed bracket must still be running here, or the wait at the end would
    // prove nothing.
    QVERIFY(m_form->pickList()->delayRunning());
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Space), int(Qt::Key_Escape)}) {
        // Shown again for each key, because the key before may have hidden the list.
        list()->show();
        QTest::keyClick(list(), Qt::Key(key));
        QVERIFY(!QApplication::activeModalWidget());
    }
    QVERIFY(!list()->isVisible());
    // A delay still running when the last document closed shows nothing.
    QTest::qWait(3 * ShortDelay);
    QVERIFY(!list()->isVisible());
}

void TestPickList::delayDuringModalDialogShowsNothing()
{
    QTest::keyClicks(editor(), u("<"));
    // Starts as true, so a handler that did not run would fail the test.
    bool shownDuringModal = true;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        QTest::qWait(3 * ShortDelay);
        shownDuringModal = list()->isVisible();
        QTest::mouseClick(m_form->Form2()->Button2, Qt::LeftButton);
    });
    // Opens the dialog without the list, while the delay from the bracket is running. The wait in
    // the handler lets it run out under the modal dialog; the last check shows that it is not put
    // off until later.
    m_form->Form2()->otevriseznam(u("b"));
    m_form->Form2()->exec();
    QVERIFY(answers.done());
    QVERIFY(!shownDuringModal);
    QVERIFY(!m_form->pickList()->delayRunning());
}

void TestPickList::everyShowingStartsAtTheTop()
{
    QByteArray text;
    // 200 names from e1000 to e1199. With four digits throughout, sorting by text keeps the order
    // of the numbers, so e1000 comes first.
    for (int i = 0; i < 200; ++i)
        text += "[e" + QByteArray::number(1000 + i) + "]\r\n";
    writeDatabase(text);
    m_form->HTMLtag1Click();
    QScrollBar *bar = list()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Leaves the list at its end before it is hidden. The next showing has to undo this both for
    // the scroll position and for the current row.
    list()->scrollToBottom();
    QVERIFY(bar->value() > 0);
    QTest::keyClick(list(), Qt::Key_Escape);
    QVERIFY(!list()->isVisible());
    typeLessThanAndWait();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(list()->currentRow(), 0);
    QVERIFY(list()->viewport()->rect().contains(list()->visualItemRect(list()->item(0))));
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(editor()->text(), u("<e1000>"));
}

void TestPickList::dialogStartsAtTheTop()
{
    writeDatabase(manyRows());
    TForm2 *d = m_form->Form2();
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        // The first use leaves the rows scrolled to the end. The second use of the same dialog has
        // to start at the top all the same.
        d->ScrollBox1->verticalScrollBar()->setValue(d->ScrollBox1->verticalScrollBar()->maximum());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QString typedInto;
    bool visible = false;
    // A value the scroll bar does not give, so 0 afterwards means that the second handler really
    // read it.
    int scrolled = -1;
    answers.then([&](QWidget *) {
        scrolled = d->ScrollBox1->verticalScrollBar()->value();
        // The viewport and the first field are both mapped to the dialog, since positions can be
        // compared only in one coordinate system.
        const QRect shown(d->ScrollBox1->viewport()->mapTo(d, QPoint()),
                          d->ScrollBox1->viewport()->size());
        QWidget *first = d->FirstControl;
        visible = shown.contains(QRect(first->mapTo(d, QPoint()), first->size()));
        // Typed into whatever has the focus, to show that input goes to the first field without a
        // click.
        QTest::keyClicks(QApplication::focusWidget(), u("typed"));
        typedInto = d->ParamCombos.at(0)->currentText();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    for (int use = 0; use < 2; ++use) {
        d->otevriseznam(u("many"));
        d->exec();
    }
    QVERIFY(answers.done());
    QCOMPARE(scrolled, 0);
    QVERIFY(visible);
    QCOMPARE(typedInto, u("typed"));
}

void TestPickList::wheelOverUnfocusedComboScrollsRows()
{
    writeDatabase(manyRows());
    TForm2 *d = m_form->Form2();
    QString textAfterWheel, textAfterFocusedWheel;
    int scrolled = 0;
    ModalAnswers answers;
    answers.then([&](QWidget *) {
        // The second combo box, since the first field has the focus when the dialog opens.
        QComboBox *combo = d->ParamCombos.at(1);
        QVERIFY(!combo->hasFocus());
        // As if from the window system (sendEvent would make it not so), so
        // that an ignored wheel goes on to the parents.
        auto wheel = [](QWidget *target) {
            const QPointF at(target->width() / 2, target->height() / 2);
            // An angle of -120 is one notch of the wheel towards the user, that is down.
            QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&event);
            qApp->notify(target, &event);
        };
        wheel(combo);
        textAfterWheel = combo->currentText();
        scrolled = d->ScrollBox1->verticalScrollBar()->value();
        combo->setFocus();
        wheel(combo);
        textAfterFocusedWheel = combo->currentText();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    d->otevriseznam(u("many"));
    d->exec();
    QVERIFY(answers.done());
    // The proposals start with none chosen, so the text stays empty if the combo box leaves the
    // wheel alone. The scrolled rows show where the turn went instead.
    QCOMPARE(textAfterWheel, QString());
    QVERIFY(scrolled > 0);
    QVERIFY(!textAfterFocusedWheel.isEmpty());
}

void TestPickList::longLabelsKeepWhatTellsThemApart()
{
    const QStringList names = {u("shadowrootmode"), u("shadowrootdelegatesfocus"),
                               u("shadowrootclonable"), u("shadowrootserializable")};
    QByteArray text = "[template]\r\n";
    for (const QString &n : names)
        text += n.toUtf8() + "=X0\r\n";
    writeDatabase(text);
    TForm2 *d = m_form->Form2();
    // Fills the rows without running the dialog: the labels can be read at once, and no handler is
    // needed.
    d->otevriseznam(u("template"));
    QStringList shown;
    for (int i = 0; i < names.size(); ++i) {
        const QLabel *label = d->ParamLabels.at(i);
        shown << label->text();
        // Labels are set against a fixed right edge, so one that is too wide would begin left of
        // 0.
        QVERIFY(label->x() >= 0);
        if (label->text() == names.at(i) + u(" ="))
            continue;
        // The shared "shadowroot" is what is left out; the end tells them apart.
        QVERIFY2(label->text().startsWith(QChar(0x2026)), qPrintable(label->text()));
        // Takes off the ellipsis in front and the blank and equals sign at the end. If
        // shadowrootmode is cut to its last 11 letters, dowrootmode is left and must be the end of
        // the full name.
        QVERIFY(names.at(i).endsWith(label->text().mid(1).chopped(2)));
        QCOMPARE(label->toolTip(), names.at(i) + u(" ="));
    }
    // A set drops duplicates, so equal sizes mean that no two labels read the same.
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), names.size());
    d->done(QDialog::Rejected);
}

// The tests need widgets, so this main function sets up a full application object.
QTEST_MAIN(TestPickList)
#include "tst_picklist.moc"
