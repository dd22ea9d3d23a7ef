#include "aids/colortext.h"

QString IntToBase(quint8 radix, qint32 value)
{
    if (radix < 2 || radix > 36)
        return QString();
    const bool negative = value < 0;
    // Work on the magnitude in 64 bits so that the lowest 32-bit value has one too.
    qint64 rest = negative ? -qint64(value) : qint64(value);
    QString digits;
    do {
        const int d = int(rest % radix);
        rest /= radix;
        digits.prepend(d < 10 ? QChar(u'0' + d) : QChar(u'A' + (d - 10)));
    } while (rest != 0);
    return negative ? QLatin1Char('-') + digits : digits;
}

namespace colortext {

Rgb swatchColor(int n)
{
    const int i = n - 1;
    return Rgb{51 * (i / 36), 51 * (i / 6 % 6), 51 * (i % 6)};
}

QPoint swatchPosition(int n)
{
    if (n <= 108)
        return QPoint((n - 1) / 6 * 15 + 2, (n - 1) % 6 * 15 + 2);
    return QPoint((n - 109) / 6 * 15 + 2, (n - 1) % 6 * 15 + 92);
}

quint32 colorValue(const Rgb &rgb)
{
    return quint32(rgb.red) | quint32(rgb.green) << 8 | quint32(rgb.blue) << 16;
}

Rgb fromValue(quint32 value)
{
    return Rgb{int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF)};
}

QString previewText(quint32 value)
{
    // The value reads 00BBGGRR; padded to six digits and with the outer pairs
    // swapped it reads RRGGBB.
    QString s = IntToBase(16, qint32(value & 0xFFFFFF));
    while (s.size() < 6)
        s.prepend(QLatin1Char('0'));
    const QString blue = s.left(2);
    s.replace(0, 2, s.right(2));
    s.replace(4, 2, blue);
    return QLatin1Char('#') + s;
}

bool previewTextIsBlack(quint32 value)
{
    const Rgb c = fromValue(value);
    return c.red + c.green + c.blue > 400;
}

} // namespace colortext
