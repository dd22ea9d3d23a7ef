#include "platform/displaytext.h"

namespace displaytext {

QString visible(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(0x2400 + u); // ␀ to ␟: ␉ for a tab, ␊ for a line feed
        else if (u == 0x7f)
            c = QChar(0x2421); // ␡
        else if (u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QChar(0x2424); // ␤, the symbol for a new line
    }
    return shown;
}

} // namespace displaytext
