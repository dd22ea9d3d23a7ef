/*
 * Runs the page check on a worker thread and keeps the spelling marks of the open documents in
 * step with their options. A check copies what it needs on the window's thread, collects its
 * findings in a Result and posts that back; the generation number decides whether the panel still
 * takes it. Menu toggles change the option members first and then write them to the settings; the
 * spelling ones also rebuild the marks.
 */
#include "app/pagechecks.h"

#include "app/tform1.h"
#include "checks/htmlcheck.h"
#include "checks/linkcheck.h"
#include "checks/speller.h"
#include "checks/spellmarks.h"
#include "platform/editor.h"
#include "platform/menushortcuts.h"
#include "platform/resultspanel.h"
#include "settings/filepanel.h"
#include "settings/leftpanel.h"
#include "settings/programsettings.h"
#include "settings/settingsini.h"
#include "textengine/highlighters.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>

#include <algorithm>

// Filled by the worker, then copied into the queued call to showResult, so the two threads never
// work on the same instance.
struct PageChecks::Result
{
    // Value of m_generation when the check began; showResult drops the result if the two differ by
    // then.
    quint64 generation = 0;
    QList<ResultRow> rows;
    int errors = 0, warnings = 0, accessibility = 0, links = 0;
    QString note; // what was not checked, and why
};

namespace {

QString personalWordList()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/slovnik.txt");
}

// Line and column (from 1) of each offset of text, offsets in ascending order.
class LineIndex
{
public:
    explicit LineIndex(const QString &text)
    {
        m_starts.append(0);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A CR directly before an LF is passed over and the LF counts, so CRLF makes one break
            // while a lone CR makes its own. For a, CR, LF, b the starts are 0 and 3.
            if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text.at(i + 1) != u'\n')))
                m_starts.append(i + 1);
        }
    }
    void place(qsizetype offset, int &line, int &column) const
    {
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        const qsizetype index = it - m_starts.begin() - 1;
        line = int(index) + 1;
        column = int(offset - m_starts.at(index)) + 1;
    }

private:
    QList<qsizetype> m_starts;
};

} // namespace

PageChecks::PageChecks(TForm1 *window) : QObject(window), m_window(window)
{
    // Needs the window's main menu already built; the state of the items comes later, from
    // readSettings.
    buildMenus();
}

checks::Speller *PageChecks::speller()
{
    // Made when the spelling is first marked: its dictionaries' broker costs
    // the start more than the window's own parts, and the marks are off at first.
    if (!m_speller)
        m_speller = std::make_unique<checks::Speller>(personalWordList());
    return m_speller.get();
}

PageChecks::~PageChecks()
{
    // The check under way reads nothing of ours, but its thread must end
    // before its object goes.
    for (QThread *thread : std::as_const(m_threads)) {
        thread->wait();
        // The finished handler, which would also remove the thread from the list, needs the event
        // loop and so cannot run during this loop.
        delete thread;
    }
    // The marks were given the speller, so they go here, before the members are destroyed.
    for (const QPointer<checks::SpellMarks> &m : std::as_const(m_marks))
        delete m.data();
    // Made without a parent but possibly placed in the window's splitter since; if it was deleted
    // there, the pointer is null and nothing happens.
    delete m_panel.data();
}

void PageChecks::buildMenus()
{
    const MainMenu &menu = m_window->menu();
    QMenu *tools = menu.Nstroje1;
    QAction *beforeOptions = menu.Monosti1;
    auto *separator = new QAction(tools);
    separator->setSeparator(true);
    tools->insertAction(beforeOptions, separator);
    m_items.checkItem = new QAction(QStringLiteral("&Zkontrolovat HTML"), tools);
    // This and the submenu both go in before the separator, giving check, options, separator, then
    // Monosti1.
    tools->insertAction(separator, m_items.checkItem);
    menu.shortcuts->add(tools, m_items.checkItem, {QKeySequence(Qt::SHIFT | Qt::Key_F9)});
    auto *options = new QMenu(QStringLiteral("Mo&žnosti kontroly"), tools);
    tools->insertMenu(separator, options);
    m_items.warningsItem = options->addAction(QStringLiteral("Hlásit i &varování"));
    m_items.accessibilityItem =
        options->addAction(QStringLiteral("Kontrolovat &přístupnost (úroveň 1)"));
    for (QAction *a : {m_items.warningsItem, m_items.accessibilityItem})
        a->setCheckable(true);
    menu.shortcuts->setEnableRules(
        tools, [this] { m_items.checkItem->setEnabled(m_window->documentCount() > 0); });
    connect(m_items.checkItem, &QAction::triggered, this, &PageChecks::check);
    // toggled comes from setChecked as well as from a click, which is why readSettings has to
    // block it.
    connect(m_items.warningsItem, &QAction::toggled, this, [this](bool on) {
        m_htmlOptions.warnings = on;
        writeOptions();
    });
    connect(m_items.accessibilityItem, &QAction::toggled, this, [this](bool on) {
        m_htmlOptions.accessibility = on;
        writeOptions();
    });

    QMenu *view = menu.Zobrazit1;
    view->addSeparator();
    m_items.spellingItem = view->addAction(QStringLiteral("&Kontrolovat pravopis"));
    m_items.commentsItem = view->addAction(QStringLiteral("Pravopis i v p&oznámkách"));
    for (QAction *a : {m_items.spellingItem, m_items.commentsItem})
        a->setCheckable(true);
    connect(m_items.spellingItem, &QAction::toggled, this, &PageChecks::setSpelling);
    connect(m_items.commentsItem, &QAction::toggled, this, &PageChecks::setSpellingComments);
}

void PageChecks::readSettings()
{
    const SettingsIni *ini = m_window->programSettings()->file();
    m_htmlOptions = checks::readHtmlCheckOptions(*ini);
    m_spelling = checks::readSpellingOptions(*ini);
    // Unblocked, each setChecked that changes an item would write the settings back, and the
    // spelling items would rebuild the marks as well; markAll below does that once.
    const QSignalBlocker a(m_items.warningsItem), b(m_items.accessibilityItem),
        c(m_items.spellingItem), d(m_items.commentsItem);
    m_items.warningsItem->setChecked(m_htmlOptions.warnings);
    m_items.accessibilityItem->setChecked(m_htmlOptions.accessibility);
    m_items.spellingItem->setChecked(m_spelling.check);
    m_items.commentsItem->setChecked(m_spelling.comments);
    markAll();
}

void PageChecks::writeOptions()
{
    SettingsIni *ini = m_window->programSettings()->file();
    checks::writeHtmlCheckOptions(*ini, m_htmlOptions);
    checks::writeSpellingOptions(*ini, m_spelling);
}

// ---- The HTML check --------------------------------------------------------

void PageChecks::check()
{
    Editor *editor = m_window->currentEditor();
    if (!editor)
        return;
    if (!m_panel) {
        m_panel = new ResultsPanel();
        m_panel->setTitle(QStringLiteral("Kontrola stránky"));
        connect(m_panel, &ResultsPanel::activated, this, &PageChecks::goToRow);
        connect(m_panel, &ResultsPanel::stopRequested, this, [this] {
            // The checker cannot be interrupted; its findings are let go.
            ++m_generation;
            // No result will arrive to end the busy state, because showResult ignores the old
            // generation.
            m_panel->setBusy(false);
            m_panel->setStatus(QStringLiteral("Kontrola zastavena"));
        });
    }
    const QString path = m_window->currentPath();
    // The highlighters are compared by address, so the kind of document follows from its file
    // name, not its text. If neither matches, the thread checks nothing and returns just a note.
    const bool css = textengine::highlighterForFileName(path) == &textengine::cssHighlighter();
    const bool markup = textengine::highlighterForFileName(path) == &textengine::htmlHighlighter();
    const QString documentDir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    QString siteRoot;
    if (FilePanel *left = m_window->leftPanel())
        siteRoot = left->folderList()->directory();
    // A copy for the thread: toggling an option changes later checks, not the one under way.
    const checks::HtmlCheckOptions options = m_htmlOptions;

    // goToRow returns to this editor even after a change of tab; the pointer turns null once the
    // editor is destroyed.
    m_checkedEditor = editor;
    m_panel->clear();
    m_panel->setBusy(true);
    m_panel->setStatus(QStringLiteral("Kontroluje se…"));
    m_window->showResultsPanel(m_panel);
    // Outdates a check still running: with check 4 under way this makes 5, and the result of 4 is
    // dropped on arrival.
    const quint64 generation = ++m_generation;
    const textengine::TextSnapshot snapshot = editor->snapshot();
    QThread *thread =
        QThread::create([this, snapshot, css, markup, documentDir, siteRoot, options, generation] {
            Result result;
            result.generation = generation;
            if (!markup && !css)
                result.note = QStringLiteral("kontroluje se jen HTML, PHP a CSS");
            else if (documentDir.isEmpty())
                result.note =
                    QStringLiteral("relativní odkazy se nekontrolují, dokument ještě není uložen");
            const QString text = snapshot.toString();
            if (markup) {
                for (const checks::HtmlFinding &f : checks::checkHtml(text, options)) {
                    ResultRow row;
                    // Findings count from 0, rows from 1. A finding at line -1 has no place: it
                    // becomes 0, 0, sorts to the top, and goToRow leaves the caret alone for it.
                    row.line = f.line + 1;
                    row.column = f.line < 0 ? 0 : f.column + 1;
                    row.kind = checks::levelName(f.level);
                    row.text = f.message;
                    result.rows.append(row);
                    // The conditional selects the counter to increment; a level that is neither
                    // error nor warning counts as accessibility.
                    ++(f.level == checks::HtmlFinding::Level::Error     ? result.errors
                       : f.level == checks::HtmlFinding::Level::Warning ? result.warnings
                                                                        : result.accessibility);
                }
            }
            if (markup || css) {
                const LineIndex lines(text);
                checks::LinkChecker checker(documentDir, siteRoot);
                for (const checks::LinkProblem &p :
                     checker.check(checks::findLinkReferences(text, css))) {
                    ResultRow row;
                    lines.place(p.reference.offset, row.line, row.column);
                    row.kind = QStringLiteral("Odkaz");
                    row.text = p.reference.address + QStringLiteral(": ") + p.message;
                    // The row's text begins with the address, so for "a.png" the mark covers its
                    // first 5 characters.
                    row.markStart = 0;
                    row.markLength = int(p.reference.address.size());
                    result.rows.append(row);
                    ++result.links;
                }
            }
            // Merges the HTML findings and the links by line, then column. Being stable, it keeps
            // an HTML finding before a link at the same place.
            std::stable_sort(result.rows.begin(), result.rows.end(),
                             [](const ResultRow &a, const ResultRow &b) {
                                 return std::pair(a.line, a.column) < std::pair(b.line, b.column);
                             });
            // Hands the result to the window's thread. The destructor waits for this thread, so
            // the object still exists when the call is posted.
            QMetaObject::invokeMethod(
                this, [this, result] { showResult(result); }, Qt::QueuedConnection);
        });
    // Listed before the start, so isChecking is true as soon as check returns.
    m_threads.append(thread);
    // Runs in the window's thread, queued behind the call to showResult, so isChecking is still
    // true while checked is emitted.
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.removeOne(thread);
        thread->deleteLater();
    });
    thread->start();
}

void PageChecks::showResult(const Result &result)
{
    if (result.generation != m_generation || !m_panel)
        return;
    m_panel->setBusy(false);
    m_panel->addRows(result.rows);
    QString status = result.rows.isEmpty()
                         ? QStringLiteral("Nic nenalezeno")
                         : QStringLiteral("Chyb: %1, varování: %2, chybějících souborů: %3")
                               .arg(result.errors)
                               .arg(result.warnings)
                               .arg(result.links);
    if (result.accessibility > 0)
        status += QStringLiteral(", přístupnost: %1").arg(result.accessibility);
    if (!result.note.isEmpty())
        status += QStringLiteral(" (") + result.note + u')';
    m_panel->setStatus(status);
    // The focus moves only when there is a row to go to and the panel was not hidden during the
    // check.
    if (m_panel->rowCount() > 0 && m_panel->isVisible())
        m_panel->focusFirstRow();
    Q_EMIT checked();
}

void PageChecks::goToRow(int index)
{
    Editor *editor = m_checkedEditor;
    if (!editor || !m_panel)
        return;
    for (int i = 0; i < m_window->documentCount(); ++i)
        if (m_window->documentEditor(i) == editor && m_window->tabIndex() != i) {
            m_window->setTabIndex(i);
            m_window->TabControl1Change();
        }
    const ResultRow &row = m_panel->row(index);
    // The text may have changed since the check: a line past the end moves nothing, and column 15
    // on a line of 10 characters becomes the line's end.
    if (row.line >= 1 && row.line <= editor->lineCount()) {
        const int line = row.line - 1;
        const int lineLength = editor->line(line).size();
        editor->setSelStart(editor->lineStart(line) + std::clamp(row.column - 1, 0, lineLength));
        editor->ensureCaretVisible();
        m_window->pohyb();
    }
    editor->setFocus(Qt::OtherFocusReason);
}

// ---- Spelling --------------------------------------------------------------

void PageChecks::documentAdded(Editor *editor)
{
    if (!m_spelling.check)
        return;
    auto *marks = new checks::SpellMarks(editor, *speller(), m_spelling.comments);
    // A change of words reported by one document's marks affects the others too, so all of them
    // are refreshed.
    connect(marks, &checks::SpellMarks::wordsChanged, this, [this] {
        for (const QPointer<checks::SpellMarks> &m : std::as_const(m_marks))
            if (m)
                m->refresh();
    });
    connect(marks, &checks::SpellMarks::noDictionary, this, [this](const QString &language) {
        // The set is never cleared, so a language is reported once in the life of this object,
        // however often the marks are rebuilt.
        if (m_languagesReported.contains(language))
            return;
        m_languagesReported.insert(language);
        m_window->statusBar()->showMessage(
            QStringLiteral("Pro jazyk „%1“ není nainstalován slovník, pravopis se nekontroluje")
                .arg(language),
            15000);
    });
    m_marks.append(marks);
}

checks::SpellMarks *PageChecks::spellMarks(Editor *editor) const
{
    // Entries whose marks are gone stay in the list as null pointers until markAll clears it. The
    // result is null for an editor without marks, as when the spelling is off.
    for (const QPointer<checks::SpellMarks> &m : m_marks)
        if (m && m->editor() == editor)
            return m;
    return nullptr;
}

void PageChecks::markAll()
{
    for (const QPointer<checks::SpellMarks> &m : std::as_const(m_marks))
        delete m.data();
    m_marks.clear();
    // With the spelling off documentAdded returns at once, so just the removal above takes effect.
    for (int i = 0; i < m_window->documentCount(); ++i)
        documentAdded(m_window->documentEditor(i));
}

void PageChecks::setSpelling(bool on)
{
    // Set before markAll, since documentAdded decides by it.
    m_spelling.check = on;
    writeOptions();
    markAll();
}

void PageChecks::setSpellingComments(bool on)
{
    m_spelling.comments = on;
    writeOptions();
    // The marks get this option when they are made, so a change needs new ones.
    markAll();
}
