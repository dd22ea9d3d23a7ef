#pragma once
// Content the save tests write: distinct per tag, so an old and a new text never agree.

#include <QByteArray>

inline QByteArray savedContent(qsizetype size, char tag)
{
    QByteArray out;
    out.reserve(size + 32);
    for (int line = 0; out.size() < size; ++line)
        out += tag + QByteArray(" řádek ") + QByteArray::number(line) + '\n';
    out.truncate(size);
    return out;
}
