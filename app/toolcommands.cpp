// The commands of the "Nástroje" menu, the templates of "Soubor" > "Nový" and
// the About box.

#include "app/tform1.h"

#include "app/documentset.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/textfile.h"
#include "platform/toolwindows.h"
#include "tools/opener.h"
#include "tools/preview.h"
#include "tools/templatemenu.h"
#include "tools/tform3.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

// Has to run before buildTemplateMenu, templatesDir and sablona, which use m_templateMenu without
// a null check. A template item clicked in the menu comes back through the chosen signal to
// sablona.
void TForm1::setupTools()
{
    m_templateMenu = new TemplateMenu(programDir(), this);
    connect(m_templateMenu, &TemplateMenu::chosen, this, &TForm1::sablona);
    connect(m_menu.InternetExplorer1, &QAction::triggered, this, &TForm1::InternetExplorer1Click);
    connect(m_menu.Uloitjakoablonu1, &QAction::triggered, this, &TForm1::Uloitjakoablonu1Click);
}

void TForm1::createForm3()
{
    m_form3 = new TForm3();
    // Undoes the setEnabled(false) of Oprogramu1Click; without it the main window would stay
    // disabled once the box is closed.
    connect(m_form3, &TForm3::closed, this, [this] { setEnabled(true); });
    // Not a Qt child (a disabled main window would disable it too), so it goes with us.
    new toolwindows::WindowKeeper(this, m_form3);
}

QString TForm1::templatesDir() const
{
    return m_templateMenu->templatesDir();
}

// ---- Templates --------------------------------------------------------------

void TForm1::buildTemplateMenu()
{
    m_templateMenu->build(m_menu.Nov1);
}

void TForm1::sablona(QAction *item)
{
    // The blank document is opened before the template is read, so a failed read leaves it open
    // and empty.
    otevri(QString());
    TabControl1Change();
    textfile::Decoded decoded;
    int caret = -1;
    if (!m_templateMenu->read(item, decoded, caret))
        return;
    Editor *editor = currentEditor();
    // Loading is a change of the text: the status bar shows "Změna".
    editor->load(std::move(decoded.text), decoded.format, std::move(decoded.breakKinds));
    // A negative position skips the steps below, so the modified flag and its panel stay as
    // loading left them.
    if (caret < 0)
        return;
    editor->setSelStart(caret);
    editor->ensureCaretVisible();
    editor->setModified(false);
    setStatus(StatusPanel::Modified, QString());
    showCaretPosition();
}

void TForm1::Uloitjakoablonu1Click()
{
    Editor *editor = currentEditor();
    // Taken before saveAs so that a document without changes ends up unmodified again, while one
    // with unsaved edits keeps its mark: its own file was not written.
    const bool wasModified = editor->modified();
    if (!m_templateMenu->saveAs(editor, SaveDialog1()))
        return;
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
    const QString path = currentPath();
    if (!path.isEmpty()) {
        // Answering no still opens the page, without the edits made since the last save.
        if (editor->modified() && messages::confirmYesNo(this, texts::UnsavedChangesSave)) {
            Uloit1Click();
            // The browser reads the file itself, so the save has to be finished before the path is
            // handed over.
            m_documents->waitForCurrentSave();
        }
        // What opens is the file as it is on disk.
        showInBrowser(QFileInfo(path).absoluteFilePath());
        return;
    }
    // A document without a path is encoded from memory into a file in the preview folder; it gets
    // no path of its own by this.
    QByteArray bytes;
    QString problem;
    if (!editor->encode(bytes, problem)) {
        messages::error(this, problem);
        return;
    }
    QString written;
    if (!preview::write(preview::tempFolder(), bytes, written, problem)) {
        messages::reportSystemError(this, problem);
        return;
    }
    showInBrowser(written);
}

void TForm1::showInBrowser(const QString &file)
{
    // The failure callback may run after this method has returned, even after the window is gone:
    // hence the guarded pointer and the captured copy of file.
    const QPointer<TForm1> window(this);
    const auto failed = [window, file] {
        if (window)
            messages::error(window, texts::noProgramForPage(file));
    };
    // A false result reports the failure at once; a later one comes through the callback passed
    // in.
    if (!opener::open(QUrl::fromLocalFile(file), failed))
        failed();
}

// ---- About box ------------------------------------------------------------------

void TForm1::Oprogramu1Click()
{
    // The box stays usable because it is not a child of the window disabled here.
    setEnabled(false);
    Form3()->showOver(this);
}
