/*
 * Makes outside text fit for display, working on single UTF-16 units; a CR LF pair thus shows as
 * two arrows.
 */
#include "platform/displaytext.h"

namespace displaytext {

QString visible(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\t')
            shown += QChar(0x2192); // →
        else if (u == '\n' || u == '\r' || u == 0x85 || u == 0x2028 || u == 0x2029)
            shown += QChar(0x21b5); // ↵
        else if (u < 0x20)
            shown += QLatin1Char('^') + QChar(u + 0x40); // ^@, ^A, ... as terminals write them
        else if (u == 0x7f)
            shown += QStringLiteral("^?");
        else
            shown += c;
    }
    return shown;
}

QString wrapped(const QString &text, int columns)
{
    QString lines;
    // columns must be above 0, since the loop advances by it. With 80, a text of 200 units gives
    // lines of 80, 80 and 40; an empty text gives an empty result.
    for (qsizetype at = 0; at < text.size(); at += columns) {
        if (at > 0)
            lines += QLatin1Char('\n');
        lines += text.mid(at, columns);
    }
    return lines;
}

} // namespace displaytext
