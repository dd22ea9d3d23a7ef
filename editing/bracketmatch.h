#pragma once
// The bracket matching the one at the caret: (), [] and {}, counting only
// brackets of the same kind of text as it (code and text, a string, a
// comment), so that a bracket in a string does not upset the count in code.

#include <QChar>

namespace editing {

class SourceText;

struct BracketMatch
{
    qsizetype bracket = -1; // the bracket after the caret, else the one before; -1 for none
    qsizetype partner = -1; // -1 when none is found within reach
};

// The other bracket of a pair: ")" for "(", "(" for ")"; QChar() for a
// character that is no bracket.
QChar bracketPartner(QChar c);

// Looks up to reach characters away.
BracketMatch matchingBracket(const SourceText &source, qsizetype caret, qsizetype reach = 65536);

} // namespace editing
