// The commands of the "Soubor" menu that create, open, save and close
// documents, the one save operation they all go through, and the close
// sequence of the application.

#include "app/captions.h"
#include "app/tform1.h"

#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "recovery/documentsafety.h"
#include "settings/settingsini.h"

#include <QFileInfo>

static const char *const saveFailed = "Nepodařilo se uložit";

bool TForm1::ulozit(const QString &path)
{
    Editor *editor = currentEditor();
    if (!safety->mayOverwrite(editor, path))
        return false;
    QString problem;
    if (!safety->saveFile(editor, path, editor->fileBytes(), problem)) {
        messages::error(this, QString::fromUtf8(saveFailed) + QStringLiteral("\r\n") + problem);
        return false;
    }
    FilePaths[tabIndex()] = path;
    editor->setFileName(path);
    editor->setModified(false);
    HistoryAdd(path);
    refreshFileList();
    setStatus(1, QString());
    if (Closing)
        appendToReopenList(path);
    return true;
}

void TForm1::offerInterruptedSaves()
{
    for (const textfile::InterruptedSave &save : textfile::interruptedSaves()) {
        const QString question =
            QString::fromUtf8("Ukládání souboru\r\n%1\r\nnebylo dokončeno, protože program byl "
                              "nečekaně ukončen, a soubor může být neúplný. Jeho původní obsah "
                              "je v záložní kopii\r\n%2\r\n\r\nVrátit původní obsah do "
                              "souboru? (Ne: soubor i záložní kopie zůstanou, jak jsou.)")
                .arg(save.target, save.backup);
        if (!messages::confirmYesNo(this, question)) {
            textfile::forgetInterruptedSave(save);
            continue;
        }
        QString error;
        if (!textfile::restoreInterruptedSave(save, error))
            messages::error(this, QString::fromUtf8("Původní obsah se do souboru\r\n%1\r\n"
                                                    "nepodařilo vrátit, záložní kopie %2 "
                                                    "zůstala.\r\n%3")
                                      .arg(save.target, save.backup, error));
    }
}

void TForm1::Przdn1Click()
{
    otevri(QString());
    TabControl1Change();
}

void TForm1::Otevt1Click()
{
    if (OpenDialog1->execute())
        openFile(OpenDialog1->fileName());
}

void TForm1::openFile(QString path)
{
    // A device, a named pipe or a link to one is there: opening it says what it is.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        messages::error(this, QStringLiteral("Soubor neexistuje, je možné že byl smazán"));
        refreshFileList();
        return;
    }
    const int i = FindTab(path);
    if (i >= 0) {
        messages::information(this, QStringLiteral("Soubor je již otevřen"));
        setTabIndex(i);
    } else if (!otevri(path)) {
        return;
    }
    TabControl1Change();
}

void TForm1::Uloit1Click()
{
    const QString &path = FilePaths.at(tabIndex());
    if (path.isEmpty())
        Uloitjako1Click();
    else
        ulozit(path);
}

void TForm1::Uloitjako1Click()
{
    SaveDialog1->setFilterIndex(1);
    SaveDialog1->setFileName(TabControl1->tabs().at(tabIndex()));
    if (!SaveDialog1->execute())
        return;
    const QString path = SaveDialog1->fileName();
    if (FindTab(path) >= 0) {
        messages::error(this, path + QStringLiteral("\r\nsoubor je již otevřen v tomto programu"));
        return;
    }
    if (ulozit(path))
        TabControl1->setCaption(tabIndex(), captions::forPath(path));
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
    }
    setTabIndex(remembered);
}

void TForm1::Zavtve1Click()
{
    while (documentCount() > 0) {
        if (!zavrit()) {
            CloseCancelled = true;
            return;
        }
        TabControl1Change();
    }
}

void TForm1::FormCloseQuery(bool &canClose)
{
    // The reset and every append of the reopen list reach the file in one write.
    if (settingsIni)
        settingsIni->beginBatch();
    Closing = true;
    setTabIndex(0);
    resetReopenList();
    canClose = false;
    CloseCancelled = false;
    Zavtve1Click();
    Closing = false;
    if (!CloseCancelled)
        canClose = true;
    if (settingsIni)
        checkSettingsWrite(settingsIni->endBatch());
}
