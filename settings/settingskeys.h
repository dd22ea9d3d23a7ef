#pragma once
// The settings file's name, sections and keys: every name the program reads
// or writes in it.

#include <QString>

namespace settingskeys {

inline const QString FileName = QStringLiteral("kalto.ini");

// [main]: the options and the left panel's state.
inline const QString Main = QStringLiteral("main");
// Option "the left panel keeps its state": the three keys below are used.
inline const QString Panel = QStringLiteral("panel");
// The left panel was shown when the program last closed.
inline const QString PanelShown = QStringLiteral("shpanel");
inline const QString PanelSize = QStringLiteral("panelsize");
// Index of the left panel's file mask.
inline const QString Filter = QStringLiteral("filter");
// Option "reopen the documents open at the last close", from [autofiles].
inline const QString AutoOpen = QStringLiteral("autoopen");
// Option smart Enter.
inline const QString EnterJump = QStringLiteral("enterjump");

// List sections: keys "file<k>" and a "count".
inline const QString AutoFiles = QStringLiteral("autofiles"); // the reopen list, from 0
inline const QString History = QStringLiteral("history");     // recent files, from 1
inline const QString Count = QStringLiteral("count");
inline const QString FilePrefix = QStringLiteral("file");
inline QString fileKey(qint64 k)
{
    return FilePrefix + QString::number(k);
}

// [externalchanges]: files changed by other programs.
inline const QString ExternalChanges = QStringLiteral("externalchanges");
// An unmodified document whose file changed is reloaded without asking.
inline const QString ReloadUnmodified = QStringLiteral("reloadunmodified");

// [view]: how the documents are shown.
inline const QString View = QStringLiteral("view");
inline const QString Highlight = QStringLiteral("highlight");     // colouring, on
inline const QString LineNumbers = QStringLiteral("linenumbers"); // line numbers, on
// The text size in points up or down from the standard one, 0.
inline const QString Zoom = QStringLiteral("zoom");
// Spaces, tabs and line ends shown as faint marks, off.
inline const QString Whitespace = QStringLiteral("whitespace");
// Long lines wrapped at the window's edge, off.
inline const QString Wrap = QStringLiteral("wrap");

// [editor]: the editing moves beyond the plain editor, all off by default.
inline const QString Editor = QStringLiteral("editor");
inline const QString MultiUndo = QStringLiteral("multiundo");     // undo and redo step by step
inline const QString TabIndent = QStringLiteral("tabindent");     // Tab types and indents
inline const QString CloseTags = QStringLiteral("closetags");     // end tags and pairs as one types
inline const QString IndentWidth = QStringLiteral("indentwidth"); // spaces of one level, 4
inline const QString IndentTabs = QStringLiteral("indenttabs");   // a level is a tab, off

// [filesearch]: the last search of a folder's files, as the window offers it next.
inline const QString FileSearch = QStringLiteral("filesearch");
inline const QString SearchMask = QStringLiteral("mask");             // "*.html;*.css;*.js;*.php"
inline const QString SearchSubfolders = QStringLiteral("subfolders"); // on
inline const QString SearchMatchCase = QStringLiteral("matchcase");   // off
inline const QString SearchWholeWords = QStringLiteral("wholewords"); // off
inline const QString SearchRegularExpression = QStringLiteral("regularexpression"); // off

} // namespace settingskeys
