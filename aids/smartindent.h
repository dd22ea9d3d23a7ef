#pragma once
// Smart Enter and Backspace in the current document: indentation made of
// spaces is kept by Enter and removed at once by Backspace.

#include <QChar>

class Editor;

class SmartIndent
{
public:
    // The run-time copy of the smart Enter option.
    void setEnabled(bool on) { SmartEnter = on; }
    bool enabled() const { return SmartEnter; }
    // An Enter was typed whose indentation copy waits for the next change of the text.
    bool pending() const { return IndentPending; }

    // A key typed in editor, before the editor handles it.
    void keyTyped(Editor *editor, QChar key);
    // The text of editor (nullptr: no document) changed.
    void changed(Editor *editor);

private:
    bool SmartEnter = false;
    bool IndentPending = false;
};
