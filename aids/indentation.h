#pragma once
// Indentation made of spaces, as smart Enter and Backspace keep it. Only the
// space character counts; a tab or any other character ends the indentation.

#include <QString>

namespace indentation {

// The number of spaces at the start of line.
int leadingSpaces(const QString &line);

// What smart Backspace removes before the key's own deletion: the spaces left of
// the caret but the first one. Offsets count a line break as two characters.
struct Range
{
    int start = 0;
    int length = 0;
};

// line is the caret's line, column the caret's column in it and caretOffset the
// caret's offset in the text. False when the key should act as a plain
// Backspace: the caret stands at the start of the line or something other
// than a space lies left of it. For column 1 the range is empty.
bool smartBackspaceRange(const QString &line, int column, int caretOffset, Range &range);

} // namespace indentation
