#pragma once
// The editing moves in the main window's menus: comment toggle, the line
// commands and indenting in "Úpravy", each one edit that one undo takes back,
// and the dialog of their options, "Nástroje" > "Nastavení editoru…", right
// after "Možnosti". The commands need a document and are disabled without one.
//
// The options hold for every document, open ones too, as soon as the dialog
// is closed with OK: the depth of the undo history, Tab typing and indenting
// (otherwise it moves the focus), closing tags and pairs as one types.

#include "editing/editoroptions.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class Editor;
class EditingToolsHost;
class EditorSettingsDialog;
class MenuShortcuts;
class ProgramSettings;
class QAction;
class QMenu;
class QWidget;

namespace textengine {
struct TextEdit;
struct TextSelection;
class TextDocument;
} // namespace textengine

class EditingMoves : public QObject
{
    Q_OBJECT
public:
    // The commands go to the end of edit, the options' item into tools right
    // after optionsItem. Dialogs appear over window.
    EditingMoves(QWidget *window, EditingToolsHost &host, MenuShortcuts *shortcuts, QMenu *edit,
                 QMenu *tools, QAction *optionsItem, ProgramSettings &settings);
    ~EditingMoves() override;

    // The steps of the undo history with the option on.
    static constexpr int undoSteps = 1000;

    // Takes the options from the settings file (once it is open).
    void readSettings();
    // A new document's editor works with the options.
    void prepare(Editor *editor);
    const editoroptions::EditorOptions &options() const { return m_options; }
    // Options that hold from now on, for the open documents too (not kept in
    // the settings file).
    void setOptions(const editoroptions::EditorOptions &options);
    EditorSettingsDialog *settingsDialog() const { return m_dialog; }

    struct Items
    {
        QAction *commentItem = nullptr, *duplicateItem = nullptr, *moveUpItem = nullptr,
                *moveDownItem = nullptr, *deleteLineItem = nullptr, *indentItem = nullptr,
                *unindentItem = nullptr;
        QAction *settingsItem = nullptr;
    };
    const Items &items() const { return m_items; }

    void toggleComment();
    void duplicateLines();
    void moveLinesUp();
    void moveLinesDown();
    void deleteLines();
    void indent();
    void unindent();
    // Runs the dialog; after OK the options are written and hold at once.
    void editorSettings();

private:
    using Move = std::function<std::optional<textengine::TextEdit>(const textengine::TextDocument &,
                                                                   textengine::TextSelection)>;
    // Works the move out over the current document and applies it.
    void run(const Move &move);
    void editRules();
    // The options for an editor, and for each one open.
    void applyOptions(Editor *editor) const;
    void applyOptions();
    // The hooks of an editor's keys: true when they made the edit.
    bool typed(Editor *editor, QChar c);
    bool tab(Editor *editor, bool backward);

    QWidget *m_window;
    EditingToolsHost &m_host;
    ProgramSettings &m_settings;
    Items m_items;
    editoroptions::EditorOptions m_options;
    EditorSettingsDialog *m_dialog;
    QList<QPointer<Editor>> m_editors;
};
