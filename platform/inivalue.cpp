/*
 * Parses one setting's text in a single left-to-right pass, with every failure returning the
 * caller's default; the boolean reader is built on the integer one.
 */
#include "platform/inivalue.h"

namespace inivalue {

int readInteger(const QString &text, int defaultValue)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing left after the blanks, sign or prefix, as in "", "-" or "$", is not a number.
    if (i >= n)
        return defaultValue;
    quint64 value = 0;
    // Negative decimals reach one further, so -2147483648 reads. Checking after each digit also
    // keeps the 64-bit value from overflowing.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const int d = text.at(i).isDigit() && text.at(i).unicode() < 128
                          ? text.at(i).unicode() - '0'
                      : (base == 16 && text.at(i).toLower() >= QLatin1Char('a') &&
                         text.at(i).toLower() <= QLatin1Char('f'))
                          ? text.at(i).toLower().unicode() - 'a' + 10
                          : -1;
        if (d < 0)
            return defaultValue;
        value = value * quint64(base) + quint64(d);
        if (value > limit)
            return defaultValue;
    }
    // The hexadecimal pattern gets its sign before any minus applies: $FFFFFFFF gives -1, and
    // -$FFFFFFFF gives 1.
    const qint64 signedValue = base == 16 ? qint64(qint32(quint32(value))) : qint64(value);
    return int(negative ? -signedValue : signedValue);
}

bool readBool(const QString &text, bool defaultValue)
{
    // Text that is no number, even "true", gives defaultValue.
    return readInteger(text, defaultValue ? 1 : 0) != 0;
}

} // namespace inivalue
