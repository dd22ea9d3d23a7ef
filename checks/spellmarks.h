#pragma once
// The spelling of one document as it is shown: the readable words of the
// lines in sight that the dictionary does not know get a red wavy underline,
// and the text's context menu on such a word offers the dictionary's
// suggestions, "Přidat do slovníku" and "Ignorovat".
//
// Only the lines in sight are read, a moment after the view stops moving or
// the text stops changing, and words new to the speller are looked up a few
// milliseconds at a time, so neither a key nor a scroll waits for spelling.

#include "checks/spelltext.h"
#include "platform/editor.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace textengine {
class LineStates;
}

namespace checks {

class Speller;

class SpellMarks : public QObject
{
    Q_OBJECT
public:
    SpellMarks(Editor *editor, Speller &speller, bool comments);
    ~SpellMarks() override;

    Editor *editor() const { return m_editor; }
    // Reads the lines in sight again soon.
    void refresh();
    // Reads them now, looking every word up (for tests).
    void checkNow();

    // How long a pass may look words up before it lets events in, in ms.
    static constexpr int lookupBudget = 3;
    // The wait after the view or the text changed.
    static constexpr int settleDelay = 150;

    // Puts the items for the word at offset at the top of the text's context
    // menu, when the word is marked.
    void addMenuItems(QMenu *menu, qsizetype offset);

Q_SIGNALS:
    // The page's language has no dictionary.
    void noDictionary(const QString &language);
    // The user's word list or the ignored words changed.
    void wordsChanged();

private:
    struct Misspelt
    {
        qsizetype start;
        qsizetype length;
        QString word;
    };
    // One pass over the lines in sight; false when it ran out of time.
    bool pass(bool lookEverything);

    QPointer<Editor> m_editor;
    Speller &m_speller;
    ReadableTextScanner m_scanner;
    std::unique_ptr<textengine::LineStates> m_states;
    QTimer m_settle;
    QTimer m_continue;
    QList<Misspelt> m_misspelt;
    QString m_reportedLanguage;
};

} // namespace checks
