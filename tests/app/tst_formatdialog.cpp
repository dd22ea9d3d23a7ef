// The dialog of a document's encoding and line breaks, opened from the File
// menu and from the format panel, driven as a user drives it: real files read
// again, saved, and brought back from a journal.

#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/formatdialog.h"
#include "recovery/documentsafety.h"
#include "recovery/recoverydialog.h"
#include "tests/support/files.h"
#include "tests/support/mainwindow.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using textfile::Encoding;
using textfile::LineBreak;

namespace {

// The break style item that keeps each line's own break.
constexpr int kOwn = -1;

template <typename W> W *child(QWidget *dialog, const char *name)
{
    W *w = dialog->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no %s in the dialog", name);
    return w;
}

void choose(QComboBox *box, int data)
{
    const int i = box->findData(data);
    QVERIFY2(i >= 0, "no such item");
    box->setCurrentIndex(i);
}

// Answers the next window, which must be the format dialog, by f; then OK
// unless f closed it.
void onDialog(ModalAnswers &answers, std::function<void(FormatDialog *)> f)
{
    answers.then([f](QWidget *w) {
        auto *dialog = qobject_cast<FormatDialog *>(w);
        QVERIFY(dialog);
        f(dialog);
        if (dialog->isVisible())
            child<QPushButton>(dialog, "ok")->click();
    });
}

void reopenIn(ModalAnswers &answers, Encoding encoding)
{
    onDialog(answers, [encoding](FormatDialog *d) {
        choose(child<QComboBox>(d, "reopenEncoding"), int(encoding));
        child<QPushButton>(d, "reopen")->click();
    });
}

// Sets the save part of the dialog: encoding, mark, breaks (kOwn: each its own).
void setSaveFormat(ModalAnswers &answers, Encoding encoding, bool mark, int breaks)
{
    onDialog(answers, [=](FormatDialog *d) {
        choose(child<QComboBox>(d, "saveEncoding"), int(encoding));
        child<QCheckBox>(d, "byteOrderMark")->setChecked(mark);
        choose(child<QComboBox>(d, "breaks"), breaks);
    });
}

} // namespace

class TestFormatDialog : public MainWindowTest
{
    Q_OBJECT

    // A file of the test's folder holding bytes, opened as the current
    // document; its path, empty when it could not be opened.
    QString openFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = workDir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        f.close();
        if (!form->otevri(path))
            return QString();
        form->TabControl1Change();
        return path;
    }

private Q_SLOTS:
    void init() { openWindow(true); }
    void cleanup() { closeWindow(); }

    // Read again in the encoding chosen: the text shows it, the panel names it,
    // and a save writes the file's bytes back unchanged.
    void reopenInAnotherEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("encodings"); // reopened in each, in order
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("panel");
        QTest::newRow("ISO-8859-2 without a declaration")
            << QByteArray("\xB9\xBE\xBB\r\n") << QList<int>{int(Encoding::Iso88592)}
            << QString::fromUtf8("šžť\r\n") << "ISO-8859-2 · CR LF";
        QTest::newRow("Windows-1252")
            << QByteArray("caf\xE9\n") << QList<int>{int(Encoding::Windows1252)}
            << QString::fromUtf8("café\r\n") << "Windows-1252 · LF";
        QTest::newRow("Windows-1250 and back to UTF-8")
            << QByteArray("\xC5\xA1\n")
            << QList<int>{int(Encoding::Windows1250), int(Encoding::Utf8)}
            << QString::fromUtf8("š\r\n") << "UTF-8 · LF";
        QTest::newRow("a declaration that lies")
            << QByteArray("<meta charset=\"iso-8859-2\">\x9A")
            << QList<int>{int(Encoding::Windows1250)}
            << QString::fromUtf8("<meta charset=\"iso-8859-2\">š") << "Windows-1250 · LF";
    }
    void reopenInAnotherEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, encodings);
        QFETCH(QString, text);
        QFETCH(QString, panel);
        const QString path = openFile(QStringLiteral("page.htm"), bytes);
        QVERIFY(!path.isEmpty());
        for (int encoding : encodings) {
            ModalAnswers answers;
            reopenIn(answers, Encoding(encoding));
            form->chooseFileFormat();
            QVERIFY(answers.done());
            QCOMPARE(answers.texts().size(), 1);
        }
        Editor *editor = form->currentEditor();
        QCOMPARE(editor->text(), text);
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), panel);
        QVERIFY(!editor->modified());
        QVERIFY(!editor->canUndo());
        form->Uloit1Click();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), bytes);
    }

    // UTF-8 chosen for bytes that are not: refused with the line named, the
    // document as it was.
    void reopenAsUtf8RefusedWhenNotUtf8()
    {
        const QString path = openFile(QStringLiteral("cp.htm"), "a\r\n\xE8\r\n");
        QVERIFY(!path.isEmpty());
        ModalAnswers answers;
        reopenIn(answers, Encoding::Utf8);
        answers.thenMessage(QMessageBox::Ok);
        form->chooseFileFormat();
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 2);
        QVERIFY(answers.texts().at(1).contains(QStringLiteral("UTF-8")));
        QVERIFY(answers.texts().at(1).contains(QStringLiteral("řádku 2")));
        QCOMPARE(form->currentEditor()->text(), QString::fromUtf8("a\r\nč\r\n"));
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), "Windows-1250 · CR LF");
    }

    // A modified document is read again only after the question: Storno keeps
    // the edit, Ne throws it away, Ano saves it first.
    void reopenOfAModifiedDocumentAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("file"); // afterwards
        QTest::addColumn<QString>("text");    // afterwards
        QTest::addColumn<bool>("modified");   // afterwards
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QByteArray("\xB9\n")
                                << QString::fromUtf8("Xą\r\n") << true;
        QTest::newRow("no") << int(QMessageBox::No) << QByteArray("\xB9\n")
                            << QString::fromUtf8("š\r\n") << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << QByteArray("X\xB9\n")
                             << QString::fromUtf8("Xš\r\n") << false;
    }
    void reopenOfAModifiedDocumentAsks()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(bool, modified);
        const QString path = openFile(QStringLiteral("latin2.htm"), "\xB9\n");
        QVERIFY(!path.isEmpty());
        Editor *editor = form->currentEditor();
        QTest::keyClicks(editor, QStringLiteral("X"));
        QVERIFY(editor->modified());
        ModalAnswers answers;
        reopenIn(answers, Encoding::Iso88592);
        answers.thenMessage(QMessageBox::StandardButton(answer));
        form->chooseFileFormat();
        QVERIFY(answers.done());
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY(answers.texts().at(1).contains(QStringLiteral("ISO-8859-2")));
        QCOMPARE(readBytes(path), file);
        QCOMPARE(editor->text(), text);
        QCOMPARE(editor->modified(), modified);
    }

    // The break style chosen rewrites every break at the next save, a mixed
    // file keeps each line's own unless one is chosen, and undo of an earlier
    // edit still works (the format stays as chosen).
    void breakStyleForTheNextSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<QByteArray>("undone"); // saved with the earlier edit undone
        QTest::addColumn<QByteArray>("redone"); // and with it redone
        QTest::addColumn<QString>("panel");
        QTest::newRow("CR LF to LF")
            << QByteArray("a\r\nb\r\n") << int(LineBreak::Lf) << QByteArray("a\nb\n")
            << QByteArray("a\n\nb\n") << "UTF-8 · LF";
        QTest::newRow("LF to CR") << QByteArray("a\nb") << int(LineBreak::Cr) << QByteArray("a\rb")
                                  << QByteArray("a\r\rb") << "UTF-8 · CR";
        QTest::newRow("mixed to CR LF")
            << QByteArray("a\nb\r\nc\rd") << int(LineBreak::CrLf) << QByteArray("a\r\nb\r\nc\r\nd")
            << QByteArray("a\r\n\r\nb\r\nc\r\nd") << "UTF-8 · CR LF";
        QTest::newRow("mixed to LF, its most common")
            << QByteArray("a\nb\nc\r\nd") << int(LineBreak::Lf) << QByteArray("a\nb\nc\nd")
            << QByteArray("a\n\nb\nc\nd") << "UTF-8 · LF";
    }
    void breakStyleForTheNextSave()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, breaks);
        QFETCH(QByteArray, undone);
        QFETCH(QByteArray, redone);
        QFETCH(QString, panel);
        const QString path = openFile(QStringLiteral("breaks.txt"), bytes);
        QVERIFY(!path.isEmpty());
        Editor *editor = form->currentEditor();
        editor->setHistoryDepth(100);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Return);
        ModalAnswers answers;
        setSaveFormat(answers, Encoding::Utf8, false, breaks);
        form->chooseFileFormat();
        QVERIFY(answers.done());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), panel);
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), "Změna");
        form->Zpt1Click();
        // Back at the file's text, but not at what the file holds.
        QVERIFY(editor->modified());
        form->Uloit1Click();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), undone);
        // The file has one style now: its old breaks are no more on offer.
        QVERIFY(!editor->hasOwnBreaks());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), panel);
        form->redo();
        form->Uloit1Click();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), redone);
    }

    // A file with mixed breaks offers each line's own as its style: OK
    // without a change changes nothing.
    // OK with nothing changed leaves the document as it was.
    void okWithNothingChanged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("panel");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringLiteral("UTF-8 · CR LF");
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringLiteral("UTF-8 · LF");
        QTest::newRow("mixed") << QByteArray("a\nb\r\nc")
                               << QStringLiteral("UTF-8 · smíšené konce řádků");
    }
    void okWithNothingChanged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, panel);
        QVERIFY(!openFile(QStringLiteral("same.txt"), bytes).isEmpty());
        ModalAnswers answers;
        onDialog(answers, [](FormatDialog *) {});
        form->chooseFileFormat();
        QVERIFY(answers.done());
        QVERIFY(!form->currentEditor()->modified());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), panel);
    }

    void mixedBreaksKeptByDefault()
    {
        const QString path = openFile(QStringLiteral("mixed.txt"), "a\nb\r\nc");
        QVERIFY(!path.isEmpty());
        ModalAnswers answers;
        onDialog(answers, [](FormatDialog *d) {
            QCOMPARE(child<QComboBox>(d, "breaks")->currentData().toInt(), kOwn);
        });
        form->chooseFileFormat();
        QVERIFY(answers.done());
        QVERIFY(!form->currentEditor()->modified());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(),
                 "UTF-8 · smíšené konce řádků");
    }

    // The byte order mark and the encoding of the next save.
    void encodingAndMarkForTheNextSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("panel");
        QTest::newRow("mark on") << QByteArray("a\n") << int(Encoding::Utf8) << true
                                 << QByteArray("\xEF\xBB\xBF"
                                               "a\n")
                                 << "UTF-8 BOM · LF";
        QTest::newRow("mark off") << QByteArray("\xEF\xBB\xBF"
                                                "a\n")
                                  << int(Encoding::Utf8) << false << QByteArray("a\n")
                                  << "UTF-8 · LF";
        QTest::newRow("UTF-8 with a mark to Windows-1250")
            << QByteArray("\xEF\xBB\xBF\xC5\xA1\n") << int(Encoding::Windows1250) << true
            << QByteArray("\x9A\n") << "Windows-1250 · LF";
        QTest::newRow("Windows-1250 to UTF-16 LE")
            << QByteArray("\xE8\n") << int(Encoding::Utf16Le) << false
            << QByteArray("\xFF\xFE\x0D\x01\n\0", 6) << "UTF-16 LE · LF";
        QTest::newRow("UTF-16 BE to ISO-8859-2")
            << QByteArray("\xFE\xFF\x01\x61\0\n", 6) << int(Encoding::Iso88592) << false
            << QByteArray("\xB9\n") << "ISO-8859-2 · LF";
    }
    void encodingAndMarkForTheNextSave()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(bool, mark);
        QFETCH(QByteArray, saved);
        QFETCH(QString, panel);
        const QString path = openFile(QStringLiteral("enc.txt"), bytes);
        QVERIFY(!path.isEmpty());
        ModalAnswers answers;
        setSaveFormat(answers, Encoding(encoding), mark, int(LineBreak::Lf));
        form->chooseFileFormat();
        QVERIFY(answers.done());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), panel);
        QVERIFY(form->currentEditor()->modified());
        form->Soubor1Click();
        QVERIFY(form->menu().Uloit1->isEnabled());
        form->Uloit1Click();
        form->documents()->waitForSaves();
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(readBytes(path), saved);
        QVERIFY(!form->currentEditor()->modified());
    }

    // The byte order mark is the text's first character: undo takes it back,
    // and the panel follows; the encoding chosen with it stays.
    void undoTakesBackTheMark()
    {
        const QString path = openFile(QStringLiteral("mark.txt"), "a\n");
        QVERIFY(!path.isEmpty());
        ModalAnswers answers;
        setSaveFormat(answers, Encoding::Utf8, true, int(LineBreak::CrLf));
        form->chooseFileFormat();
        QVERIFY(answers.done());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), "UTF-8 BOM · CR LF");
        form->Zpt1Click();
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), "UTF-8 · CR LF");
        form->Uloit1Click();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), QByteArray("a\r\n"));
    }

    // Saving in another encoding than the page declares: the dialog says the
    // declaration stays as it is; the declared one itself needs no word.
    void dialogSaysTheDeclarationStays()
    {
        const QString path =
            openFile(QStringLiteral("decl.htm"), "<meta charset=\"iso-8859-2\">\xB9");
        QVERIFY(!path.isEmpty());
        ModalAnswers answers;
        onDialog(answers, [](FormatDialog *d) {
            QLabel *note = child<QLabel>(d, "declaration");
            QVERIFY(note->isHidden());
            choose(child<QComboBox>(d, "saveEncoding"), int(Encoding::Utf8));
            QVERIFY(!note->isHidden());
            QVERIFY(note->text().contains(QStringLiteral("iso-8859-2")));
            QVERIFY(note->text().contains(QStringLiteral("nezmění")));
            d->reject();
        });
        form->chooseFileFormat();
        QVERIFY(answers.done());
    }

    // The menu item and a click on the panel open the dialog, with a document
    // only; a new document cannot be read again, a read-only one keeps its format.
    void dialogFromTheMenuAndThePanel()
    {
        form->Soubor1Click();
        QVERIFY(!form->menu().formatItem->isEnabled());
        form->Przdn1Click();
        form->Soubor1Click();
        QVERIFY(form->menu().formatItem->isEnabled());
        QVERIFY(form->menu().Soubor1->actions().indexOf(form->menu().formatItem) <
                form->menu().Soubor1->actions().indexOf(form->menu().Konec1));
        ModalAnswers answers;
        onDialog(answers, [](FormatDialog *d) {
            QVERIFY(!child<QPushButton>(d, "reopen")->isEnabled());
            d->reject();
        });
        form->menu().formatItem->trigger();
        QVERIFY(answers.done());

        const QString path = openFile(QStringLiteral("bin.dat"), QByteArray("a\0b\n", 4));
        QVERIFY(!path.isEmpty());
        onDialog(answers, [](FormatDialog *d) {
            QVERIFY(child<QPushButton>(d, "reopen")->isEnabled());
            QVERIFY(!child<QPushButton>(d, "ok")->isEnabled());
            QVERIFY(!child<QComboBox>(d, "saveEncoding")->isEnabled());
            d->reject();
        });
        QLabel *panel = form->statusPanel(TForm1::StatusPanel::Format);
        QTest::mouseClick(panel, Qt::LeftButton);
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 2);
    }

    // A chosen format lives in the journal: a program that ended without its
    // close brings it back, and the save writes it.
    void chosenFormatComesBackThroughARestore()
    {
        const QString path = openFile(QStringLiteral("kept.htm"), "a\nb\r\nc\r\n\xC5\xA1");
        QVERIFY(!path.isEmpty());
        ModalAnswers answers;
        setSaveFormat(answers, Encoding::Windows1250, false, int(LineBreak::Lf));
        form->chooseFileFormat();
        QVERIFY(answers.done());
        form->documentSafety()->writeJournalsNow();
        delete form;

        form = new TForm1(programDir->path());
        form->show();
        answers.then(
            [](QWidget *w) { qobject_cast<RecoveryDialog *>(w)->restoreButton()->click(); });
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        form->TabControl1Change();
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), "Windows-1250 · LF");
        QVERIFY(form->currentEditor()->modified());
        form->Uloit1Click();
        form->documents()->waitForSaves();
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(readBytes(path), QByteArray("a\nb\nc\n\x9A"));
    }
};

QTEST_MAIN(TestFormatDialog)
#include "tst_formatdialog.moc"
