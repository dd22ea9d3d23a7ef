#pragma once
// How INI values are read as numbers: leading blanks skipped, an optional
// sign, then decimal digits, or hexadecimal digits after "$" or "0x"/"0X".
// Anything else (empty, trailing junk, out of the 32-bit range) gives the
// default. Hexadecimal values up to FFFFFFFF are taken as a 32-bit pattern.

#include <QString>

namespace inivalue {

int readInteger(const QString &text, int defaultValue);
// True when the text reads as a non-zero integer.
bool readBool(const QString &text, bool defaultValue);

} // namespace inivalue
