/*
 * Drives two background searches over snapshots of the current document: m_task finds or replaces,
 * m_counter counts. A request goes from a button, a key or typed text through run() to ended(),
 * which applies a replace-all, or selects the match and asks count() for the figure that counted()
 * and showCount() put beside the text. Both searches watch the document for edits, since an
 * outcome holds only for the text it was made from. Successive typed searches are tied together by
 * m_typingFrom and by the selection the bar last placed.
 */
#include "editing/findbar.h"

#include "platform/editor.h"
#include "platform/messagetexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The figure beside the search text: room for the usual figures kept from
// the start, so the field does not jump as they change; in the narrowest
// window it gives that room up (cut) before the window would grow.
class CountLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // Asks for the wider of the present text and the usual one. A short figure such as "3 z 17"
    // needs less than "nenalezeno" and two average characters, so the field beside it keeps its
    // width until a figure outgrows that.
    QSize sizeHint() const override
    {
        QSize size = QLabel::sizeHint();
        const int usual = fontMetrics().horizontalAdvance(QStringLiteral("nenalezeno")) +
                          2 * fontMetrics().averageCharWidth();
        size.setWidth(std::max(size.width(), usual));
        return size;
    }
    // QLabel's own minimum would be as wide as its text; a width of zero lets the layout squeeze
    // the figure, while the height stays right.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
};

} // namespace

FindBar::FindBar(std::function<Editor *()> currentEditor, QWidget *parent)
    : QFrame(parent), m_currentEditor(std::move(currentEditor))
{
    setFrameShape(QFrame::StyledPanel);
    m_findLabel = new QLabel(QStringLiteral("Najít:"), this);
    QLabel *findLabel = m_findLabel;
    m_findField = new QLineEdit(this);
    m_findField->setClearButtonEnabled(true);
    m_replaceLabel = new QLabel(QStringLiteral("Nahradit:"), this);
    m_replaceField = new QLineEdit(this);
    m_replaceField->setClearButtonEnabled(true);
    findLabel->setBuddy(m_findField);
    m_replaceLabel->setBuddy(m_replaceField);

    m_nextButton = new QPushButton(QStringLiteral("Další"), this);
    m_nextButton->setToolTip(QStringLiteral("Najít další (F3)"));
    m_previousButton = new QPushButton(QStringLiteral("Předchozí"), this);
    m_previousButton->setToolTip(QStringLiteral("Najít předchozí (Shift+F3)"));
    m_replaceButton = new QPushButton(QStringLiteral("Nahradit"), this);
    m_replaceAllButton = new QPushButton(QStringLiteral("Nahradit vše"), this);
    for (QPushButton *b : {m_nextButton, m_previousButton, m_replaceButton, m_replaceAllButton})
        b->setAutoDefault(false);

    m_matchCase = new QCheckBox(QStringLiteral("Rozlišovat velikost písmen"), this);
    m_wholeWords = new QCheckBox(QStringLiteral("Celá slova"), this);
    m_regularExpression = new QCheckBox(QStringLiteral("Regulární výraz"), this);
    m_closeButton = new QToolButton(this);
    m_closeButton->setText(QStringLiteral("×"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(QStringLiteral("Zavřít (Esc)"));

    m_count = new CountLabel(this);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_message = new QLabel(this);
    // A long message must not widen the window: it is cut, whole in the tooltip.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // In the narrowest window the options give up their room last of all
    // (their captions are cut), so the window keeps its smallest width.
    for (QCheckBox *box : {m_matchCase, m_wholeWords, m_regularExpression})
        box->setMinimumWidth(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4);
    m_options = new QHBoxLayout;
    m_options->setContentsMargins(0, 0, 0, 0);
    m_options->addWidget(m_matchCase);
    m_options->addWidget(m_wholeWords);
    m_options->addWidget(m_regularExpression);
    m_options->addStretch(1);

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(4, 2, 2, 2);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(2);
    m_grid->addWidget(findLabel, 0, 0);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->addWidget(m_findField, 1);
    fieldRow->addWidget(m_count);
    m_grid->addLayout(fieldRow, 0, 1);
    m_grid->addWidget(m_nextButton, 0, 2);
    m_grid->addWidget(m_previousButton, 0, 3);
    m_grid->addWidget(m_closeButton, 0, 5);
    m_grid->addWidget(m_replaceLabel, 1, 0);
    m_grid->addWidget(m_replaceField, 1, 1);
    m_grid->addWidget(m_replaceButton, 1, 2);
    m_grid->addWidget(m_replaceAllButton, 1, 3);
    m_grid->setColumnStretch(1, 1);
    // On this first call m_options and m_message are in no cell yet and get theirs.
    arrange(true);

    connect(m_nextButton, &QPushButton::clicked, this, &FindBar::findNext);
    connect(m_previousButton, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(m_replaceButton, &QPushButton::clicked, this, &FindBar::replace);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &FindBar::replaceAll);
    connect(m_closeButton, &QToolButton::clicked, this, &FindBar::closeBar);
    // textChanged also comes from setText(), textEdited only from the user's editing. So a text
    // put in by open() is checked as a pattern but starts no search, and the caret stays where it
    // was.
    connect(m_findField, &QLineEdit::textChanged, this, &FindBar::checkPattern);
    connect(m_findField, &QLineEdit::textEdited, this, &FindBar::typed);
    for (QCheckBox *box : {m_matchCase, m_wholeWords, m_regularExpression}) {
        connect(box, &QCheckBox::toggled, this, &FindBar::checkPattern);
        // An option changes what matches just as a typed letter does. The guard keeps a box that
        // is set while the bar is hidden, or while there is no search text, from moving the caret.
        connect(box, &QCheckBox::toggled, this, [this] {
            if (isVisible() && hasSearchText())
                typed();
        });
    }
    m_findField->installEventFilter(this);
    m_replaceField->installEventFilter(this);

    m_task = new textengine::SearchTask(this);
    connect(m_task, &textengine::SearchTask::finished, this, &FindBar::ended);
    m_progress = new QTimer(this);
    m_progress->setInterval(200);
    connect(m_progress, &QTimer::timeout, this, &FindBar::showProgress);

    m_counter = new textengine::SearchTask(this);
    connect(m_counter, &textengine::SearchTask::finished, this, &FindBar::counted);
    m_countPoll = new QTimer(this);
    m_countPoll->setInterval(100);
    connect(m_countPoll, &QTimer::timeout, this, &FindBar::showCount);
    m_recount = new QTimer(this);
    // Each edit starts the timer again, so it fires once, kRecountMs after the last of them: edits
    // at 0, 100 and 200 ms give one recount at 450 ms.
    m_recount->setSingleShot(true);
    m_recount->setInterval(kRecountMs);
    connect(m_recount, &QTimer::timeout, this, &FindBar::recount);
    hide();
}

void FindBar::openFind(const QString &text)
{
    open(false, text);
}

void FindBar::openReplace(const QString &text)
{
    open(true, text);
}

void FindBar::open(bool replacing, const QString &text)
{
    m_replacing = replacing;
    for (QWidget *w :
         {static_cast<QWidget *>(m_replaceLabel), static_cast<QWidget *>(m_replaceField),
          static_cast<QWidget *>(m_replaceButton), static_cast<QWidget *>(m_replaceAllButton)})
        w->setVisible(replacing);
    // An empty text leaves the previous search text in place.
    if (!text.isEmpty())
        m_findField->setText(text);
    // The old outcome is cleared before the pattern is checked; the other way round, an error just
    // reported would be wiped.
    say(QString());
    checkPattern();
    show();
    m_findField->setFocus(Qt::ShortcutFocusReason);
    m_findField->selectAll();
    // Typing searches from here; what the text finds already is marked and
    // counted without moving the caret.
    Editor *editor = m_currentEditor();
    m_typingEditor = editor;
    if (!editor)
        return;
    // The start is the beginning of the selection, not its end: with a word selected at 120,
    // typing searches from 120 and can find that same word again.
    m_typingFrom = editor->selStart();
    m_placedStart = editor->selStart();
    m_placedLength = editor->selLength();
    markAndCount(editor);
}

void FindBar::refresh()
{
    if (isVisible())
        markAndCount(m_currentEditor());
}

void FindBar::markAndCount(Editor *editor)
{
    const textengine::TextSearch s = search();
    if (!editor || !s.isValid()) {
        mark(nullptr, std::nullopt);
        forgetCount();
        return;
    }
    mark(editor, s);
    const qsizetype start = editor->selStart();
    // The selection has a number among the matches only when it is itself a match; otherwise -1 is
    // passed and the figure gives the total alone.
    const bool current = s.isMatch(editor->document(), start, editor->selLength());
    count(editor, s, current ? start : -1, Step::Anew);
}

void FindBar::closeBar()
{
    // Search, marks and count are all dropped before hiding, so no marks stay behind in the
    // document and no timer goes on counting for a hidden bar.
    stopSearch();
    mark(nullptr, std::nullopt);
    forgetCount();
    hide();
    if (Editor *editor = m_currentEditor())
        editor->setFocus(Qt::OtherFocusReason);
}

bool FindBar::hasSearchText() const
{
    return !m_findField->text().isEmpty();
}

textengine::SearchOptions FindBar::options() const
{
    textengine::SearchOptions options;
    options.matchCase = m_matchCase->isChecked();
    options.wholeWords = m_wholeWords->isChecked();
    options.regularExpression = m_regularExpression->isChecked();
    return options;
}

textengine::TextSearch FindBar::search() const
{
    return textengine::TextSearch(m_findField->text(), options());
}

// Why the search's regular expression is invalid, in the program's words.
static QString patternErrorText(const textengine::TextSearch &search)
{
    return texts::badRegex(texts::regexReason(search.patternError()), search.patternErrorOffset());
}

Editor *FindBar::ready(const textengine::TextSearch &search)
{
    Editor *editor = m_currentEditor();
    if (!editor)
        return nullptr;
    // An invalid search without a pattern error is taken as one with no search text, hence the two
    // messages.
    if (!search.isValid()) {
        if (search.patternError().isEmpty())
            say(texts::EnterSearchText);
        else
            say(patternErrorText(search), true);
        return nullptr;
    }
    return editor;
}

bool FindBar::findNext()
{
    return find(true);
}

bool FindBar::findPrevious()
{
    return find(false);
}

bool FindBar::find(bool forward)
{
    const textengine::TextSearch s = search();
    Editor *editor = ready(s);
    if (!editor)
        return false;
    textengine::SearchTask::Request request;
    request.kind =
        forward ? textengine::SearchTask::Kind::Next : textengine::SearchTask::Kind::Previous;
    request.start = editor->selStart();
    request.length = forward ? editor->selLength() : 0;
    m_replacedFirst = false;
    m_typing = false;
    mark(editor, s);
    // m_lastFound is set by ended(), so it holds the answer only once run() says the search is
    // over. A search that goes on gives false here, even if it finds a match later.
    return run(editor, s, request) && m_lastFound;
}

bool FindBar::replace()
{
    const textengine::TextSearch s = search();
    Editor *editor = ready(s);
    if (!editor)
        return false;
    // The selection is read after the replacement, which may have moved it. The edit also comes
    // before run() takes its snapshot and connects its watch, so it does not stop the search that
    // follows.
    const bool replaced = editor->replaceSelectedMatch(s, m_replaceField->text());
    textengine::SearchTask::Request request;
    request.kind = textengine::SearchTask::Kind::Next;
    request.start = editor->selStart();
    request.length = editor->selLength();
    m_replacedFirst = replaced;
    m_typing = false;
    run(editor, s, request);
    return replaced;
}

qsizetype FindBar::replaceAll()
{
    const textengine::TextSearch s = search();
    Editor *editor = ready(s);
    if (!editor)
        return 0;
    textengine::SearchTask::Request request;
    request.kind = textengine::SearchTask::Kind::ReplaceAll;
    request.replacement = m_replaceField->text();
    m_replacedFirst = false;
    m_typing = false;
    // 0 also stands for a replacement still running; its number is then told by ended() in the
    // message.
    return run(editor, s, request) ? m_lastReplaced : 0;
}

bool FindBar::run(Editor *editor, const textengine::TextSearch &search,
                  const textengine::SearchTask::Request &request, int atOnceMs)
{
    // Left connected, the watch on the document searched before would let an edit there cancel
    // this search.
    disconnect(m_editWatch);
    m_ran = search;
    m_ranFrom = request.start;
    m_searched = editor;
    m_searchedChanged = false;
    // Reset before the start, because ended() fills these two in and the callers read them as soon
    // as run() returns true.
    m_lastFound = false;
    m_lastReplaced = 0;
    // What the search finds would describe a text that is gone: it stops.
    m_editWatch = connect(editor, &Editor::changed, this, [this] {
        // ended() looks at this flag before the cancelled status, so an edit is told as a changed
        // text and not as a search that was stopped.
        m_searchedChanged = true;
        m_task->cancel();
    });
    m_task->start(editor->snapshot(), search, request);
    if (m_task->waitFor(atOnceMs))
        return true;
    // The wait ran out. The first progress is shown now and the rest by the timer, whose running
    // also tells ended() that the search went on by itself.
    showProgress();
    m_progress->start();
    return false;
}

void FindBar::typed()
{
    Editor *editor = m_currentEditor();
    if (!editor)
        return;
    // Must come before anything below moves the caret, since it compares the selection with the
    // one place() left.
    takeTypingStart(editor);
    const textengine::TextSearch s = search();
    if (!s.isValid()) {
        stopSearch();
        mark(editor, std::nullopt);
        forgetCount();
        // All of it deleted: back where the search began. (A regular
        // expression half typed leaves the caret where it is.)
        if (!hasSearchText())
            place(editor, m_typingFrom, 0);
        return;
    }
    mark(editor, s);
    // The figure of the text before is gone; this one's comes with its match.
    forgetCount();
    // 0 and -1 say that neither the number nor the total is known yet, as in showCount().
    m_count->setText(texts::matchOfCount(0, -1));
    textengine::SearchTask::Request request;
    request.kind = textengine::SearchTask::Kind::Next;
    // Goes from where the typing began, not from the match now selected. With the start at 100 and
    // "ab" selected at 120, adding "c" looks from 100 again, so a match at 120 can stay and grow,
    // and deleting the letter can lead back to an earlier one.
    request.start = m_typingFrom;
    request.length = 0;
    m_replacedFirst = false;
    m_typing = true;
    run(editor, s, request, kTypingAtOnceMs);
}

void FindBar::takeTypingStart(Editor *editor)
{
    // An untouched selection means the same search is still being typed, and m_typingFrom stays. A
    // caret the user has moved to 300 in between, or another document, makes a new start.
    if (editor == m_typingEditor && editor->selStart() == m_placedStart &&
        editor->selLength() == m_placedLength)
        return;
    m_typingEditor = editor;
    m_typingFrom = editor->selStart();
    m_placedStart = editor->selStart();
    m_placedLength = editor->selLength();
}

void FindBar::place(Editor *editor, qsizetype start, qsizetype length)
{
    // Without a length there is nothing to select and the caret is just moved, as when typed() or
    // ended() goes back to m_typingFrom.
    if (length > 0) {
        editor->showMatch({start, length, false});
    } else {
        editor->setSelStart(int(start));
    }
    // Read back from the editor instead of copied from the arguments, so that takeTypingStart()
    // compares with what the editor really holds.
    m_typingEditor = editor;
    m_placedStart = editor->selStart();
    m_placedLength = editor->selLength();
}

void FindBar::mark(Editor *editor, const std::optional<textengine::TextSearch> &search)
{
    // One document at a time carries the bar's marks: the one before loses them first. A null
    // editor therefore clears them altogether.
    if (m_marked && m_marked != editor)
        m_marked->setFoundMarks(std::nullopt);
    m_marked = editor;
    if (editor)
        editor->setFoundMarks(search);
}

void FindBar::count(Editor *editor, const textengine::TextSearch &search, qsizetype current,
                    Step step)
{
    // Known figures serve again only for the same document, not edited since, with the same text
    // and options, and after a count that was finished.
    const bool same = editor == m_counted && !m_countStale && m_countTotal >= 0 &&
                      m_countedPattern == m_findField->text() && m_countedOptions == options();
    // A step to the next or the one before from a known count: no need to
    // count them all again.
    if (same && current >= 0 && m_countIndex > 0 && step != Step::Anew) {
        qsizetype index = 0;
        // With match 3 of 17 known, Next gives 4, Previous 2, NextWrapped 1 and PreviousWrapped
        // 17.
        switch (step) {
        case Step::Next:
            index = m_countIndex + 1;
            break;
        case Step::Previous:
            index = m_countIndex - 1;
            break;
        case Step::NextWrapped:
            index = 1;
            break;
        case Step::PreviousWrapped:
            index = m_countTotal;
            break;
        case Step::Anew:
            break;
        }
        // A number outside the range, such as 18 of 17, shows that the step does not fit the known
        // figures; the full count below then decides.
        if (index >= 1 && index <= m_countTotal) {
            m_countIndex = index;
            m_countCurrent = current;
            showCount();
            return;
        }
    }
    // The watch belongs to the document, not to a single count, so it is connected again only when
    // another document is counted.
    if (m_counted != editor) {
        disconnect(m_countWatch);
        m_counted = editor;
        // An edit makes the figures stale; they are counted again once the
        // edits pause.
        m_countWatch = connect(editor, &Editor::changed, this, [this] {
            m_countStale = true;
            m_counter->cancel();
            if (isVisible())
                m_recount->start();
        });
    }
    m_recount->stop();
    m_countedPattern = m_findField->text();
    m_countedOptions = options();
    m_countStale = false;
    m_countIndex = 0;
    m_countTotal = -1;
    m_countCurrent = current;
    textengine::SearchTask::Request request;
    request.kind = textengine::SearchTask::Kind::Count;
    // The matches before start give the current one its number. With none current, start lies past
    // the end of the text, where no match can begin.
    request.start = current >= 0 ? current : editor->length() + 1;
    m_counter->start(editor->snapshot(), search, request);
    if (m_counter->waitFor(kCountAtOnceMs))
        return;
    showCount();
    m_countPoll->start();
}

void FindBar::recount()
{
    Editor *editor = m_counted;
    // Edits of a document that is no longer the current one start the timer too; such a document
    // is not counted here.
    if (!isVisible() || !editor || editor != m_currentEditor())
        return;
    refresh();
}

void FindBar::counted(const textengine::SearchTask::Outcome &outcome)
{
    m_countPoll->stop();
    if (m_countStale || outcome.status != textengine::SearchStatus::Complete) {
        // Counted again after the edit; a regular expression the engine
        // gives up on has no figure.
        if (outcome.status == textengine::SearchStatus::EngineFailed)
            forgetCount();
        return;
    }
    m_countTotal = outcome.count.total;
    // With 3 matches before it the current one is number 4; 0 means that none is current.
    m_countIndex = m_countCurrent >= 0 ? outcome.count.before + 1 : 0;
    showCount();
}

void FindBar::showCount()
{
    QString text;
    // A total of 0 or more comes from a finished count, -1 from none. If no count is running
    // either, the text stays empty and the label is cleared.
    if (m_countTotal == 0) {
        text = texts::NoMatchesInText;
    } else if (m_countTotal > 0) {
        text = m_countIndex > 0 ? texts::matchOfCount(m_countIndex, m_countTotal)
                                : texts::matchesInText(m_countTotal);
    } else if (m_counter->isRunning() && m_countCurrent < 0) {
        text = QStringLiteral("…");
    } else if (m_counter->isRunning()) {
        // The current match's number is known once the count has passed it.
        const qsizetype before = m_counter->countBefore();
        text = texts::matchOfCount(before >= 0 ? before + 1 : 0, -1);
    }
    if (text == m_count->text())
        return;
    m_count->setText(text);
    Q_EMIT countShown();
}

void FindBar::forgetCount()
{
    m_counter->cancel();
    m_countPoll->stop();
    m_recount->stop();
    m_countTotal = -1;
    m_countIndex = 0;
    // Stale figures keep counted() from showing a late outcome and count() from stepping on from
    // them. m_counted and its watch stay, so an edit while the bar is open still leads to a
    // recount.
    m_countStale = true;
    m_count->clear();
}

void FindBar::stopSearch()
{
    m_task->cancel();
}

void FindBar::showProgress()
{
    say(texts::searchProgress(m_task->percentDone()));
}

void FindBar::ended(const textengine::SearchTask::Outcome &outcome)
{
    using textengine::SearchStatus;
    const bool replacingAll = outcome.kind == textengine::SearchTask::Kind::ReplaceAll;
    // Has to be read before the timer is stopped, as the running timer is the sole sign that the
    // search outlasted the wait in run().
    const bool wentOn = m_progress->isActive();
    m_progress->stop();
    // Disconnected before applyReplaceAll() below, whose own edit would otherwise count as a
    // change made during the search.
    disconnect(m_editWatch);
    Editor *editor = m_searched;
    // What was found describes the text the search began with.
    if (!editor || editor != m_currentEditor() || m_searchedChanged) {
        say(replacingAll ? texts::ReplaceTextChanged : texts::SearchTextChanged);
    } else if (outcome.status == SearchStatus::Cancelled) {
        say(replacingAll ? texts::ReplaceStopped : texts::SearchStopped);
    } else if (outcome.status == SearchStatus::EngineFailed) {
        say(texts::regexFailedOnLine(outcome.failedLine + 1, replacingAll));
    } else if (replacingAll) {
        editor->applyReplaceAll(outcome.edit);
        m_lastReplaced = outcome.edit.count;
        Q_EMIT caretMoved();
        say(m_lastReplaced > 0 ? texts::occurrencesReplaced(m_lastReplaced)
                               : texts::SearchNotFound);
    } else {
        const textengine::SearchMatch &m = outcome.match;
        const bool forward = outcome.kind == textengine::SearchTask::Kind::Next;
        // Uses the search that ran, since the fields may have changed while it went on.
        const textengine::TextSearch s = m_ran ? *m_ran : search();
        m_lastFound = m.isValid();
        if (m.isValid()) {
            place(editor, m.offset, m.length);
            // Typing more narrows from the match Enter or F3 went to.
            if (!m_typing)
                m_typingFrom = m.offset;
            say(m.wrapped ? texts::searchWrapped(forward) : QString());
            // A step from the match counted last, or a search from elsewhere.
            const bool stepped = !m_typing && m_ranFrom == m_countCurrent;
            // Starting at m_countCurrent means the search left from the match whose number is
            // known, so its neighbour's number follows from it. After a replacement the edit has
            // made the figures stale, and count() counts anew in spite of the step.
            const Step step = !stepped  ? Step::Anew
                              : forward ? (m.wrapped ? Step::NextWrapped : Step::Next)
                                        : (m.wrapped ? Step::PreviousWrapped : Step::Previous);
            count(editor, s, m.offset, step);
        } else if (m_typing) {
            // Nothing to narrow to: the caret goes back to where the search began.
            place(editor, m_typingFrom, 0);
            say(QString());
            count(editor, s, -1, Step::Anew);
        } else {
            say(m_replacedFirst ? texts::ReplacedNoMoreFound : texts::SearchNotFound);
            count(editor, s, -1, Step::Anew);
        }
        Q_EMIT caretMoved();
    }
    m_typing = false;
    // Whoever started a search that ended within the wait has its result from run(); the signal is
    // for the longer ones.
    if (wentOn)
        Q_EMIT searchEnded();
}

void FindBar::say(const QString &text, bool patternError)
{
    // Any other message clears the flag, so checkPattern() takes back its own error but leaves a
    // "not found" standing.
    m_sayingPatternError = patternError;
    m_message->setText(text);
    m_message->setToolTip(text);
}

void FindBar::checkPattern()
{
    // Only the regular expression's error is told as it is typed; the rest
    // waits for a search.
    const textengine::TextSearch s = search();
    if (!s.patternError().isEmpty())
        say(patternErrorText(s), true);
    else if (m_sayingPatternError)
        say(QString());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter is used up here and reaches neither the field nor a dialog around the bar. In the
        // replacement field Shift makes no difference.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_replaceField)
                replace();
            else if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FindBar::arrange(bool wide)
{
    // The two items move together, so finding one tells that both are placed. They must leave
    // their old cells before they are added again.
    if (m_grid->indexOf(m_options) >= 0) {
        m_grid->removeItem(m_options);
        m_grid->removeWidget(m_message);
    }
    m_wide = wide;
    // Wide, the options stand between the buttons and the closing one, with the message in the row
    // below. Narrow, they get rows 2 and 3 across all six columns.
    if (wide) {
        m_grid->addLayout(m_options, 0, 4);
        m_grid->addWidget(m_message, 1, 4, 1, 2);
    } else {
        m_grid->addLayout(m_options, 2, 0, 1, 6);
        m_grid->addWidget(m_message, 3, 0, 1, 6);
    }
}

void FindBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The options stand beside the search text where they fit with a search
    // text of some thirty characters, in rows of their own below otherwise.
    const QMargins m = m_grid->contentsMargins();
    // Built mostly from size hints and not from present widths, so the answer does not depend on
    // how the bar is arranged now. Six columns have five gaps between them.
    const int needed = m.left() + m.right() + 5 * m_grid->horizontalSpacing() +
                       m_findLabel->sizeHint().width() +
                       m_findField->fontMetrics().averageCharWidth() * 30 +
                       m_nextButton->sizeHint().width() + m_previousButton->sizeHint().width() +
                       m_options->sizeHint().width() + m_closeButton->sizeHint().width();
    const bool wide = event->size().width() >= needed;
    if (wide != m_wide)
        arrange(wide);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // searching() looks at m_task alone: Esc first stops a running search and closes the bar
        // when pressed again, while a count in progress does not keep the bar open.
        if (searching())
            stopSearch();
        else
            closeBar();
        return;
    }
    QFrame::keyPressEvent(event);
}
