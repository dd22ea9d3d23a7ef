// Files from outside the program reaching the main window: after the start-up
// steps, a path that does not exist yet, a hand-over while a question waits,
// and files dropped on the window. The command line and the hand-over as real
// processes are in tst_startup.cpp.

#include "app/documentset.h"
#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "settings/recentfiles.h"
#include "tests/support/files.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Feeds paths to a real main window through openFromOutside, openHandedOver or a synthetic drop,
// then compares the document list, the tabs and the current editor with what was sent. init makes
// new folders and two small files before each test, and cleanup deletes the window after it, so
// tests share no documents. A test calls makeForm itself, which lets it write settings first.
// Where a message box or dialog will come up, its answer is queued in ModalAnswers before the call
// that raises it.
class TestOutsideFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        programDir.reset(new QTemporaryDir);
        workDir.reset(new QTemporaryDir);
        a = workDir->filePath("a.html");
        b = workDir->filePath("b.css");
        writeBytes(a, "<p>a</p>\n");
        writeBytes(b, "p {}\n");
    }
    void cleanup()
    {
        // Runs after a failed test too, when typed text may still be unsaved; clearing the flags
        // leaves no document counted as modified when the window is deleted.
        if (form)
            for (Editor *e : form->documents()->editors())
                e->setModified(false);
        delete form;
        form = nullptr;
    }

    void filesComeAfterTheReopenedOnes()
    {
        const QString reopened = workDir->filePath("last run.php");
        writeBytes(reopened, "<?php\n");
        // Has to be on disk before makeForm, because the window takes its settings from programDir
        // as it starts.
        writeBytes(programDir->filePath("kalto.ini"),
                   "[main]\nautoopen=1\n[autofiles]\ncount=1\nfile0=" + reopened.toUtf8() + "\n");
        makeForm();
        form->openFromOutside({a, b});
        // The reopened file has index 0, so a and b get 1 and 2; the front tab is therefore 2, and
        // its first line is that of b.
        QCOMPARE(form->documents()->paths(), QStringList({reopened, a, b}));
        QCOMPARE(form->tabIndex(), 2);
        QCOMPARE(form->TabControl1()->pageInFront(), form->documents()->editors().at(2));
        QCOMPARE(form->currentEditor()->line(0), QStringLiteral("p {}"));
    }

    void aMissingFileIsMadeAtTheFirstSave()
    {
        makeForm();
        const QString path = workDir->filePath("nový.html");
        form->openFromOutside({path});
        QCOMPARE(form->documents()->paths(), QStringList({path}));
        QCOMPARE(form->TabControl1()->tabs(), QStringList({"nový.html"}));
        QCOMPARE(form->currentEditor()->text(), QString());
        // Opening gives a tab and an empty editor but must leave the disk alone; the file may
        // appear only with the save below.
        QVERIFY(!QFile::exists(path));

        QTest::keyClicks(form->currentEditor(), "<p>");
        QTest::keyClick(form->currentEditor(), Qt::Key_S, Qt::ControlModifier);
        // The key press can return before the bytes are written, so the file is read only after
        // this wait.
        form->documents()->waitForSaves();
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("<p>"));
        QCOMPARE(form->recentFiles()->list().first(), path);

        // Named again, it is the open document, not a second one.
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        form->openFromOutside({path});
        QVERIFY(answers.done());
        QCOMPARE(answers.texts(), QStringList({"Soubor je již otevřen"}));
        QCOMPARE(form->documentCount(), 1);
    }

    // A name the file system cannot hold is no new document: it says why now
    // instead of failing at the first save.
    void aNameTooLongIsRefused()
    {
        makeForm();
        // 300 letters plus ".html" make 305 characters, over the 255 that common file systems
        // allow for one name.
        const QString path = workDir->filePath(QString(300, u'a') + ".html");
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        // The good path comes second to show that a refusal does not stop the rest of the list.
        form->openFromOutside({path, a});
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY2(answers.texts().first().endsWith(texts::NameTooLong),
                 qPrintable(answers.texts().first()));
        QCOMPARE(form->documents()->paths(), QStringList({a}));
    }

    void aHandOverWaitsForTheQuestionOnScreen()
    {
        makeForm();
        ModalAnswers answers;
        answers.then([this](QWidget *dialog) {
            form->openHandedOver({a});
            // Keeps the event loop running for half a second under the dialog, so an open that was
            // merely queued would get its chance and be caught by the count.
            QTest::qWait(500);
            QVERIFY2(form->documentCount() == 0, "a document opened behind an open dialog");
            // Rejecting picks no file, so the document seen later can come only from the
            // hand-over.
            qobject_cast<QFileDialog *>(dialog)->reject();
        });
        form->Otevt1Click();
        QVERIFY(answers.done());
        QTRY_COMPARE(form->documents()->paths(), QStringList({a}));
        QCOMPARE(form->tabIndex(), 0);
    }

    void droppedFilesOpenAndTheEditorKeepsItsText()
    {
        makeForm();
        form->Przdn1Click();
        QTest::keyClicks(form->currentEditor(), "x");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        // The same drop also carries plain text, which an editor could insert; the first document
        // still reading "x" shows that it did not.
        data.setText(a + "\n" + b);
        QWidget *target = form->currentEditor()->textArea();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The new document has no path, hence the empty string in front. The comparison is retried
        // because the files may open after the drop event has returned.
        QTRY_COMPARE(form->documents()->paths(), QStringList({QString(), a, b}));
        QCOMPARE(form->documents()->editors().first()->text(), QStringLiteral("x"));
        QCOMPARE(form->tabIndex(), 2);
    }

    // Thousands of files handed over at once: each opens, and only the last
    // is brought to the front (doing that per file costs the square).
    void manyFilesShowOnlyTheLast()
    {
        makeForm();
        QStringList paths;
        for (int i = 0; i < 1000; ++i) {
            paths << workDir->filePath(QStringLiteral("f%1.html").arg(i));
            writeBytes(paths.last(), "<p>" + QByteArray::number(i) + "</p>\n");
        }
        auto *pages = form->TabControl1()->findChild<QStackedWidget *>();
        QVERIFY(pages);
        // Attached before the opening so that no page change is missed; bringing every file
        // forward would give about 1000 signals.
        QSignalSpy shown(pages, &QStackedWidget::currentChanged);
        QElapsedTimer clock;
        clock.start();
        form->openFromOutside(paths);
        // The time is only logged, since it depends on the machine; the number of page changes is
        // what is tested.
        qInfo("%d files opened in %lld ms", int(paths.size()), qint64(clock.elapsed()));
        QCOMPARE(form->documents()->paths(), paths);
        QCOMPARE(form->tabIndex(), 999);
        QCOMPARE(form->TabControl1()->pageInFront(), form->documents()->editors().last());
        // The first page added comes to the front by itself; after it, once.
        QVERIFY2(shown.size() <= 2, qPrintable(QString::number(shown.size())));
    }

private:
    void makeForm()
    {
        // The window works on programDir, which must outlive it: cleanup deletes the window before
        // init replaces the folder.
        form = new TForm1(programDir->path());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    QScopedPointer<QTemporaryDir> programDir, workDir;
    QString a, b;
    TForm1 *form = nullptr;
};

QTEST_MAIN(TestOutsideFiles)
#include "tst_outsidefiles.moc"
