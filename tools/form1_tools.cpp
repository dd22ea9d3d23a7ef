// Main-window handlers of the templates and tools: the template menu, the
// browser preview and the About box.

#include "app/tform1.h"

#include "platform/datafiles.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "platform/toolwindows.h"
#include "tools/opener.h"
#include "tools/preview.h"
#include "tools/templates.h"
#include "tools/tform3.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>

void TForm1::setupTools()
{
    connect(InternetExplorer1, &QAction::triggered, this, &TForm1::InternetExplorer1Click);
    connect(Uloitjakoablonu1, &QAction::triggered, this, &TForm1::Uloitjakoablonu1Click);
}

// Builds the About box once and keeps it hidden until Oprogramu1Click shows it. That handler
// disables the main window, so the closed signal connected here is what makes the window usable
// again; without it the program would stay locked after the box is gone.
void TForm1::createForm3()
{
    Form3 = new TForm3();
    connect(Form3, &TForm3::closed, this, [this] { setEnabled(true); });
    // Not a Qt child (a disabled main window would disable it too), so it goes with us.
    new toolwindows::WindowKeeper(this, Form3);
}

QString TForm1::templatesDir() const
{
    return datafiles::locate(programDir(), QStringLiteral("sablony"));
}

// An empty result means that the system names no data location. Appending the subfolder anyway
// would give "/sablony" at the root of the file system, so callers test for empty instead.
QString TForm1::userTemplatesDir() const
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/sablony");
}

// ---- Templates --------------------------------------------------------------

void TForm1::buildTemplateMenu()
{
    QList<templates::Entry> entries = templates::list(templatesDir());
    const QString user = userTemplatesDir();
    // Canonical paths resolve links and "..", so one folder reached by two spellings is not listed
    // twice. A missing folder has an empty canonical path and contributes no entries either way.
    if (!user.isEmpty() &&
        QFileInfo(user).canonicalFilePath() != QFileInfo(templatesDir()).canonicalFilePath())
        entries += templates::list(user);
    if (entries.isEmpty())
        return;
    Nov1->addSeparator();
    for (const templates::Entry &entry : entries) {
        QAction *item = Nov1->addAction(templates::menuCaption(entry.name));
        // The item opens the file it was built from, whatever its caption holds.
        item->setData(entry.path);
        connect(item, &QAction::triggered, this, [this, item] { sablona(item); });
    }
}

// Fills the current editor from the template file stored in the item. The call to otevri comes
// before the read, so the error returns below leave its effect in place and only skip the loading.
void TForm1::sablona(QAction *item)
{
    otevri(QString());
    TabControl1Change();
    const QString path = item->data().toString();
    QByteArray bytes;
    QString error;
    if (!textfile::readFile(path, bytes, error)) {
        messages::reportSystemError(this, texts::about(path, error));
        return;
    }
    textfile::Decoded decoded = textfile::decode(bytes);
    bytes.clear();
    if (!decoded.problem.isEmpty()) {
        messages::reportSystemError(this, texts::about(path, decoded.problem));
        return;
    }
    // The marker has to come out before the text is moved into the editor. The offset then fits
    // the stripped text directly: "ab||cd" becomes "abcd" with the caret at 2, between b and c.
    const int caret = templates::takeMarker(decoded.text);
    Editor *editor = currentEditor();
    // Loading is a change of the text: the status bar shows "Změna".
    editor->load(std::move(decoded.text), decoded.format);
    // Without a marker the caret and the modified state stay as load left them; the lines below
    // apply only to a template that names its caret position.
    if (caret < 0)
        return;
    editor->setSelStart(caret);
    editor->ensureCaretVisible();
    // Undoes the change that loading counted as, in the editor and in the status bar together, so
    // that an untouched template does not pass for edited work.
    editor->setModified(false);
    setStatus(StatusPanel::Modified, QString());
    showCaretPosition();
}

void TForm1::Uloitjakoablonu1Click()
{
    if (!messages::confirmYesNo(this, texts::TemplateCaretQuestion))
        return;
    Editor *editor = currentEditor();
    // Taken before anything else happens, so that the end of the method can tell a document that
    // was already changed from one that was not.
    const bool wasModified = editor->modified();

    QString error;
    const QString folder = templates::saveFolder(templatesDir(), userTemplatesDir(), error);
    const QString savedCurrent = QDir::currentPath();
    const QString savedDialogFolder = SaveDialog1->directory().absolutePath();
    // Puts the process's current folder and the dialog's folder back on every way out, including
    // cancel and failure. It holds references, so both saved strings must be declared before it
    // and thereby outlive it.
    struct Restore
    {
        const QString &current, &dialogFolder;
        FileDialog *dialog;
        ~Restore()
        {
            QDir::setCurrent(current);
            dialog->setDirectory(dialogFolder);
        }
    } restore{savedCurrent, savedDialogFolder, SaveDialog1};

    // Two failures meet here. An empty folder comes with the error text set by saveFolder; a
    // folder that cannot be entered leaves error empty, and the message is then made from the
    // folder name.
    if (folder.isEmpty() || !QDir::setCurrent(folder)) {
        messages::reportSystemError(
            this, error.isEmpty() ? texts::about(folder, texts::FolderCannotOpen) : error);
        return;
    }
    SaveDialog1->setFilterIndex(5);
    SaveDialog1->setFileName(QString());
    SaveDialog1->setDirectory(folder);
    SaveDialog1->selectFile(QString());
    if (!SaveDialog1->execute())
        return;

    // The file gets the marker at the caret (the start of a selection); the
    // document itself never holds it, so its text, undo and modified state stay.
    const int caret = editor->selStart();
    const QString text = templates::withMarker(editor->text(), caret);
    QByteArray bytes;
    QString problem;
    // Encoding comes first and the || stops there on failure, so text that the document's format
    // cannot hold never reaches the file. Both calls report through the same problem string.
    if (!textfile::encode(text, editor->fileFormat(), bytes, problem) ||
        !textfile::saveFile(SaveDialog1->fileName(), bytes, problem)) {
        messages::error(this, texts::saveFailed(problem));
        return;
    }
    editor->setSelStart(caret);
    // Clears the modified state only if it was clear at the start; a document with unsaved changes
    // keeps its mark, because writing a template does not save the document itself.
    if (!wasModified) {
        editor->setModified(false);
        setStatus(StatusPanel::Modified, QString());
    }
    messages::information(this, texts::TemplateNeedsRestart);
}

// ---- Preview ------------------------------------------------------------------

void TForm1::InternetExplorer1Click()
{
    Editor *editor = currentEditor();
    if (!editor)
        return;
    const QString path = FilePaths.at(tabIndex());
    if (!path.isEmpty()) {
        // The question is asked only for a modified document. Answering no does not cancel the
        // preview: the file opens without the latest edits.
        if (editor->modified() && messages::confirmYesNo(this, texts::UnsavedChangesSave))
            Uloit1Click();
        // What opens is the file as it is on disk.
        opener::open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        return;
    }
    QByteArray bytes;
    QString problem;
    // A document without a path has nothing on disk to open, so its present text is encoded and
    // written to the preview file, and that file is opened instead.
    if (!editor->encode(bytes, problem)) {
        messages::error(this, problem);
        return;
    }
    QString written;
    if (!preview::write(preview::tempFolder(), bytes, written, problem)) {
        messages::reportSystemError(this, problem);
        return;
    }
    opener::open(QUrl::fromLocalFile(written));
}

// ---- About box ------------------------------------------------------------------

void TForm1::Oprogramu1Click()
{
    // Disabling the main window makes the box act as modal without a nested event loop; the closed
    // signal connected in createForm3 enables it again.
    setEnabled(false);
    Form3->showOver(this);
}
