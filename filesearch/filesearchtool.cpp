/*
 * Carries a search in files from the menu item to the opened match. ask() prepares a query, lets
 * the user change it in the dialog, stores it and passes it to run(), which resets the panel and
 * starts the search. From then on the search's signals drive the work: batches of findings become
 * panel rows, counts become the status line, and the end clears the busy state. m_last keeps the
 * latest query for the next ask().
 */
#include "filesearch/filesearchtool.h"

#include "filesearch/filesearchdialog.h"
#include "filesearch/searchsettings.h"
#include "platform/menushortcuts.h"
#include "platform/resultspanel.h"
#include "settings/programsettings.h"
#include "settings/settingsini.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTreeView>

namespace {

// Czech formatting whatever the system's locale, to match the fixed Czech texts around it.
QString number(qint64 n)
{
    return QLocale(QLocale::Czech).toString(qlonglong(n));
}

// Czech: 1 soubor, 2 až 4 soubory, 0 and 5 on (also 22) souborů.
QString searchedText(qint64 n)
{
    if (n == 1)
        return QStringLiteral("Prohledán 1 soubor");
    if (n >= 2 && n <= 4)
        return QStringLiteral("Prohledány %1 soubory").arg(number(n));
    return QStringLiteral("Prohledáno %1 souborů").arg(number(n));
}

// The same three forms as for files: 1 gives "1 shoda", 3 gives "3 shody", 0 and 22 give "0 shod"
// and "22 shod".
QString matchesText(qint64 n)
{
    if (n == 1)
        return QStringLiteral("1 shoda");
    if (n >= 2 && n <= 4)
        return QStringLiteral("%1 shody").arg(number(n));
    return QStringLiteral("%1 shod").arg(number(n));
}

} // namespace

FileSearchTool::FileSearchTool(QWidget *window, FileSearchHost &host, ProgramSettings &settings,
                               MenuShortcuts *shortcuts, QMenu *menu, QAction *after)
    : QObject(window), m_window(window), m_host(host), m_settings(settings)
{
    m_item = new QAction(QStringLiteral("Hledat v &souborech…"), menu);
    const QList<QAction *> items = menu->actions();
    const qsizetype at = after ? items.indexOf(after) : -1;
    // insertAction() inserts before the given action and appends for null. With five items and
    // after at index 2, the new one goes before index 3; with after last, missing from the menu or
    // null, it goes to the end.
    menu->insertAction(at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr, m_item);
    shortcuts->add(menu, m_item,
                   {QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F)});
    connect(m_item, &QAction::triggered, this, [this] { ask(); });

    m_search = new filesearch::FileSearch(this);
    // Made without a parent; the destructor deletes it unless a parent it was given has done so
    // first.
    m_panel = new ResultsPanel;
    m_panel->setTitle(QStringLiteral("Hledání v souborech"));
    connect(m_search, &filesearch::FileSearch::found, this, &FileSearchTool::addFindings);
    connect(m_search, &filesearch::FileSearch::progress, this, &FileSearchTool::showCounts);
    connect(m_search, &filesearch::FileSearch::finished, this, &FileSearchTool::finished);
    connect(m_panel, &ResultsPanel::stopRequested, m_search, &filesearch::FileSearch::stop);
    // A search nobody looks at any more need not go on.
    connect(m_panel, &ResultsPanel::closeRequested, m_search, &filesearch::FileSearch::stop);
    connect(m_panel, &ResultsPanel::activated, this, &FileSearchTool::activate);
}

// Owned by m_window and kept after closing, so later searches use the same dialog.
FileSearchDialog *FileSearchTool::dialog()
{
    // Made at its first use, not with the window.
    if (!m_dialog)
        m_dialog = new FileSearchDialog(m_window);
    return m_dialog;
}

FileSearchTool::~FileSearchTool()
{
    // Comes first because it ends the search with nothing more emitted: the slots here use the
    // panel deleted next. If the window has already destroyed the panel, the QPointer is null and
    // the delete does nothing.
    m_search->cancel();
    // The panel may stand in the window's splitter; it goes with this tool.
    delete m_panel;
}

void FileSearchTool::ask()
{
    // Later sources overwrite earlier ones: the last query, the host's folder, the stored
    // settings, then the document's selection. With nothing selected, the search text from the
    // steps before stays.
    filesearch::Query q = m_last;
    q.folder = m_host.defaultSearchFolder();
    if (const SettingsIni *ini = m_settings.file())
        searchsettings::read(*ini, q);
    const QString selected = m_host.selectedSearchText();
    if (!selected.isEmpty())
        q.pattern = selected;
    FileSearchDialog *asking = dialog();
    asking->setQuery(q);
    // Cancelling changes neither m_last nor the settings, and a search already running goes on.
    if (asking->exec() != QDialog::Accepted)
        return;
    const filesearch::Query chosen = asking->query();
    // Without a settings file the search still runs; the choices then last only in m_last.
    if (SettingsIni *ini = m_settings.file()) {
        m_settings.beginBatch();
        m_settings.check(searchsettings::write(*ini, chosen));
        m_settings.endBatch();
    }
    run(chosen);
}

void FileSearchTool::run(const filesearch::Query &query)
{
    m_last = query;
    // Must precede clear(), or findings of the old search could land among the new rows. cancel()
    // emits no finished, so the old search does not touch the new status either.
    m_search->cancel();
    m_panel->clear();
    m_host.showResultsPanel(m_panel);
    if (!m_search->start(query, m_host.openDocumentTexts())) {
        m_panel->setStatus(QStringLiteral("Hledaný text nelze použít."));
        return;
    }
    m_focusOnFirst = true;
    m_panel->setBusy(true);
    // Shows "Hledá se… Prohledáno 0 souborů, 0 shod" until the first progress arrives.
    showCounts({});
}

void FileSearchTool::addFindings(const QList<filesearch::Finding> &findings)
{
    QList<ResultRow> rows;
    rows.reserve(findings.size());
    for (const filesearch::Finding &f : findings) {
        ResultRow r;
        r.place = f.relativePath;
        r.line = f.line;
        r.column = f.column;
        r.text = f.text;
        r.markStart = f.markStart;
        r.markLength = f.markLength;
        r.kind = f.error ? QStringLiteral("Chyba") : QString();
        r.filePath = f.path;
        rows.append(std::move(r));
    }
    m_panel->addRows(rows);
    // The focus moves once per run, with the first batch that leaves rows in the panel; later
    // batches must not pull the user away from the row they have reached.
    if (m_focusOnFirst && m_panel->rowCount() > 0) {
        m_focusOnFirst = false;
        m_panel->focusFirstRow();
    }
}

// Three files searched, 12 matches, one binary and two huge files give, at the end, "Prohledány 3
// soubory, 12 shod; vynecháno binárních: 1, nad 100 MB: 2." Parts with a zero count are left out.
// While running is true, stopped has no effect.
QString FileSearchTool::statusText(const filesearch::Counts &c, bool running, bool stopped)
{
    QString text = searchedText(c.searched) + QStringLiteral(", ") + matchesText(c.matches);
    QStringList skipped;
    if (c.binary > 0)
        skipped << QStringLiteral("binárních: %1").arg(number(c.binary));
    if (c.huge > 0)
        skipped << QStringLiteral("nad %1 MB: %2")
                       .arg(filesearch::hugeFileSize >> 20)
                       .arg(number(c.huge));
    if (!skipped.isEmpty())
        text += QStringLiteral("; vynecháno ") + skipped.join(QStringLiteral(", "));
    if (c.failed > 0)
        text += QStringLiteral("; chyby: %1").arg(number(c.failed));
    // Matches go on being counted past this limit, so the match count above can be higher than the
    // number of rows.
    if (c.kept >= filesearch::maxFindings)
        text += QStringLiteral("; zobrazeno prvních %1").arg(number(filesearch::maxFindings));
    if (running)
        return QStringLiteral("Hledá se… ") + text;
    return (stopped ? QStringLiteral("Zastaveno. ") : QString()) + text + u'.';
}

void FileSearchTool::showCounts(const filesearch::Counts &counts)
{
    m_panel->setStatus(statusText(counts, true, false));
}

// Reached after a stop as well as a full search; stopped() tells the two apart for the status
// text.
void FileSearchTool::finished(const filesearch::Counts &counts)
{
    m_panel->setBusy(false);
    m_panel->setStatus(statusText(counts, false, m_search->stopped()));
}

void FileSearchTool::activate(int row)
{
    if (row < 0 || row >= m_panel->rowCount())
        return;
    const ResultRow &r = m_panel->row(row);
    if (r.filePath.isEmpty() || r.line <= 0)
        return;
    // An empty match, such as "^" gives, has length 0: the position is passed on with nothing to
    // select.
    m_host.openAtMatch(r.filePath, r.line, r.column, r.markLength > 0 ? r.markLength : 0);
    // The next finding stays one key away.
    m_panel->view()->setFocus(Qt::OtherFocusReason);
}
