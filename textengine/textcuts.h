#pragma once
// Where a line may be cut into pieces that are laid out or coloured apart.
//
// A layout cut never falls inside a surrogate pair, before a combining mark
// or another character that joins the one before it, or between characters
// a joiner binds, so that no piece splits what the user sees as one letter.
// A colouring cut also keeps words whole, as the highlighter asks.

#include <QChar>
#include <QStringView>

namespace textengine::cuts {

inline char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

inline char32_t codePointBefore(QStringView text, qsizetype i)
{
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], c);
    return c.unicode();
}

// Characters that belong to the letter before them.
inline bool joinsPrevious(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        break;
    }
    return c == 0x200C || c == 0x200D         // zero-width non-joiner and joiner
           || (c >= 0x1F3FB && c <= 0x1F3FF)  // skin tone modifiers
           || (c >= 0xE0020 && c <= 0xE007F); // emoji tag characters
}

inline bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

inline bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == '_' || c == '$' || c == '-';
}

// Whether the text may be cut before index i for laying it out apart.
inline bool layoutCutAllowed(QStringView text, qsizetype i)
{
    if (i <= 0 || i >= text.size())
        return true;
    if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
        return false;
    const char32_t after = codePointAt(text, i);
    const char32_t before = codePointBefore(text, i);
    if (joinsPrevious(after) || before == 0x200D)
        return false;
    return !(isRegionalIndicator(before) && isRegionalIndicator(after));
}

// Whether the text may be cut before index i for colouring it apart.
inline bool colourCutAllowed(QStringView text, qsizetype i)
{
    if (!layoutCutAllowed(text, i))
        return false;
    if (i <= 0 || i >= text.size())
        return true;
    return !(isWordCharacter(codePointBefore(text, i)) && isWordCharacter(codePointAt(text, i)));
}

} // namespace textengine::cuts
