#pragma once
// The find and replace bar below the documents. It works on whichever
// document is current, asks nothing in a window of its own, and says in
// itself what came of the last search: the text not found, the search gone
// on from the other end, a regular expression that is not valid (as it is
// typed), how many were replaced.
//
// As the search text is typed, the next match from where the search started
// is selected (typing more narrows from there, deleting goes back; with no
// match the caret goes back there), every match in sight is marked, and the
// current match's number of all of them stands beside the text ("3 z 17",
// "nenalezeno"). The matches are counted on a thread of their own, a new key
// stopping the old count, and counted again after the text is edited.
//
// Keys in the bar: Enter in the search text finds the next match, Shift+Enter
// the one before; Enter in the replacement replaces; Esc closes the bar and
// hands the focus back to the document, or stops a search that is running.
//
// Searches run over a snapshot of the document on a thread of their own
// (SearchTask). One that ends within a moment gives its outcome at once; a
// longer one leaves the window free, shows how far it has got, and can be
// stopped with Esc. Its outcome is applied to the document only when the
// document is still current and unchanged since the search began; a
// replace-all replaces every match in one edit or nothing at all.

#include "textengine/search.h"
#include "textengine/searchtask.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class Editor;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

class FindBar : public QFrame
{
    Q_OBJECT
public:
    // currentEditor gives the document searched, or null when none is open.
    explicit FindBar(std::function<Editor *()> currentEditor, QWidget *parent = nullptr);

    // Shows the bar, the replacement row only for replacing, with the focus
    // in the search text, all of it selected; a text that is not empty
    // becomes the search text first.
    void openFind(const QString &text);
    void openReplace(const QString &text);
    // Hides the bar and gives the focus to the current document.
    void closeBar();

    bool replacing() const { return m_replacing; }
    bool hasSearchText() const;

    // Each searches the current document and says the outcome in the bar;
    // true when a match was found (replaced) at once. A search that takes
    // longer goes on by itself (searching() is then true) and says its
    // outcome when it ends (searchEnded).
    bool findNext();
    bool findPrevious();
    // Replaces the selected match, then selects the next one; when the
    // selection is no match, only selects the next one.
    bool replace();
    // Replaces every match as one edit; the number replaced at once.
    qsizetype replaceAll();
    bool searching() const { return m_task->isRunning(); }
    // Marks and counts the current document's matches anew while the bar is
    // open (another document has come to the front, say).
    void refresh();
    // Stops a search that is running; it changes nothing.
    void stopSearch();

    // How long a search may take before the window is handed back to the
    // user and the search goes on beside it.
    static constexpr int kAtOnceMs = 150;
    // The same for the search made as the text is typed, and for the count.
    static constexpr int kTypingAtOnceMs = 10;
    static constexpr int kCountAtOnceMs = 5;
    // How long after an edit of the document its matches are counted again.
    static constexpr int kRecountMs = 250;

    QLineEdit *findField() const { return m_findField; }
    QLineEdit *replaceField() const { return m_replaceField; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }
    QCheckBox *wholeWordsBox() const { return m_wholeWords; }
    QCheckBox *regularExpressionBox() const { return m_regularExpression; }
    QPushButton *replaceButton() const { return m_replaceButton; }
    QPushButton *replaceAllButton() const { return m_replaceAllButton; }
    QLabel *messageLabel() const { return m_message; }
    // "3 z 17" beside the search text.
    QLabel *countLabel() const { return m_count; }
    bool counting() const { return m_counter->isRunning(); }

Q_SIGNALS:
    // A search or replacement has moved the caret of the current document.
    void caretMoved();
    // The figure beside the search text has changed.
    void countShown();
    // A search that went on by itself has ended (and said how).
    void searchEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void open(bool replacing, const QString &text);
    void arrange(bool wide);
    // The options its boxes say.
    textengine::SearchOptions options() const;
    textengine::TextSearch search() const;
    // The current document when the search text is usable; says why not otherwise.
    Editor *ready(const textengine::TextSearch &search);
    bool find(bool forward);
    // Starts a search of the current document and waits for it a moment;
    // true when it has ended by then.
    bool run(Editor *editor, const textengine::TextSearch &search,
             const textengine::SearchTask::Request &request, int atOnceMs = kAtOnceMs);
    // The search text or an option changed: the search from where it started.
    void typed();
    // Where the search typed goes from: the selection where the bar left it,
    // or where the user has put the caret since.
    void takeTypingStart(Editor *editor);
    void place(Editor *editor, qsizetype start, qsizetype length);
    // Every match in sight marked in editor (none without a search).
    void mark(Editor *editor, const std::optional<textengine::TextSearch> &search);
    // Marks and counts the matches of the search text in editor anew.
    void markAndCount(Editor *editor);
    // How the current match was reached from the one counted before.
    enum class Step { Anew, Next, Previous, NextWrapped, PreviousWrapped };
    // Counts the matches of search in editor, current being the current
    // match's offset (-1: none is current).
    void count(Editor *editor, const textengine::TextSearch &search, qsizetype current, Step step);
    void recount();
    void counted(const textengine::SearchTask::Outcome &outcome);
    void showCount();
    void forgetCount();
    void ended(const textengine::SearchTask::Outcome &outcome);
    void showProgress();
    // patternError: the text says what is wrong with the search text, and
    // goes once that is put right.
    void say(const QString &text, bool patternError = false);
    void checkPattern();

    std::function<Editor *()> m_currentEditor;
    bool m_replacing = false;
    bool m_sayingPatternError = false;
    bool m_wide = true;
    QGridLayout *m_grid;
    QHBoxLayout *m_options;
    QLabel *m_findLabel;
    QLineEdit *m_findField;
    QLineEdit *m_replaceField;
    QLabel *m_replaceLabel;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeWords;
    QCheckBox *m_regularExpression;
    QPushButton *m_nextButton;
    QPushButton *m_previousButton;
    QPushButton *m_replaceButton;
    QPushButton *m_replaceAllButton;
    QToolButton *m_closeButton;
    QLabel *m_message;
    QLabel *m_count;

    textengine::SearchTask *m_task;
    QTimer *m_progress;
    // The document searched, and whether it changed since the search began.
    QPointer<Editor> m_searched;
    std::optional<textengine::TextSearch> m_ran; // the search started last
    qsizetype m_ranFrom = -1;                    // where it started
    QMetaObject::Connection m_editWatch;
    bool m_searchedChanged = false;
    bool m_replacedFirst = false; // a replace() before the search for the next
    // The search started as the text was typed.
    bool m_typing = false;
    QPointer<Editor> m_typingEditor;
    qsizetype m_typingFrom = 0;
    // The selection the bar last left in m_typingEditor.
    qsizetype m_placedStart = -1;
    qsizetype m_placedLength = 0;
    QPointer<Editor> m_marked;

    // The count of the matches: of which search, in which document, whether
    // it is still right, and its figures (index 0: no match is current;
    // total -1: not known yet).
    textengine::SearchTask *m_counter;
    QTimer *m_countPoll;
    QTimer *m_recount;
    QPointer<Editor> m_counted;
    QMetaObject::Connection m_countWatch;
    QString m_countedPattern;
    textengine::SearchOptions m_countedOptions;
    bool m_countStale = true;
    qsizetype m_countIndex = 0;
    qsizetype m_countTotal = -1;
    qsizetype m_countCurrent = -1;

    // What the last search that ended found or replaced.
    bool m_lastFound = false;
    qsizetype m_lastReplaced = 0;
};
