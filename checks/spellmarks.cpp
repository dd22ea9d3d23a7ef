/*
 * Keeps the spelling underlines of one editor up to date by passes over its visible lines. A
 * change of view or text restarts m_settle, whose timeout runs pass(); when the lookup time runs
 * out, m_continue starts the next pass as soon as pending events are handled. Passes build on each
 * other through the answers the speller remembers, not through a saved position. The context menu
 * works from m_misspelt, the result of the last pass, checked against the marks the editor still
 * shows.
 */
#include "checks/spellmarks.h"

#include "checks/speller.h"
#include "platform/messages.h"
#include "textengine/highlighters.h"
#include "textengine/linestates.h"
#include "textengine/textdocument.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>

namespace checks {

namespace {

// The page's head, where its language is said.
QString headOf(const textengine::TextDocument &doc)
{
    // Stops after the line that brings head to 16384 characters, and cuts each line at that
    // length, so at most 32768 characters are gathered even from a page written on one line.
    QString head;
    for (qsizetype line = 0; line < doc.lineCount() && head.size() < 16384; ++line)
        head +=
            doc.text(doc.lineStart(line), std::min<qsizetype>(doc.lineLength(line), 16384)) + u'\n';
    return head;
}

// Of a very long line only this much is read.
constexpr qsizetype longestRead = 20000;

} // namespace

SpellMarks::SpellMarks(Editor *editor, Speller &speller, bool comments)
    : QObject(editor), m_editor(editor), m_speller(speller), m_scanner(comments),
      m_states(std::make_unique<textengine::LineStates>(&editor->document()))
{
    // m_states keeps using m_scanner, which is declared before it in the class and so is destroyed
    // after it.
    m_states->setHighlighter(&m_scanner);
    m_states->setChangedHandler([this](qsizetype, qsizetype) { refresh(); });
    connect(&editor->document(), &textengine::TextDocument::changed, this,
            [this](const textengine::TextChange &change) { m_states->documentChanged(change); });
    // The editor's text goes before its children do.
    connect(editor, &Editor::aboutToGo, this, [this] {
        // m_states was given a pointer to the editor's document, so it is dropped while that
        // document still exists. With m_editor null, pass(), addMenuItems() and the destructor
        // leave the editor alone.
        m_settle.stop();
        m_continue.stop();
        m_editor->document().disconnect(this);
        m_states.reset();
        m_editor = nullptr;
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleDelay);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (!pass(false))
            m_continue.start();
    });
    m_continue.setSingleShot(true);
    m_continue.setInterval(0);
    connect(&m_continue, &QTimer::timeout, this, [this] {
        if (!pass(false))
            m_continue.start();
    });
    connect(editor, &Editor::viewMoved, this, &SpellMarks::refresh);
    connect(editor, &Editor::changed, this, &SpellMarks::refresh);
    editor->setContextMenuHook(
        [this](QMenu *menu, qsizetype offset) { addMenuItems(menu, offset); });
    refresh();
}

SpellMarks::~SpellMarks()
{
    // The hook captures this, so an editor that lives on must not keep it.
    if (m_editor) {
        m_editor->setContextMenuHook(nullptr);
        m_editor->setSpellingMarks({});
    }
}

void SpellMarks::refresh()
{
    // start() on a running timer begins the wait anew, so a burst of keys gives one pass, 150 ms
    // after the last of them. A continuation is dropped because that pass starts from the top
    // anyway.
    m_continue.stop();
    m_settle.start();
}

void SpellMarks::checkNow()
{
    m_settle.stop();
    m_continue.stop();
    pass(true);
}

// True means that no continuation is needed, which includes having nothing to check and waiting
// for a dictionary. With lookEverything the call blocks until the dictionary is read and ignores
// the time limit.
bool SpellMarks::pass(bool lookEverything)
{
    if (!m_editor)
        return true;
    // A style sheet or a script has no text for a reader.
    const textengine::Highlighter *kind = m_editor->languageHighlighter();
    if (kind == &textengine::cssHighlighter() || kind == &textengine::javaScriptHighlighter()) {
        m_misspelt.clear();
        m_editor->setSpellingMarks({});
        return true;
    }
    const textengine::TextDocument &doc = m_editor->document();
    const QString language = pageLanguage(headOf(doc));
    const Speller::Dictionary dictionary =
        lookEverything ? (m_speller.setLanguage(language) ? Speller::Dictionary::Ready
                                                          : Speller::Dictionary::Missing)
                       : m_speller.useLanguage(language);
    if (dictionary == Speller::Dictionary::Loading) {
        // Read on a thread of its own; the marks come once it is there.
        m_settle.start();
        // True keeps the caller from starting m_continue, so the dictionary is asked for every 150
        // ms and not in a tight loop.
        return true;
    }
    if (dictionary == Speller::Dictionary::Missing) {
        // pass() runs after each pause in typing; the signal is sent only when the language
        // differs from the one last reported.
        if (m_reportedLanguage != language) {
            m_reportedLanguage = language;
            Q_EMIT noDictionary(language);
        }
        m_misspelt.clear();
        m_editor->setSpellingMarks({});
        return true;
    }
    // The lines in sight, leaving out those folded away.
    const qsizetype first = m_editor->firstVisibleLine();
    qsizetype last = first;
    for (qsizetype n = m_editor->visibleLineCount();
         n > 0 && m_editor->lineBelow(last) < doc.lineCount(); --n)
        last = m_editor->lineBelow(last);
    m_states->setShownLines(first, last);
    QElapsedTimer clock;
    clock.start();
    bool complete = true;
    QList<Misspelt> misspelt;
    for (qsizetype line = first; line <= last; line = m_editor->lineBelow(line)) {
        const qsizetype length = std::min(doc.lineLength(line), longestRead);
        const qsizetype start = doc.lineStart(line);
        const QString text = doc.text(start, length);
        const QList<textengine::StyleSpan> spans =
            m_states->spans(line, 0, length, textengine::LineStates::Wait::Briefly);
        for (const Word &w : wordsIn(text, spans)) {
            const QString word = text.mid(w.start, w.length);
            // Out of time, only words with no answer yet are passed over. The loop goes on,
            // because known words cost next to nothing and their marks would otherwise vanish
            // until a later pass.
            if (!lookEverything && !m_speller.isKnown(word) && clock.elapsed() >= lookupBudget) {
                complete = false;
                continue;
            }
            if (!m_speller.isCorrect(word))
                misspelt.append({start + w.start, w.length, word});
        }
    }
    // Set after an incomplete pass too, so the marks found so far show while the rest is looked
    // up.
    m_misspelt = misspelt;
    QList<Editor::Range> marks;
    for (const Misspelt &m : std::as_const(misspelt))
        marks.append({m.start, m.length});
    m_editor->setSpellingMarks(marks);
    return complete;
}

void SpellMarks::addMenuItems(QMenu *menu, qsizetype offset)
{
    if (!m_editor)
        return;
    // The marks stand where the words were when they were read; edits since
    // took away those they touched.
    const QList<Editor::Range> &shown = m_editor->spellingMarks();
    const Misspelt *hit = nullptr;
    // A word counts only if the editor still shows a mark with exactly its range. The end is
    // included, so a word at 5 of length 4 is hit from 5 to 9, the last being the caret right
    // behind it.
    for (const Misspelt &m : std::as_const(m_misspelt))
        if (offset >= m.start && offset <= m.start + m.length)
            for (const Editor::Range &r : shown)
                if (r.start == m.start && r.length == m.length)
                    hit = &m;
    if (!hit)
        return;
    // A copy, since a pass may replace m_misspelt while the menu is open and the actions below
    // need the word later.
    const Misspelt word = *hit;
    // Null for an empty menu, in which case insertActions appends.
    QAction *before = menu->actions().value(0);
    QList<QAction *> items;
    const QStringList suggestions = m_speller.suggestions(word.word);
    for (const QString &s : suggestions) {
        auto *a = new QAction(s, menu);
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
        connect(a, &QAction::triggered, this, [this, word, s] {
            // The text may have changed since the menu was built, so the word has to stand at its
            // old place still or nothing is replaced.
            if (m_editor && m_editor->document().text(word.start, word.length) == word.word)
                m_editor->replaceRange(int(word.start), int(word.length), s);
        });
        items.append(a);
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(QStringLiteral("(žádné návrhy)"), menu);
        none->setEnabled(false);
        items.append(none);
    }
    auto *between = new QAction(menu);
    between->setSeparator(true);
    items.append(between);
    auto *add = new QAction(QStringLiteral("Přidat do slovníku"), menu);
    connect(add, &QAction::triggered, this, [this, word] {
        QString error;
        if (!m_speller.addToPersonal(word.word, error))
            messages::error(m_editor, error);
        Q_EMIT wordsChanged();
    });
    auto *ignore = new QAction(QStringLiteral("Ignorovat"), menu);
    connect(ignore, &QAction::triggered, this, [this, word] {
        m_speller.ignore(word.word);
        // No pass is started here; marks of this word go when a receiver of the signal calls
        // refresh().
        Q_EMIT wordsChanged();
    });
    items << add << ignore;
    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    items.append(separator);
    menu->insertActions(before, items);
}

} // namespace checks
