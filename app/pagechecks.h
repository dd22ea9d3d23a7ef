#pragma once
// The checks of a page in the main window: "Zkontrolovat HTML" (Shift+F9 in
// "Nástroje") lists the HTML checker's findings and the local links whose
// files are missing in the results panel below the documents; "Kontrolovat
// pravopis" in "Zobrazit" marks unknown words in the documents as they are
// shown. The options are kept in the settings file as soon as they change.

#include "checks/checkoptions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class Editor;
class QAction;
class QThread;
class ResultsPanel;
class TForm1;

namespace checks {
class Speller;
class SpellMarks;
} // namespace checks

class PageChecks : public QObject
{
    Q_OBJECT
public:
    explicit PageChecks(TForm1 *window);
    ~PageChecks() override;

    void readSettings();
    // A new document: marked when the spelling is on.
    void documentAdded(Editor *editor);

    // Checks the current document; the findings arrive in the panel.
    void check();
    bool isChecking() const { return !m_threads.isEmpty(); }
    ResultsPanel *panel() const { return m_panel; }
    void setSpelling(bool on);
    void setSpellingComments(bool on);
    checks::SpellMarks *spellMarks(Editor *editor) const;
    checks::Speller *speller();

    struct Items
    {
        QAction *checkItem = nullptr, *warningsItem = nullptr, *accessibilityItem = nullptr;
        QAction *spellingItem = nullptr, *commentsItem = nullptr;
    };
    const Items &items() const { return m_items; }

Q_SIGNALS:
    // The findings of a check are all in the panel.
    void checked();

private:
    struct Result;
    void buildMenus();
    void showResult(const Result &result);
    void goToRow(int row);
    void markAll();
    void writeOptions();

    TForm1 *m_window;
    Items m_items;
    QPointer<ResultsPanel> m_panel;
    // Checks still running; one let go by a newer check ends on its own.
    QList<QThread *> m_threads;
    quint64 m_generation = 0;
    QPointer<Editor> m_checkedEditor;
    checks::HtmlCheckOptions m_htmlOptions;
    checks::SpellingOptions m_spelling;
    std::unique_ptr<checks::Speller> m_speller;
    QList<QPointer<checks::SpellMarks>> m_marks;
    QSet<QString> m_languagesReported;
};
