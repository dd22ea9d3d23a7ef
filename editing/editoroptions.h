#pragma once
// The options of the editing moves, kept in the settings file's section
// "editor": multiundo (undo and redo step by step), tabindent (Tab types a
// tab or spaces and indents lines), closetags (end tags and pairs closed as
// one types), each boolean and off; indentwidth (the spaces of one level,
// integer 1 to 16, 4) and indenttabs (a level is a tab, boolean, off).

#include "editing/indentation.h"

class SettingsIni;

namespace editoroptions {

struct EditorOptions
{
    bool multiUndo = false;
    bool tabIndent = false;
    bool closeTags = false;
    int indentWidth = 4;
    bool indentTabs = false;

    editing::IndentUnit indentUnit() const { return {indentWidth, indentTabs}; }
};

constexpr int minIndentWidth = 1;
constexpr int maxIndentWidth = 16;

// A width outside the range reads as the nearest one in it.
EditorOptions read(const SettingsIni &ini);
// False when the settings file could not be written.
bool write(SettingsIni &ini, const EditorOptions &options);

} // namespace editoroptions
