#pragma once
// The dialog "Nastavení editoru": the options of the editing moves (undo by
// steps, Tab indenting, closing tags and pairs) and the indentation, with OK
// and Storno, in the manner of the Options dialog.

#include "editing/editoroptions.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

class EditorSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // A top-level window of its own, as the Options dialog is.
    EditorSettingsDialog();

    QGroupBox *typingBox, *indentBox;
    QCheckBox *multiUndoBox, *tabIndentBox, *closeTagsBox, *indentTabsBox;
    QLabel *widthLabel;
    QSpinBox *widthBox;
    QPushButton *okButton, *cancelButton;

    // Shows options modally, centred over owner the first time; the options
    // chosen after OK, nothing after Storno, Esc or the frame's close.
    std::optional<editoroptions::EditorOptions>
    execute(QWidget *owner, const editoroptions::EditorOptions &options);

private:
    bool m_placed = false;
};
