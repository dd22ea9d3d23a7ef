// The commands of the "Soubor" menu that create, open, save and close
// documents, and the close sequence of the application.

#include "app/tform1.h"

#include "app/documentset.h"
#include "platform/captions.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/formatdialog.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "settings/programsettings.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

void TForm1::offerInterruptedSaves()
{
    // Each save is settled on its own: declining forgets it, and a failed restore is reported with
    // the backup's path before the loop goes on.
    for (const textfile::InterruptedSave &save : textfile::interruptedSaves()) {
        if (!messages::confirmYesNo(this, texts::interruptedSave(save.target, save.backup))) {
            textfile::forgetInterruptedSave(save);
            continue;
        }
        QString error;
        if (!textfile::restoreInterruptedSave(save, error))
            messages::error(this,
                            texts::interruptedSaveNotRestored(save.target, save.backup, error));
    }
}

void TForm1::Przdn1Click()
{
    otevri(QString());
    TabControl1Change();
}

void TForm1::Otevt1Click()
{
    if (OpenDialog1()->execute())
        openFile(OpenDialog1()->fileName());
}

void TForm1::openFile(QString path)
{
    // A device, a named pipe or a link to one is there: opening it says what it is.
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts as missing. A folder gets the
    // same message, and the file list is refreshed because it may be out of date.
    if (!info.exists() || info.isDir()) {
        messages::error(this, texts::FileMissing);
        refreshFileList();
        return;
    }
    const int i = FindTab(path);
    if (i >= 0) {
        messages::information(this, texts::AlreadyOpen);
        // An open file is brought forward instead of loaded again, which keeps one tab per path.
        setTabIndex(i);
    } else if (!otevri(path)) {
        // otevri() has already reported the error and reselected the earlier tab.
        return;
    }
    TabControl1Change();
}

void TForm1::Uloit1Click()
{
    // The file is written while the user goes on; the callers that need it
    // written wait for it (waitForCurrentSave).
    const QString path = currentPath();
    if (path.isEmpty())
        Uloitjako1Click();
    else
        m_documents->startSavingCurrent(path);
}

void TForm1::Uloitjako1Click()
{
    SaveDialog1()->setFilterIndex(1);
    SaveDialog1()->setFileName(m_tabs->tabs().at(tabIndex()));
    if (!SaveDialog1()->execute())
        return;
    const QString path = SaveDialog1()->fileName();
    if (FindTab(path) >= 0) {
        messages::error(this, texts::openInThisProgram(path));
        return;
    }
    if (ulozit(path))
        m_tabs->setCaption(tabIndex(), captions::forPath(path));
}

void TForm1::Zavt1Click()
{
    if (zavrit())
        TabControl1Change();
}

void TForm1::Uloitve1Click()
{
    const int remembered = tabIndex();
    for (int i = 0; i < documentCount(); ++i) {
        setTabIndex(i);
        Uloit1Click();
        // One at a time, so that the recent files list them in this order.
        m_documents->waitForCurrentSave();
    }
    setTabIndex(remembered);
}

void TForm1::Tisk1Click()
{
    Editor *editor = currentEditor();
    if (!editor)
        return;
    const QString path = currentPath();
    const QString title =
        path.isEmpty() ? m_tabs->tabs().value(tabIndex()) : QFileInfo(path).fileName();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Tisk"));
    // What is printed is the whole document; a range of pages the dialog offers.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (editor->print(&printer, title) == 0)
        messages::error(this, texts::PrintFailed);
}

void TForm1::chooseFileFormat()
{
    Editor *editor = currentEditor();
    if (!editor)
        return;
    const QString path = currentPath();
    FormatDialog::Document document;
    document.format = editor->fileFormat();
    document.byteOrderMark = editor->startsWithByteOrderMark();
    document.ownBreaksPossible = editor->hasOwnBreaks();
    document.canReopen = !path.isEmpty() && QFileInfo(path).isFile();
    document.canChange = !editor->isReadOnly();
    textfile::Encoding declared;
    if (editor->declaredEncoding(declared))
        document.declared = textfile::encodingName(declared);
    FormatDialog dialog(document, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.choice() == FormatDialog::Choice::Reopen) {
        m_documents->reopenCurrent(dialog.reopenEncoding());
        return;
    }
    const textfile::Format chosen = dialog.saveFormat();
    const textfile::Format &was = document.format;
    // A file whose breaks are all alike is offered no "each its own", so
    // the dialog gives one style: the same style is no change.
    const bool sameBreaks = chosen.lineBreak == was.lineBreak &&
                            (chosen.ownBreaks == was.ownBreaks || !document.ownBreaksPossible);
    if (chosen.encoding == was.encoding && sameBreaks &&
        dialog.byteOrderMark() == document.byteOrderMark)
        return;
    editor->chooseFileFormat(chosen, dialog.byteOrderMark());
}

void TForm1::Zavtve1Click()
{
    // zavrit() selects the last remaining tab after each closing, so the loop needs no index. A
    // refusal stops it, and documents closed before that stay closed.
    while (documentCount() > 0) {
        if (!zavrit()) {
            m_documents->closeRefused();
            return;
        }
        TabControl1Change();
    }
}

void TForm1::FormCloseQuery(bool &canClose)
{
    // Saves under way end first, as saves of the documents still open.
    m_documents->waitForSaves();
    // The reset and every append of the reopen list reach the file in one write.
    m_settings->beginBatch();
    m_documents->startClosing();
    setTabIndex(0);
    resetReopenList();
    Zavtve1Click();
    canClose = m_documents->finishClosing();
    m_settings->endBatch();
}
