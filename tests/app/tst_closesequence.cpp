// What closing a document saves and what enters the list of documents to
// reopen at the next start, for every combination a user can meet.

#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/tabstrip.h"
#include "settings/settingsini.h"
#include "tests/support/modal.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Closes one document or the whole program in a real main window and checks whether it closed,
// what is on disk, and which paths the settings file lists for the next start. Table rows supply
// the combinations. The test prepares the window from a row, queues the answers before the close
// that asks for them, and reads disk and settings afterwards. A second test records which page is
// in front at the moment the question is shown. Both clear the modified flags before the form goes
// out of scope.
enum class Closed { Document, Program };

// The placeholder keeps a file that was never written apart from an empty one, which would read as
// an empty array.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Before the first use of the type in a test table.
Q_DECLARE_METATYPE(Closed)

class TestCloseSequence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closeOneDocument_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("hasPath");
        QTest::addColumn<int>("answer"); // ignored when nothing is asked
        QTest::addColumn<Closed>("closed");
        QTest::addColumn<QByteArray>("onDisk"); // of a.htm, or of the path chosen for a new one
        // True expects exactly this document in the list; false expects an empty list, also after
        // a cancelled close.
        QTest::addColumn<bool>("reopened");

        const int none = int(QMessageBox::NoButton);
        const int yes = int(QMessageBox::Yes), no = int(QMessageBox::No);
        const int cancel = int(QMessageBox::Cancel);
        // clang-format off
        QTest::newRow("program, unchanged file")  << false << true  << none   << Closed::Program  << QByteArray("a") << true;
        // An untouched new document is still listed, as one entry with an empty path.
        QTest::newRow("program, unchanged new")   << false << false << none   << Closed::Program  << QByteArray("<missing>") << true;
        QTest::newRow("program, file, yes")       << true  << true  << yes    << Closed::Program  << QByteArray("Xa") << true;
        // Answering No leaves "a" on disk, but the file is listed all the same: discarding the
        // edit does not drop the document.
        QTest::newRow("program, file, no")        << true  << true  << no     << Closed::Program  << QByteArray("a") << true;
        QTest::newRow("program, file, cancel")    << true  << true  << cancel << Closed::Program  << QByteArray("a") << false;
        // The new document starts empty, so chosen.htm holds just "X", and that chosen path is the
        // one listed.
        QTest::newRow("program, new, yes")        << true  << false << yes    << Closed::Program  << QByteArray("X") << true;
        // Unlike the unchanged new document above, a discarded one leaves no entry at all.
        QTest::newRow("program, new, no")         << true  << false << no     << Closed::Program  << QByteArray("<missing>") << false;
        // In the document rows the settings are read while the window still exists, so they show
        // that closing a single document adds nothing to the list.
        QTest::newRow("document, unchanged file") << false << true  << none   << Closed::Document << QByteArray("a") << false;
        QTest::newRow("document, file, yes")      << true  << true  << yes    << Closed::Document << QByteArray("Xa") << false;
        QTest::newRow("document, file, no")       << true  << true  << no     << Closed::Document << QByteArray("a") << false;
        QTest::newRow("document, new, yes")       << true  << false << yes    << Closed::Document << QByteArray("X") << false;
        // clang-format on
    }
    void closeOneDocument()
    {
        QFETCH(bool, modified);
        QFETCH(bool, hasPath);
        QFETCH(int, answer);
        QFETCH(Closed, closed);
        QFETCH(QByteArray, onDisk);
        QFETCH(bool, reopened);

        QTemporaryDir programDir, workDir;
        const QString file = workDir.filePath(QStringLiteral("a.htm"));
        const QString chosen = workDir.filePath(QStringLiteral("chosen.htm"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a");
        }
        TForm1 form(programDir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (hasPath)
            QVERIFY(form.otevri(file));
        else
            form.Przdn1Click();
        form.TabControl1Change();
        // The key goes in at the start of the opened text, which is why the rows expect "Xa".
        if (modified)
            QTest::keyClicks(form.currentEditor(), QStringLiteral("X"));

        ModalAnswers answers;
        // The boxes are modal and hold up the close until they are answered, so the answers have
        // to be queued first.
        if (modified) {
            answers.thenMessage(QMessageBox::StandardButton(answer));
            // A path is asked for only when a document without one is to be saved; done() below
            // checks that what was queued was used.
            if (!hasPath && answer == QMessageBox::Yes)
                answers.thenFile(chosen);
        }
        bool closedAll;
        if (closed == Closed::Program) {
            closedAll = form.close();
        } else {
            // This handler's result is not looked at, so the number of documents left tells
            // whether it closed.
            form.Zavt1Click();
            closedAll = form.documentCount() == 0;
        }
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY(answers.done());
        // Rows without a question carry NoButton, which is not Cancel, so they are expected to
        // close.
        QCOMPARE(closedAll, answer != QMessageBox::Cancel);
        QCOMPARE(readBytes(hasPath ? file : chosen), onDisk);

        SettingsIni ini(SettingsIni::locate(programDir.path()));
        // A document that was never saved is recorded with an empty path.
        const QString savedAt = hasPath ? file : modified ? chosen : QString();
        // A list holding one empty string differs from an empty list: the first means recorded
        // without a path, the second not recorded.
        const QStringList expected = reopened ? QStringList{savedAt} : QStringList{};
        QStringList reopen;
        const int count = ini.readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0);
        for (int i = 0; i < count; ++i)
            reopen << ini.readString(QStringLiteral("autofiles"), QStringLiteral("file%1").arg(i));
        QCOMPARE(reopen, expected);

        // Leave without questions.
        for (Editor *e : form.documents()->editors())
            e->setModified(false);
    }

    // The program's close asks first about the first document, with that
    // document in sight, whatever document was current before.
    void theDocumentAskedAboutIsInSight()
    {
        QTemporaryDir programDir;
        TForm1 form(programDir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Two modified documents leave the second one current, so asking about the first requires
        // a switch of tabs.
        for (int i = 0; i < 2; ++i) {
            form.Przdn1Click();
            QTest::keyClicks(form.currentEditor(), QStringLiteral("X"));
        }
        QCOMPARE(form.tabIndex(), 1);
        QWidget *inSight = nullptr;
        ModalAnswers answers;
        // This runs while the box is open. The page is noted before Cancel is clicked, because the
        // check is about what the user sees during the question.
        answers.then([&](QWidget *box) {
            inSight = form.TabControl1()->pageInFront();
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(!form.close());
        QVERIFY(answers.done());
        // Exactly one text: Cancel ends the close before the second modified document is asked
        // about.
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Dokument Nový1 byl změněn, uložit?")});
        QCOMPARE(inSight, form.documentEditor(0));
        for (Editor *e : form.documents()->editors())
            e->setModified(false);
    }
};

QTEST_MAIN(TestCloseSequence)
#include "tst_closesequence.moc"
