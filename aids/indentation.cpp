/*
 * Counts leading spaces and works out from them which ones smart Backspace takes.
 */
#include "aids/indentation.h"

namespace indentation {

int leadingSpaces(const QString &line)
{
    int k = 0;
    while (k < line.size() && line.at(k) == QLatin1Char(' '))
        ++k;
    return k;
}

bool smartBackspaceRange(const QString &line, int column, int caretOffset, Range &range)
{
    if (column < 1 || column > line.size())
        return false;
    if (leadingSpaces(line) < column)
        return false;
    // Column 4 at offset 104 gives start 101 and length 3, sparing the space at 100.
    range.start = caretOffset - column + 1;
    range.length = column - 1;
    return true;
}

} // namespace indentation
