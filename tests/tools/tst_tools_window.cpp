/*
 * Drives the main window's template, preview and about commands through real widgets, and checks
 * the files written, the messages shown and what was handed to other programs. initTestCase()
 * points PATH, TEMP and XDG_DATA_HOME into one temporary folder, so that pages and links go to a
 * recording xdg-open and user files stay inside it. init() gives each test an empty program folder
 * and clears the user templates and the record; cleanup() destroys the form before its folder. A
 * test writes its templates before makeForm(), and queues its ModalAnswers before triggering a
 * command, because a modal window blocks until it is answered.
 */
#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/tabstrip.h"
#include "tests/support/modal.h"
#include "tools/tform3.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <unistd.h>

class TestToolsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newSubmenuListsTemplatesOfBothFolders();
    void newSubmenuWithoutTemplates();
    void openingTemplate_data();
    void openingTemplate();
    void itemOpensTheFileItWasBuiltFrom();
    void templateDeletedAfterStart();
    void saveAsTemplate_data();
    void saveAsTemplate();
    void saveAsTemplateDeclinedOrCancelled_data();
    void saveAsTemplateDeclinedOrCancelled();
    void saveAsTemplateIntoUserFolder();
    void saveAsTemplateWriteFails();
    void previewSavedDocument_data();
    void previewSavedDocument();
    void previewNeverSavedDocument();
    void previewWithoutAProgramToOpenIt_data();
    void previewWithoutAProgramToOpenIt();
    void aboutBoxDisablesMainWindowOnly_data();
    void aboutBoxDisablesMainWindowOnly();
    void aboutBoxLinks();
    void aboutBoxTextsFit();
    void aboutPictureKeepsTheMarkOffThePage();

private:
    // The form returned stays owned by m_form, so a test must not delete it or keep the pointer
    // past cleanup().
    TForm1 *makeForm();
    Editor *newDocument(const QString &text);
    void writeFile(const QString &path, const QByteArray &bytes);
    // An xdg-open of our own in folder that runs the shell commands script.
    void writeLauncher(const QString &folder, const QByteArray &script);
    QByteArray readFile(const QString &path);
    QStringList waitForOpened(int count);
    QAction *templateItem(const QString &caption);

    // Lasts for the whole run, unlike m_program, because the environment variables set once in
    // initTestCase() point into it.
    QTemporaryDir m_root;
    QString m_record, m_temp, m_userTemplates;
    // Declared before m_form, so that even without cleanup() the members' reverse destruction
    // takes the form first and its folder after it.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TForm1> m_form;
};

void TestToolsWindow::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The hand-over to the associated program is observed through our own
    // xdg-open, first on the PATH, that records what it was asked to open.
    const QString bin = m_root.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    m_record = m_root.path() + QStringLiteral("/opened.txt");
    // Adds one line per call with the first argument, so the number of lines is the number of
    // things opened. The record's path reaches the script through the environment, which a child
    // process inherits.
    writeLauncher(bin, "printf '%s\\n' \"$1\" >> \"$KALTO_TEST_RECORD\"\n");
    qputenv("KALTO_TEST_RECORD", m_record.toUtf8());
    qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
    // Has to be set before the writableLocation() call below, which builds the user's data folder
    // from it.
    qputenv("XDG_DATA_HOME", (m_root.path() + QStringLiteral("/data")).toUtf8());
    m_temp = m_root.path() + QStringLiteral("/temp");
    QVERIFY(QDir().mkpath(m_temp));
    // The preview of a document that was never saved is expected below this folder, in a subfolder
    // named after the user id.
    qputenv("TEMP", m_temp.toUtf8());
    m_userTemplates = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                      QStringLiteral("/sablony");
    // A guard for init(), which deletes this folder with everything in it: if the path lay outside
    // the temporary root, the user's real templates would go. A failure here stops the run before
    // init() is reached.
    QVERIFY(m_userTemplates.startsWith(m_root.path()));
}

void TestToolsWindow::init()
{
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_program->path()).mkdir(QStringLiteral("sablony")));
    QDir(m_userTemplates).removeRecursively();
    // Without this, waitForOpened() would count lines left by an earlier test and return before
    // the new launch was recorded.
    QFile::remove(m_record);
}

void TestToolsWindow::cleanup()
{
    // The form goes first, while the folder it was built on still exists.
    m_form.reset();
    m_program.reset();
}

TForm1 *TestToolsWindow::makeForm()
{
    // The list of templates is fixed once the form is made, so a test that wants a file in the
    // menu has to write it before this call.
    m_form = std::make_unique<TForm1>(m_program->path());
    m_form->show();
    return m_form.get();
}

Editor *TestToolsWindow::newDocument(const QString &text)
{
    // An empty path asks for a blank document. The tab change is then called by hand, and the
    // editor is fetched after it, so that it is the new document's.
    m_form->otevri(QString());
    m_form->TabControl1Change();
    Editor *e = m_form->currentEditor();
    // Inserting the text this way leaves the document modified, which some tests rely on; those
    // that need it unmodified call setModified(false) afterwards. The caret ends up behind the
    // text.
    e->replaceSelection(text);
    return e;
}

void TestToolsWindow::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure this returns from the helper alone, and the calling test goes on without the
    // file.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

void TestToolsWindow::writeLauncher(const QString &folder, const QByteArray &script)
{
    const QString path = folder + QStringLiteral("/xdg-open");
    writeFile(path, "#!/bin/sh\n" + script);
    // A file without the execute bit is passed over when a program is looked up on the PATH.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QByteArray TestToolsWindow::readFile(const QString &path)
{
    // A file that can't be opened reads as empty. That lets waitForOpened() poll the record before
    // the launcher has created it, but a missing file and an empty one look the same to a test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TestToolsWindow::waitForOpened(int count)
{
    QStringList lines;
    (void)QTest::qWaitFor(
        [&] {
            // The whole record is read again in each round. Dropping empty parts matters because
            // the last line ends in a line feed too: one entry splits into the entry and an empty
            // string, which would count as two.
            lines =
                QString::fromUtf8(readFile(m_record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= count;
        },
        5000);
    // After five seconds without enough lines the ones found are returned anyway, so the caller's
    // comparison fails and prints what was really opened.
    return lines;
}

QAction *TestToolsWindow::templateItem(const QString &caption)
{
    // Compares with the caption as the menu holds it, so an ampersand has to be given doubled, as
    // in "R&&D". The callers trigger the result at once, so the template must exist before the
    // form is made.
    for (QAction *a : m_form->menu().Nov1->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

static QStringList captions(QMenu *menu)
{
    QStringList list;
    // A separator has no useful text, so it is written as "-" and its place can be compared along
    // with the captions.
    for (QAction *a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

void TestToolsWindow::newSubmenuListsTemplatesOfBothFolders()
{
    const QString dir = m_program->path() + QStringLiteral("/sablony/");
    for (const char *name : {"b.sbl", "a.sbl", "x.y.sbl", "R&D.sbl", "notes.txt"})
        writeFile(dir + QString::fromUtf8(name), "x");
    QVERIFY(QDir().mkpath(m_userTemplates));
    writeFile(m_userTemplates + QStringLiteral("/mine.sbl"), "x");
    makeForm();
    // Each folder is sorted by itself and the user's comes last: "mine" stands after "x.y", not
    // between "b" and "R&&D". The file notes.txt is left out.
    QCOMPARE(captions(m_form->menu().Nov1),
             QString::fromUtf8("&Prázdný,-,a,b,R&&D,x.y,mine").split(QLatin1Char(',')));
    // Saving a template later does not change the list.
    writeFile(dir + QStringLiteral("c.sbl"), "x");
    // Still seven actions: the blank item, the separator and five templates.
    QCOMPARE(m_form->menu().Nov1->actions().size(), 7);
}

void TestToolsWindow::newSubmenuWithoutTemplates()
{
    // init() has already removed the user's folder, so now neither exists. The separator must go
    // as well, not only the templates.
    QDir(m_program->path() + QStringLiteral("/sablony")).removeRecursively();
    makeForm();
    QCOMPARE(captions(m_form->menu().Nov1), QStringList({QStringLiteral("&Prázdný")}));
}

void TestToolsWindow::openingTemplate_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("panel1");
    // Offsets in the editor count a line break as two characters, whatever the file used: 6 for
    // "<html>", 2 for the break and 3 for "<b>" put the caret at 11.
    QTest::newRow("between tags on the second line")
        << QByteArray("<html>\n<b>||</b>") << QStringLiteral("<html>\r\n<b></b>") << 11
        << QString();
    QTest::newRow("two markers: the second stays")
        << QByteArray("<a>||</a>\r\n||") << QStringLiteral("<a></a>\r\n||") << 3 << QString();
    // With no marker the caret stays at 0, and the status panel is expected to read "Změna"
    // although modified() is false, as the test checks for this row too.
    QTest::newRow("no marker") << QByteArray("<p></p>\n") << QStringLiteral("<p></p>\r\n") << 0
                               << QStringLiteral("Změna");
}

void TestToolsWindow::openingTemplate()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, panel1);
    writeFile(m_program->path() + QStringLiteral("/sablony/t.sbl"), content);
    makeForm();
    // A document opened beforehand shows that the template gets a tab of its own: two documents,
    // index 1 and the name "Nový2".
    newDocument(QStringLiteral("other"));
    templateItem(QStringLiteral("t"))->trigger();

    QCOMPARE(m_form->documentCount(), 2);
    QCOMPARE(m_form->tabIndex(), 1);
    QCOMPARE(m_form->TabControl1()->tabs().at(1), QStringLiteral("Nový2"));
    // The text came from a file, but the new document must not take over the template's path; it
    // counts as never saved.
    QVERIFY(m_form->documents()->paths().at(1).isEmpty());
    Editor *e = m_form->currentEditor();
    QCOMPARE(e->text(), text);
    QCOMPARE(e->selStart(), caret);
    QCOMPARE(e->selLength(), 0);
    QVERIFY(!e->modified());
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Modified)->text(), panel1);
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Path)->text(), QStringLiteral("(neuloženo)"));
    // Closing it asks nothing.
    ModalAnswers answers;
    // No answer is queued, so a question about unsaved changes would be counted as unexpected.
    QVERIFY(m_form->zavrit());
    QCOMPARE(answers.unexpected(), 0);
}

void TestToolsWindow::itemOpensTheFileItWasBuiltFrom()
{
    const QString dir = m_program->path() + QStringLiteral("/sablony/");
    // The pairs differ just in what a lookup by caption could lose: without the ampersand "R&D"
    // becomes "RD", and cut at its first dot "x.y" becomes "x". The differing contents tell which
    // file was opened.
    writeFile(dir + QStringLiteral("R&D.sbl"), "ampersand");
    writeFile(dir + QStringLiteral("RD.sbl"), "without");
    writeFile(dir + QStringLiteral("x.y.sbl"), "dotted");
    writeFile(dir + QStringLiteral("x.sbl"), "plain");
    makeForm();
    templateItem(QStringLiteral("R&&D"))->trigger();
    QCOMPARE(m_form->currentEditor()->text(), QStringLiteral("ampersand"));
    templateItem(QStringLiteral("x.y"))->trigger();
    QCOMPARE(m_form->currentEditor()->text(), QStringLiteral("dotted"));
}

void TestToolsWindow::templateDeletedAfterStart()
{
    const QString path = m_program->path() + QStringLiteral("/sablony/gone.sbl");
    writeFile(path, "x");
    makeForm();
    // Removed after the menu was built, so the item is still there and the failure comes when the
    // file is read.
    QVERIFY(QFile::remove(path));
    ModalAnswers answers;
    answers.thenMessage(QMessageBox::Ok);
    templateItem(QStringLiteral("gone"))->trigger();
    QVERIFY(answers.done());
    QVERIFY(answers.texts().first().contains(path));
    // The blank document stays.
    QCOMPARE(m_form->documentCount(), 1);
    // The document is created before the template is read, so a failed read leaves it open and
    // empty.
    QCOMPARE(m_form->currentEditor()->text(), QString());
}

void TestToolsWindow::saveAsTemplate_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QByteArray>("file");
    // "<html>" CR LF "<p>ab</p>": offset 12 stands between a and b.
    QTest::newRow("caret mid-line, not modified")
        << false << 12 << 0 << QByteArray("<html>\n<p>a||b</p>");
    QTest::newRow("caret mid-line, modified")
        << true << 12 << 0 << QByteArray("<html>\n<p>a||b</p>");
    // The selection covers "ab", from 11 to 13. The marker goes to its start, and the selected
    // text stays in the file.
    QTest::newRow("selection: at its start")
        << false << 11 << 2 << QByteArray("<html>\n<p>||ab</p>");
    // Offset 6 is just before the line break, so the marker has to end the first line and not
    // begin the second.
    QTest::newRow("at the end of the first line")
        << false << 6 << 0 << QByteArray("<html>||\n<p>ab</p>");
}

void TestToolsWindow::saveAsTemplate()
{
    QFETCH(bool, modified);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QByteArray, file);
    makeForm();
    Editor *e = newDocument(QStringLiteral("<html>\r\n<p>ab</p>"));
    e->setModified(modified);
    m_form->TabControl1Change();
    e->setSelStart(selStart);
    e->setSelLength(selLength);
    // Choosing a file in another folder must not move the process's working directory, against
    // which relative paths are resolved.
    const QString current = QDir::currentPath();

    ModalAnswers answers;
    // The three windows in their order: the confirmation, the file dialog and the notice about
    // restarting. The texts are recorded in the same order, so index 1 is the dialog and index 2
    // the notice.
    answers.thenMessage(QMessageBox::Yes);
    answers.thenFile(QStringLiteral("new.sbl"));
    answers.thenMessage(QMessageBox::Ok);
    m_form->Uloitjakoablonu1Click();
    QVERIFY(answers.done());
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(answers.texts().at(1), QStringLiteral("FileDialog"));
    QCOMPARE(
        answers.texts().at(2),
        QStringLiteral("Aby se šablona objevila v nabídce Soubor/Nový...,\nmusíte program ukončit "
                       "a spustit znovu."));

    // The marker and the bare line feeds belong to the file alone; the editor's text, compared
    // next, keeps CR LF and has no marker.
    QCOMPARE(readFile(m_program->path() + QStringLiteral("/sablony/new.sbl")), file);
    QCOMPARE(e->text(), QStringLiteral("<html>\r\n<p>ab</p>"));
    QCOMPARE(e->selStart(), selStart);
    // The caret returns to the selection's start, but the selection itself is not restored: the
    // row that began with a length of 2 ends with 0 too.
    QCOMPARE(e->selLength(), 0);
    QCOMPARE(e->modified(), modified);
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Modified)->text(),
             modified ? QStringLiteral("Změna") : QString());
    QCOMPARE(QDir::currentPath(), current);
    QVERIFY(m_form->documents()->paths().at(0).isEmpty());
    QCOMPARE(m_form->TabControl1()->tabs().at(0), QStringLiteral("Nový1"));
}

void TestToolsWindow::saveAsTemplateDeclinedOrCancelled_data()
{
    QTest::addColumn<bool>("inDialog");
    QTest::newRow("No in the confirmation") << false;
    QTest::newRow("dialog cancelled") << true;
}

void TestToolsWindow::saveAsTemplateDeclinedOrCancelled()
{
    QFETCH(bool, inDialog);
    makeForm();
    Editor *e = newDocument(QStringLiteral("<p>ab</p>"));
    e->setSelStart(4);
    const QString current = QDir::currentPath();
    ModalAnswers answers;
    answers.thenMessage(inDialog ? QMessageBox::Yes : QMessageBox::No);
    // After a No nothing more is queued, so a file dialog that opened all the same would be
    // counted as unexpected.
    if (inDialog)
        answers.thenCancelFile();
    m_form->Uloitjakoablonu1Click();
    QVERIFY(answers.done());
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY(answers.texts().first().startsWith(
        QStringLiteral("Kurzor se musí nacházet na pozici, kde se\n")));
    // Neither way out may leave a file behind, not even an empty one.
    QVERIFY(QDir(m_program->path() + QStringLiteral("/sablony")).isEmpty());
    QCOMPARE(e->text(), QStringLiteral("<p>ab</p>"));
    QCOMPARE(e->selStart(), 4);
    QVERIFY(e->modified());
    QCOMPARE(QDir::currentPath(), current);
}

void TestToolsWindow::saveAsTemplateIntoUserFolder()
{
    // No templates folder beside the program: the user's own one is made and used.
    QDir(m_program->path() + QStringLiteral("/sablony")).removeRecursively();
    makeForm();
    // Offset 3 lies between the two tags, so the file should hold "<p>||</p>".
    newDocument(QStringLiteral("<p></p>"))->setSelStart(3);
    ModalAnswers answers;
    answers.thenMessage(QMessageBox::Yes);
    answers.thenFile(QStringLiteral("mine.sbl"));
    answers.thenMessage(QMessageBox::Ok);
    m_form->Uloitjakoablonu1Click();
    QVERIFY(answers.done());
    QCOMPARE(readFile(m_userTemplates + QStringLiteral("/mine.sbl")), QByteArray("<p>||</p>"));
    // The missing folder beside the program must not be created on the way to the user's one.
    QVERIFY(!QFileInfo::exists(m_program->path() + QStringLiteral("/sablony")));
}

void TestToolsWindow::saveAsTemplateWriteFails()
{
    // "sub" is a file, so nothing can be written below it.
    writeFile(m_program->path() + QStringLiteral("/sablony/sub"), "");
    makeForm();
    Editor *e = newDocument(QStringLiteral("<p></p>"));
    e->setModified(false);
    e->setSelStart(3);
    const QString current = QDir::currentPath();
    ModalAnswers answers;
    answers.thenMessage(QMessageBox::Yes);
    answers.thenFile(QStringLiteral("sub/x.sbl"));
    answers.thenMessage(QMessageBox::Ok);
    m_form->Uloitjakoablonu1Click();
    QVERIFY(answers.done());
    QCOMPARE(answers.unexpected(), 0);
    // The third window has to be the error in place of the restart notice. The marker must not
    // stay in the text after a failure either, which the checks below confirm.
    QVERIFY2(answers.texts().at(2).startsWith(QStringLiteral("Nepodařilo se uložit\n")),
             qPrintable(answers.texts().at(2)));
    QCOMPARE(e->text(), QStringLiteral("<p></p>"));
    QCOMPARE(e->selStart(), 3);
    QVERIFY(!e->modified());
    QCOMPARE(QDir::currentPath(), current);
}

void TestToolsWindow::previewSavedDocument_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("no pending changes") << false << false << QByteArray("old");
    QTest::newRow("pending, Yes saves first") << true << true << QByteArray("oldnew");
    QTest::newRow("pending, No opens as saved") << true << false << QByteArray("old");
}

void TestToolsWindow::previewSavedDocument()
{
    QFETCH(bool, modified);
    QFETCH(bool, answerYes);
    QFETCH(QByteArray, onDisk);
    const QString path = m_program->path() + QStringLiteral("/page.css");
    writeFile(path, "old");
    makeForm();
    QVERIFY(m_form->otevri(path));
    m_form->TabControl1Change();
    Editor *e = m_form->currentEditor();
    if (modified) {
        // At 3 the caret is behind "old", so the text becomes "oldnew" and the file's content
        // tells whether it was saved before opening.
        e->setSelStart(3);
        e->replaceSelection(QStringLiteral("new"));
    }
    ModalAnswers answers;
    if (modified)
        answers.thenMessage(answerYes ? QMessageBox::Yes : QMessageBox::No);
    m_form->menu().InternetExplorer1->trigger();
    QVERIFY(answers.done());
    QCOMPARE(answers.unexpected(), 0);
    if (modified)
        QCOMPARE(answers.texts().first(), QStringLiteral("Nejsou uloženy změny\nUložit?"));
    // The launcher receives a file URL, not a bare path. Waiting for it first also means that the
    // page has been handed over when its content is read below.
    QCOMPARE(waitForOpened(1), QStringList{QUrl::fromLocalFile(path).toString()});
    QCOMPARE(readFile(path), onDisk);
    // Saving after a Yes clears the flag. After a No the page opens as it is on disk, and the
    // changes are still pending in the editor.
    QCOMPARE(e->modified(), modified && !answerYes);
    QCOMPARE(m_form->documents()->paths().at(0), path);
}

void TestToolsWindow::previewNeverSavedDocument()
{
    makeForm();
    Editor *e = newDocument(QStringLiteral("<p>náhled</p>\r\n"));
    // The folder's name carries the effective user id, so users who share a temporary folder don't
    // write to the same file.
    const QString preview = m_temp + QStringLiteral("/kalto-") + QString::number(geteuid()) +
                            QStringLiteral("/kaltotmp.htm");
    ModalAnswers answers;
    m_form->menu().InternetExplorer1->trigger();
    QCOMPARE(waitForOpened(1), QStringList{QUrl::fromLocalFile(preview).toString()});
    // The editor's CR LF is written as a single line feed, as when a template is saved.
    QCOMPARE(readFile(preview), QString::fromUtf8("<p>náhled</p>\n").toUtf8());
    QVERIFY(m_form->documents()->paths().at(0).isEmpty());
    // Writing the preview is not a save: the document keeps its empty path, its provisional name
    // and its modified flag.
    QCOMPARE(m_form->TabControl1()->tabs().at(0), QStringLiteral("Nový1"));
    QVERIFY(e->modified());

    // A second preview overwrites the file; the flag stays as it was.
    e->replaceSelection(QStringLiteral("<hr>"));
    e->setModified(false);
    m_form->menu().InternetExplorer1->trigger();
    // The record still holds the line of the first preview, so the second launch is seen when
    // there are two.
    QCOMPARE(waitForOpened(2).size(), 2);
    QCOMPARE(readFile(preview), QString::fromUtf8("<p>náhled</p>\n<hr>").toUtf8());
    QVERIFY(!e->modified());
    QCOMPARE(answers.unexpected(), 0);
}

void TestToolsWindow::previewWithoutAProgramToOpenIt_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("launcher"); // an xdg-open that finds no browser
    QTest::newRow("saved document") << true << false;
    QTest::newRow("never saved") << false << false;
    QTest::newRow("launcher finds no browser") << true << true;
}

// With nothing on the PATH that opens pages, or a launcher that finds no
// browser, the user is told so, and where the page is to open it by hand.
void TestToolsWindow::previewWithoutAProgramToOpenIt()
{
    QFETCH(bool, saved);
    QFETCH(bool, launcher);
    const QString path = m_program->path() + QStringLiteral("/page.htm");
    const QString page = saved ? path
                               : m_temp + QStringLiteral("/kalto-") + QString::number(geteuid()) +
                                     QStringLiteral("/kaltotmp.htm");
    makeForm();
    if (saved) {
        writeFile(path, "<p>a</p>");
        QVERIFY(m_form->otevri(path));
        m_form->TabControl1Change();
    } else {
        newDocument(QStringLiteral("<p>a</p>"));
    }
    // PATH belongs to the whole process, so the old value is kept for the tests that follow.
    const QByteArray pathBefore = qgetenv("PATH");
    const QTemporaryDir bin;
    if (launcher) {
        writeLauncher(bin.path(), "echo \"xdg-open: no method available\" >&2\nexit 3\n");
    }
    // Either way the recording launcher from initTestCase() is out of reach. Without a launcher
    // the PATH is one empty folder, so no program is found; with one, the script runs and reports
    // its failure by exit code 3.
    qputenv("PATH", QFile::encodeName(bin.path()) + (launcher ? ":/bin:/usr/bin" : ""));
    ModalAnswers answers;
    answers.thenMessage(QMessageBox::Ok);
    m_form->menu().InternetExplorer1->trigger();
    // Restored before the first check, because a failed check returns from the test and would
    // leave the changed PATH to the later ones.
    qputenv("PATH", pathBefore);
    // A launcher that fails does so after it was started, so the message may come later than the
    // return from trigger(); the events have to go on being handled meanwhile.
    QTRY_VERIFY(answers.done());
    QCOMPARE(answers.texts().size(), 1);
    QVERIFY2(answers.texts().first().startsWith(
                 QStringLiteral("Nepodařilo se spustit žádný program, který by stránku zobrazil.")),
             qPrintable(answers.texts().first()));
    QVERIFY2(answers.texts().first().endsWith(u'\n' + page), qPrintable(answers.texts().first()));
    QVERIFY(QFile::exists(page));
}

void TestToolsWindow::aboutBoxDisablesMainWindowOnly_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("OK clicked") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("Esc") << 2;
    QTest::newRow("close box") << 3;
}

void TestToolsWindow::aboutBoxDisablesMainWindowOnly()
{
    QFETCH(int, how);
    makeForm();
    TForm3 *about = m_form->Form3();
    // Disabling a widget in Qt disables its children too, so an about box with the main window as
    // its parent would be locked along with it.
    QVERIFY(about && !about->parent());
    QVERIFY(!about->isVisible());
    m_form->menu().Oprogramu1->trigger();
    QVERIFY(about->isVisible());
    QVERIFY(!m_form->isEnabled());
    QVERIFY(about->isEnabled());
    QCOMPARE(about->windowTitle(), QStringLiteral("O programu"));
    // 322 x 157, grown in proportion where the font is wider than the one it was drawn for.
    QVERIFY(about->width() >= 322);
    // The tolerance is one pixel of height: at a width of 644 the exact height is 314, and 313 or
    // 315 changes the product by 322, which still passes.
    QVERIFY(qAbs(about->width() * 157 - about->height() * 322) <= 322);
    // Centred over the main window.
    QVERIFY((about->frameGeometry().center() - m_form->frameGeometry().center()).manhattanLength() <
            4);
    // Closing the main window (its close box, Alt+F4) is input it does not take.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    QVERIFY(about->isVisible());

    // Each way of closing has to do the same two things: hide the box and enable the main window
    // again. If one missed the second, the program would stay locked.
    switch (how) {
    case 0:
        QTest::mouseClick(about->Button1, Qt::LeftButton);
        break;
    case 1:
        QTest::keyClick(about, Qt::Key_Return);
        break;
    case 2:
        QTest::keyClick(about, Qt::Key_Escape);
        break;
    default:
        about->close();
        break;
    }
    QVERIFY(!about->isVisible());
    QVERIFY(m_form->isEnabled());
}

void TestToolsWindow::aboutBoxLinks()
{
    makeForm();
    TForm3 *about = m_form->Form3();
    m_form->menu().Oprogramu1->trigger();
    auto move = [](QWidget *w) {
        // The event is sent straight to the widget, so the real pointer's place doesn't matter.
        // Nothing else is sent, so the highlight has to follow from move events alone, without
        // enter or leave.
        QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    auto blue = [](QLabel *l) {
        return l->palette().color(QPalette::WindowText) == QColor(0, 0, 255) &&
               l->font().underline();
    };
    // The normal colour is read from the box and not fixed, since it depends on the desktop's
    // theme.
    const QColor text = about->palette().color(QPalette::WindowText);
    auto plain = [&](QLabel *l) {
        return l->palette().color(QPalette::WindowText) == text && !l->font().underline();
    };
    QVERIFY(plain(about->Label3) && plain(about->Label7));
    move(about->Label3);
    QVERIFY(blue(about->Label3) && plain(about->Label7));
    move(about->Label7);
    QVERIFY(blue(about->Label7) && plain(about->Label3));
    move(about->Label2);
    // Label2 is no link, and moving over it changes nothing: the last link stays lit until the
    // pointer reaches another link or the box itself.
    QVERIFY(blue(about->Label7));
    move(about);
    QVERIFY(plain(about->Label3) && plain(about->Label7));
    QCOMPARE(about->Label3->cursor().shape(), Qt::PointingHandCursor);

    // One after the other: two launchers running at once may finish in any order.
    QTest::mouseClick(about->Label3, Qt::LeftButton);
    QCOMPARE(waitForOpened(1), QStringList({QStringLiteral("mailto:") + TForm3::mailAddress()}));
    QTest::mouseClick(about->Label7, Qt::LeftButton);
    // The record keeps the first entry, so both are compared, in the order of the clicks.
    QCOMPARE(waitForOpened(2), QStringList({QStringLiteral("mailto:") + TForm3::mailAddress(),
                                            TForm3::webUrl().toString()}));
}

void TestToolsWindow::aboutBoxTextsFit()
{
    makeForm();
    TForm3 *about = m_form->Form3();
    m_form->menu().Oprogramu1->trigger();
    const QList<QLabel *> labels = about->findChildren<QLabel *>();
    QVERIFY(labels.size() == 8); // the description among them
    for (QLabel *l : labels) {
        QVERIFY2(about->rect().contains(l->geometry()), qPrintable(l->text()));
        // A label smaller than its size hint would cut its text off, which the check for lying
        // inside the box would not notice.
        QVERIFY2(l->width() >= l->sizeHint().width() && l->height() >= l->sizeHint().height(),
                 qPrintable(l->text()));
    }
    // The two links stand side by side, and an overlap would let one take clicks meant for the
    // other.
    QVERIFY(about->Label7->geometry().right() < about->Label3->geometry().left());
    QCOMPARE(about->Memo1->text(), QStringLiteral("textový editor rozšířený o funkce \npro HTML"));
    QCOMPARE(about->Label6->text(), QStringLiteral("Kalto"));
    QCOMPARE(about->Label1->text(), QStringLiteral("ver 3.03 alpha"));
    QCOMPARE(about->Label5->text(), QStringLiteral("FREEWARE"));
}

// The white "</>" stands on the sky beside the page, with sky between it and
// the page's right edge (at 102 of 136), so that its "<" does not merge into
// the white page.
void TestToolsWindow::aboutPictureKeepsTheMarkOffThePage()
{
    makeForm();
    const QImage picture = m_form->Form3()->Image1->pixmap().toImage();
    // The positions are given for a picture 136 wide and scaled to the real one: at 272 pixels the
    // factor is 2, so rows 124 to 179 are searched, from column 206 on.
    const double scale = picture.width() / 136.0;
    int whiteNextToPage = 0, whiteBeyond = 0;
    for (int y = qRound(62 * scale); y < qRound(90 * scale); ++y) {
        for (int x = qRound(103 * scale); x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // White means that even the weakest channel is above 230, so a light blue with little
            // red in it counts as sky.
            const bool white = qMin(c.red(), qMin(c.green(), c.blue())) > 230;
            // The strip from 103 to 105 has to stay free of white; white to the right of it is
            // counted as the mark.
            if (white && x <= qRound(105 * scale))
                ++whiteNextToPage;
            else if (white)
                ++whiteBeyond;
        }
    }
    QCOMPARE(whiteNextToPage, 0);
    // Needed beside the check above, which a picture without any mark would pass as well.
    QVERIFY2(whiteBeyond > 20, "the mark is drawn");
}

QTEST_MAIN(TestToolsWindow)
#include "tst_tools_window.moc"
