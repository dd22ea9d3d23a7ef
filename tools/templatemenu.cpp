/*
 * Lists template files as menu items and moves text between those files and the editor. build
 * stores each file's path in its item, chosen hands the clicked item out, and read takes the path
 * back from it to load the text and caret position. saveAs goes the other way, putting the marker
 * into a copy of the editor's text. Both directions report their own failures over the window
 * given at construction.
 */
#include "tools/templatemenu.h"

#include "platform/datafiles.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "tools/templates.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

TemplateMenu::TemplateMenu(const QString &programDir, QWidget *window)
    : QObject(window), m_programDir(programDir), m_window(window)
{
}

QString TemplateMenu::templatesDir() const
{
    return datafiles::locate(m_programDir, QStringLiteral("sablony"));
}

QString TemplateMenu::userTemplatesDir() const
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty location stays empty; appending to it would give "/sablony", a folder at the file
    // system root.
    return data.isEmpty() ? QString() : data + QStringLiteral("/sablony");
}

void TemplateMenu::build(QMenu *menu)
{
    QList<templates::Entry> entries = templates::list(templatesDir());
    const QString user = userTemplatesDir();
    // Canonical paths resolve links, so one folder reached by two routes is not listed twice. Two
    // missing folders both give an empty path and compare equal, which loses nothing.
    if (!user.isEmpty() &&
        QFileInfo(user).canonicalFilePath() != QFileInfo(templatesDir()).canonicalFilePath())
        entries += templates::list(user);
    if (entries.isEmpty())
        return;
    menu->addSeparator();
    for (const templates::Entry &entry : entries) {
        QAction *item = menu->addAction(templates::menuCaption(entry.name));
        // The item opens the file it was built from, whatever its caption holds.
        item->setData(entry.path);
        connect(item, &QAction::triggered, this, [this, item] { Q_EMIT chosen(item); });
    }
}

// On failure caret keeps its old value, but decoded may already be overwritten, so use neither
// unless true is returned.
bool TemplateMenu::read(const QAction *item, textfile::Decoded &decoded, int &caret) const
{
    const QString path = item->data().toString();
    QByteArray bytes;
    QString error;
    if (!textfile::readFile(path, bytes, error)) {
        messages::reportSystemError(m_window, texts::about(path, error));
        return false;
    }
    decoded = textfile::decode(bytes);
    bytes.clear();
    if (!decoded.problem.isEmpty()) {
        messages::reportSystemError(m_window, texts::about(path, decoded.problem));
        return false;
    }
    QString text = decoded.text.toString();
    // takeMarker edits text in place, so the decoded text is rebuilt from it: "ab||cd" becomes
    // "abcd" with caret 2.
    caret = templates::takeMarker(text);
    decoded.text = textengine::LoadedText(text);
    return true;
}

bool TemplateMenu::saveAs(Editor *editor, FileDialog *dialog) const
{
    if (!messages::confirmYesNo(m_window, texts::TemplateCaretQuestion))
        return false;
    QString error;
    const QString folder = templates::saveFolder(templatesDir(), userTemplatesDir(), error);
    const QString savedCurrent = QDir::currentPath();
    const QString savedDialogFolder = dialog->directory().absolutePath();
    // Puts both folders back on every return below, cancelling included. It holds references, so
    // the two saved strings must be declared before it and outlive it.
    struct Restore
    {
        const QString &current, &dialogFolder;
        FileDialog *dialog;
        ~Restore()
        {
            QDir::setCurrent(current);
            dialog->setDirectory(dialogFolder);
        }
    } restore{savedCurrent, savedDialogFolder, dialog};

    // An empty folder comes with error already set; when only entering the folder fails, error is
    // empty and the message is built from the path.
    if (folder.isEmpty() || !QDir::setCurrent(folder)) {
        messages::reportSystemError(
            m_window, error.isEmpty() ? texts::about(folder, texts::FolderCannotOpen) : error);
        return false;
    }
    dialog->setFilterIndex(5);
    dialog->setFileName(QString());
    dialog->setDirectory(folder);
    dialog->selectFile(QString());
    if (!dialog->execute())
        return false;

    // The file gets the marker at the caret (the start of a selection); the
    // document itself never holds it, so its text, undo and modified state stay.
    const int caret = editor->selStart();
    const QString text = templates::withMarker(editor->text(), caret);
    QByteArray bytes;
    QString problem;
    // Encoding comes first, so text that cannot be encoded never reaches saveFile; problem comes
    // from whichever step failed.
    if (!textfile::encode(text, editor->fileFormat(), bytes, problem) ||
        !textfile::saveFile(dialog->fileName(), bytes, problem)) {
        messages::error(m_window, texts::saveFailed(problem));
        return false;
    }
    editor->setSelStart(caret);
    return true;
}
