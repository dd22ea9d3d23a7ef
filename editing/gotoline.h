#pragma once
// What the user typed into "go to line", read as a line number counted from 1
// as the gutter counts them.

#include <QString>

namespace gotoline {

struct LineNumberInput
{
    qsizetype line = 0; // from 1; 0 when the input is not a line number
    QString error;      // why not, in Czech; empty when line is set

    bool isValid() const { return line > 0; }
};

// Spaces around the number are ignored; anything else than decimal digits is
// an error, as is a number outside 1 to lineCount.
LineNumberInput parseLineNumber(const QString &input, qsizetype lineCount);

} // namespace gotoline
