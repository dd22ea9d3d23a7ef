#pragma once
// The colour picker's palette and colour text, apart from any window.
//
// A colour value is laid out as 00BBGGRR: red in the lowest byte, green in the
// second, blue in the third.

#include <QPoint>
#include <QString>
#include <QtGlobal>

// The digits of value in radix (2 to 36), upper-case letters for digits of 10
// and more, "-" in front of a negative value. Any other radix gives an empty
// string.
QString IntToBase(quint8 radix, qint32 value);

namespace colortext {

constexpr int swatchCount = 216;
constexpr int swatchSize = 13;

struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb &o) const
    {
        return red == o.red && green == o.green && blue == o.blue;
    }
};

// Swatch n (1 to 216): every component steps through 0, 51, ..., 255, red
// slowest and blue fastest.
Rgb swatchColor(int n);
// Top-left corner of swatch n in the picker's client area: two blocks of
// 18 columns by 6 rows, blue growing downwards.
QPoint swatchPosition(int n);

quint32 colorValue(const Rgb &rgb);
Rgb fromValue(quint32 value);

// "#RRGGBB" with upper-case hexadecimal digits.
QString previewText(quint32 value);
// Dark text on light colours: black when the components add up to more than 400.
bool previewTextIsBlack(quint32 value);

} // namespace colortext
