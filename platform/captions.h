#pragma once
// Texts of the document set that need no window: tab captions and the caret
// position shown in the status bar.

#include <QString>

namespace captions {

// Caption of a new blank document numbered counter: "Nový1", "Nový2", ...
QString newDocument(int counter);
// The name alone, where a blank document is named without its tab's number.
QString newDocumentName();
// Caption of a document opened from path: its file name part.
QString forPath(const QString &path);
// Status panel 0: the column, " : " and the line, both from 0.
QString caretPosition(int column, int line);

} // namespace captions
