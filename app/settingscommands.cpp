// Main-window handlers of the settings and navigation: the settings file, the
// Options dialog, and the handlers of the recent files and the left panel.

#include "app/tform1.h"

#include "platform/inivalue.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "platform/toolwindows.h"
#include "settings/filemask.h"
#include "settings/filepanel.h"
#include "settings/history.h"
#include "settings/leftpanel.h"
#include "settings/recentfiles.h"
#include "settings/settingsini.h"
#include "settings/settingskeys.h"
#include "settings/tform5.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QMap>
#include <QMenu>

#include <climits>

namespace {

// A path with a line break cannot stand on a line of the settings file; such a
// file is simply not recorded there.
bool recordable(const QString &path)
{
    return !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r'));
}

// A section's keys (lower case, as keys do not depend on case) with their values.
QHash<QString, QString> keyTable(const QList<QPair<QString, QString>> &section)
{
    QHash<QString, QString> table;
    for (const auto &entry : section)
        table.insert(entry.first.toLower(), entry.second);
    return table;
}

// The number k of a key "file<k>" (decimal, no leading zeros), or -1.
qint64 fileKeyNumber(const QString &lowerKey)
{
    if (!lowerKey.startsWith(settingskeys::FilePrefix))
        return -1;
    const QString digits = lowerKey.mid(settingskeys::FilePrefix.size());
    if (digits.isEmpty() || digits.size() > 18 ||
        (digits.size() > 1 && digits.at(0) == QLatin1Char('0')))
        return -1;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return digits.toLongLong();
}

} // namespace

void TForm1::setupSettings()
{
    m_leftPanel = new FilePanel(centralLayout->parentWidget(), centralLayout, this);
    connect(m_leftPanel, &FilePanel::FileListBox1DblClick, this, &TForm1::FileListBox1DblClick);
    // A checkable action has toggled itself before triggered arrives; the
    // handler does the toggling.
    connect(Panelprojektu1, &QAction::triggered, this, [this] {
        Panelprojektu1->setChecked(!Panelprojektu1->isChecked());
        Panelprojektu1Click();
    });
    connect(Monosti1, &QAction::triggered, this, &TForm1::Monosti1Click);
    m_recentFiles = new RecentFiles(
        Otevtposledn1, [this](const QString &path) { return FindTab(path) != -1; }, this);
    connect(m_recentFiles, &RecentFiles::chosen, this, &TForm1::openFile);
}

void TForm1::createForm5()
{
    Form5 = new TForm5();
    new toolwindows::WindowKeeper(this, Form5);
}

void TForm1::checkSettingsWrite(bool ok)
{
    if (ok || settingsFailureShown || !settingsIni)
        return;
    settingsFailureShown = true;
    messages::error(this, texts::settingsNotSaved(settingsIni->path(), settingsIni->errorText()));
}

// ---- Settings file -------------------------------------------------------------

void TForm1::LoadSettings()
{
    settingsIni = new SettingsIni(SettingsIni::locate(m_programDir), this);
    // Where another copy of the program runs too, its recent files and reopen
    // entries survive the rewrites of these lists at our close.
    settingsIni->setListSection(settingskeys::AutoFiles, 0, true);
    settingsIni->setListSection(settingskeys::History, 1, false);
    QStringList recent;

    // One look at the file: a corrupt count cannot make the loop read on and on,
    // as it stops at the first entry that is missing.
    const QHash<QString, QString> keys = keyTable(settingsIni->readSection(settingskeys::History));
    const int n = inivalue::readInteger(keys.value(settingskeys::Count), 0);
    bool stopped = false;
    for (qint64 k = 1; k <= n; ++k) {
        const QString v = keys.value(settingskeys::fileKey(k));
        if (v.isEmpty()) {
            stopped = true;
            break;
        }
        recent.append(v);
    }
    m_recentFiles->load(recent);
    if (n > 0 && !stopped)
        Otevtposledn1->menuAction()->setEnabled(true);
}

void TForm1::restoreLeftPanel()
{
    if (!settingsIni->readBool(settingskeys::Main, settingskeys::Panel, false))
        return;
    if (settingsIni->readBool(settingskeys::Main, settingskeys::PanelShown, false))
        Panelprojektu1Click();
    m_leftPanel->restore(
        settingsIni->readInteger(settingskeys::Main, settingskeys::Filter, 0),
        settingsIni->readInteger(settingskeys::Main, settingskeys::PanelSize, 169));
}

void TForm1::reopenDocuments()
{
    if (!settingsIni->readBool(settingskeys::Main, settingskeys::AutoOpen, false))
        return;
    // Only the entries really recorded below the count are opened, in the order
    // of their numbers, whatever the count claims.
    const QList<QPair<QString, QString>> section =
        settingsIni->readSection(settingskeys::AutoFiles);
    const QHash<QString, QString> keys = keyTable(section);
    const int n = inivalue::readInteger(keys.value(settingskeys::Count), 0);
    QMap<qint64, QString> entries;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const qint64 k = fileKeyNumber(it.key());
        if (k >= 0 && k < n)
            entries.insert(k, it.value());
    }
    QStringList missing;
    for (const QString &path : std::as_const(entries)) {
        // What is there but is no ordinary file is left to otevri, which says what it is.
        const QFileInfo info(path);
        if (!path.isEmpty() && (!info.exists() || info.isDir())) {
            missing.append(path);
            continue;
        }
        otevri(path);
    }
    if (documentCount() > 0)
        setTabIndex(0);
    if (!missing.isEmpty())
        messages::error(this, texts::filesMissing(missing));
}

void TForm1::readSmartEnter()
{
    smartIndent().setEnabled(
        settingsIni->readBool(settingskeys::Main, settingskeys::EnterJump, false));
}

void TForm1::Monosti1Click()
{
    // One command: one look at the file and, after OK, one write.
    settingsIni->beginBatch();
    Form5->CheckBox1->setChecked(
        settingsIni->readBool(settingskeys::Main, settingskeys::Panel, false));
    Form5->CheckBox2->setChecked(
        settingsIni->readBool(settingskeys::Main, settingskeys::AutoOpen, false));
    Form5->enterjmp->setChecked(
        settingsIni->readBool(settingskeys::Main, settingskeys::EnterJump, false));
    if (!Form5->execute(this)) {
        checkSettingsWrite(settingsIni->endBatch());
        return;
    }
    checkSettingsWrite(settingsIni->writeBool(settingskeys::Main, settingskeys::Panel,
                                              Form5->CheckBox1->isChecked()));
    checkSettingsWrite(settingsIni->writeBool(settingskeys::Main, settingskeys::AutoOpen,
                                              Form5->CheckBox2->isChecked()));
    checkSettingsWrite(settingsIni->writeBool(settingskeys::Main, settingskeys::EnterJump,
                                              Form5->enterjmp->isChecked()));
    checkSettingsWrite(settingsIni->endBatch());
    smartIndent().setEnabled(Form5->enterjmp->isChecked());
}

void TForm1::FormClose()
{
    if (!settingsIni)
        return;
    settingsIni->beginBatch();
    checkSettingsWrite(settingsIni->eraseSection(settingskeys::History));
    int written = 0;
    for (const QString &path : m_recentFiles->list()) {
        if (recordable(path))
            checkSettingsWrite(settingsIni->writeString(settingskeys::History,
                                                        settingskeys::fileKey(++written), path));
    }
    checkSettingsWrite(
        settingsIni->writeInteger(settingskeys::History, settingskeys::Count, written));

    if (settingsIni->readBool(settingskeys::Main, settingskeys::Panel, false)) {
        checkSettingsWrite(settingsIni->writeBool(settingskeys::Main, settingskeys::PanelShown,
                                                  Panelprojektu1->isChecked()));
        checkSettingsWrite(settingsIni->writeInteger(settingskeys::Main, settingskeys::PanelSize,
                                                     m_leftPanel->panel()->width()));
        checkSettingsWrite(settingsIni->writeInteger(settingskeys::Main, settingskeys::Filter,
                                                     m_leftPanel->filterBox()->currentIndex()));
    }
    // The whole close, from the reset of the reopen list on, is one write.
    checkSettingsWrite(settingsIni->finish());
    delete settingsIni;
    settingsIni = nullptr;
}

void TForm1::resetReopenList()
{
    if (!settingsIni)
        return;
    checkSettingsWrite(settingsIni->eraseSection(settingskeys::AutoFiles));
    checkSettingsWrite(settingsIni->writeInteger(settingskeys::AutoFiles, settingskeys::Count, 0));
}

void TForm1::appendToReopenList(const QString &path)
{
    if (!settingsIni || !recordable(path))
        return;
    const int c = qBound(
        0, settingsIni->readInteger(settingskeys::AutoFiles, settingskeys::Count, 0), INT_MAX - 1);
    checkSettingsWrite(
        settingsIni->writeString(settingskeys::AutoFiles, settingskeys::fileKey(c), path));
    checkSettingsWrite(
        settingsIni->writeInteger(settingskeys::AutoFiles, settingskeys::Count, c + 1));
}

// ---- Recent files ----------------------------------------------------------------

void TForm1::HistoryAdd(const QString &path)
{
    m_recentFiles->HistoryAdd(path);
}

void TForm1::Otevtposledn1Click()
{
    m_recentFiles->Otevtposledn1Click();
}

void TForm1::history_open(QAction *sender)
{
    m_recentFiles->history_open(sender);
}

// ---- Left panel ------------------------------------------------------------------

void TForm1::Panelprojektu1Click()
{
    const bool v = !Panelprojektu1->isChecked();
    Panelprojektu1->setChecked(v);
    m_leftPanel->setShown(v);
}

void TForm1::Splitter1CanResize(int newSize, bool &accept)
{
    m_leftPanel->Splitter1CanResize(newSize, accept);
}

void TForm1::Panel1Resize()
{
    m_leftPanel->Panel1Resize();
}

void TForm1::Panel2Resize()
{
    m_leftPanel->Panel2Resize();
}

void TForm1::Panel3Resize()
{
    m_leftPanel->Panel3Resize();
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
