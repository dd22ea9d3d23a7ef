// Main-window handlers of the settings and navigation: the settings file, the
// Options dialog, and the handlers of the recent files and the left panel.

#include "app/tform1.h"

#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/starthint.h"
#include "platform/tabstrip.h"
#include "platform/toolwindows.h"
#include "settings/filemask.h"
#include "settings/filepanel.h"
#include "settings/history.h"
#include "settings/leftpanel.h"
#include "settings/programsettings.h"
#include "settings/recentfiles.h"
#include "settings/tform5.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>

void TForm1::setupSettings()
{
    m_settings = new ProgramSettings(this);
    // Connected before LoadSettings opens the file, so a failed write at any later point is shown
    // to the user.
    connect(m_settings, &ProgramSettings::writeFailed, this,
            [this](const QString &path, const QString &reason) {
                messages::error(this, texts::settingsNotSaved(path, reason));
            });
    m_leftPanel = new FilePanel(m_centralLayout->parentWidget(), m_centralLayout, this);
    connect(m_leftPanel, &FilePanel::FileListBox1DblClick, this, &TForm1::FileListBox1DblClick);
    // A checkable action has toggled itself before triggered arrives; the
    // handler does the toggling.
    connect(m_menu.Panelprojektu1, &QAction::triggered, this, [this] {
        // Undoes Qt's own toggle, because Panelprojektu1Click takes the item's state as the one
        // before the click. A checked item arrives unchecked, is checked again here, and the
        // handler then unchecks it and hides the panel.
        m_menu.Panelprojektu1->setChecked(!m_menu.Panelprojektu1->isChecked());
        Panelprojektu1Click();
    });
    connect(m_menu.Monosti1, &QAction::triggered, this, &TForm1::Monosti1Click);
    // The callback lets the list ask whether a path is open in a tab at that moment.
    m_recentFiles = new RecentFiles(
        m_menu.Otevtposledn1, [this](const QString &path) { return FindTab(path) != -1; }, this);
    connect(m_recentFiles, &RecentFiles::chosen, this, &TForm1::openFile);

    // The empty page area offers what starts work.
    m_startHint = new StartHint;
    m_startHint->addCommand(QStringLiteral("Nový"), m_menu.Przdn1);
    m_startHint->addCommand(QStringLiteral("Otevřít"), m_menu.Otevt1);
    // Given as a function, not a list, so the hint can ask for the current files whenever it needs
    // them.
    m_startHint->setRecentFiles([this] { return m_recentFiles->list(); });
    connect(m_startHint, &StartHint::recentChosen, this, &TForm1::openFile);
    m_tabs->setEmptyPage(m_startHint);
    connect(m_menu.Otevtposledn1, &QMenu::aboutToShow, this, &TForm1::Otevtposledn1Click);
}

void TForm1::createForm5()
{
    m_form5 = new TForm5();
    // The dialog is made without a Qt parent; the keeper ties it to this window.
    new toolwindows::WindowKeeper(this, m_form5);
}

// ---- Settings file -------------------------------------------------------------

const SettingsIni *TForm1::settings() const
{
    return m_settings->file();
}

void TForm1::LoadSettings()
{
    m_settings->open(m_programDir);
    const ProgramSettings::RecentFiles recent = m_settings->recentFiles();
    m_recentFiles->load(recent.paths);
    // Only ever enables the submenu; Soubor1Click later sets it by whether the submenu has
    // actions.
    if (recent.complete && !recent.paths.isEmpty())
        m_menu.Otevtposledn1->menuAction()->setEnabled(true);
}

void TForm1::restoreLeftPanel()
{
    if (!m_settings->options().keepPanel)
        return;
    const ProgramSettings::PanelState state = m_settings->panelState();
    // The click handler toggles, so this shows the panel only because the menu item is still
    // unchecked at the start.
    if (state.shown)
        Panelprojektu1Click();
    // Filter and width are restored for a hidden panel too, ready for when it is shown.
    m_leftPanel->restore(state.filter, state.width);
}

void TForm1::reopenDocuments()
{
    if (!m_settings->options().reopen)
        return;
    QStringList missing;
    for (const QString &path : m_settings->reopenList()) {
        // What is there but is no ordinary file is left to otevri, which says what it is.
        const QFileInfo info(path);
        // Missing files and folders are gathered for one message after the loop, so a single bad
        // entry does not stop the others from opening.
        if (!path.isEmpty() && (!info.exists() || info.isDir())) {
            missing.append(path);
            continue;
        }
        otevri(path);
    }
    // Opening moves through the tabs; the start ends on the first one.
    if (documentCount() > 0)
        setTabIndex(0);
    if (!missing.isEmpty())
        messages::error(this, texts::filesMissing(missing));
}

void TForm1::readSmartEnter()
{
    smartIndent().setEnabled(m_settings->options().smartEnter);
}

void TForm1::Monosti1Click()
{
    // One command: one look at the file and, after OK, one write.
    m_settings->beginBatch();
    // The dialog works on a copy: its boxes are filled from it, and the settings change only after
    // OK. An option without a box here keeps its value, since the whole copy is stored.
    ProgramSettings::Options options = m_settings->options();
    TForm5 *form = Form5();
    form->CheckBox1->setChecked(options.keepPanel);
    form->CheckBox2->setChecked(options.reopen);
    form->enterjmp->setChecked(options.smartEnter);
    if (form->execute(this)) {
        options.keepPanel = form->CheckBox1->isChecked();
        options.reopen = form->CheckBox2->isChecked();
        options.smartEnter = form->enterjmp->isChecked();
        m_settings->setOptions(options);
        // Applied at once, as readSmartEnter does this only at the start.
        smartIndent().setEnabled(options.smartEnter);
    }
    // Reached after Cancel as well, so that the batch begun above is always ended.
    m_settings->endBatch();
}

void TForm1::FormClose()
{
    // Settings that were not opened get nothing written into them at the close.
    if (!m_settings->isOpen())
        return;
    m_settings->beginBatch();
    m_settings->setRecentFiles(m_recentFiles->list());
    // The same option guards restoreLeftPanel. When it is off, the state stored earlier is left as
    // it is.
    if (m_settings->options().keepPanel)
        m_settings->setPanelState(
            {m_menu.Panelprojektu1->isChecked(), m_leftPanel->filterIndex(), m_leftPanel->width()});
    // The whole close, from the reset of the reopen list on, is one write.
    m_settings->close();
}

void TForm1::resetReopenList()
{
    m_settings->resetReopenList();
}

void TForm1::appendToReopenList(const QString &path)
{
    m_settings->appendToReopenList(path);
}

// ---- Recent files ----------------------------------------------------------------

void TForm1::HistoryAdd(const QString &path)
{
    m_recentFiles->add(path);
}

void TForm1::Otevtposledn1Click()
{
    m_recentFiles->prepareMenu();
}

// ---- Left panel ------------------------------------------------------------------

void TForm1::Panelprojektu1Click()
{
    // The item's check mark is the record of whether the panel is shown. setChecked does not emit
    // triggered, so the handler connected in setupSettings is not called again from here.
    const bool v = !m_menu.Panelprojektu1->isChecked();
    m_menu.Panelprojektu1->setChecked(v);
    m_leftPanel->setShown(v);
}

void TForm1::applyFileMask()
{
    m_leftPanel->applyFileMask();
}

void TForm1::refreshFileList()
{
    m_leftPanel->refreshFileList();
}

void TForm1::FileListBox1DblClick()
{
    openFile(m_leftPanel->fileList()->fileName());
}
