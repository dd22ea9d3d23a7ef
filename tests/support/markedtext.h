#pragma once
// A test's text written with marks: a caret (or where something starts) as
// "|" and an expected span between "«" and "»", each left out when not
// needed. Each mark's place counts the text without the marks; every line
// break becomes CR LF, as the document model holds them.

#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

struct MarkedText
{
    QString text;
    qsizetype caret = 0;
    qsizetype offset = -1; // -1 when there is no span
    qsizetype length = 0;

    explicit MarkedText(const QString &written)
    {
        text = written;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QList<std::pair<qsizetype, QChar>> marks;
        for (QChar m : {u'|', u'«', u'»'})
            marks.append({text.indexOf(m), m});
        std::sort(marks.begin(), marks.end());
        qsizetype removed = 0;
        for (const auto &[at, m] : marks) {
            if (at < 0)
                continue;
            const qsizetype place = at - removed++;
            if (m == u'|')
                caret = place;
            else if (m == u'«')
                offset = place;
            else
                length = place - offset;
        }
        for (QChar m : {u'|', u'«', u'»'})
            text.remove(m);
    }
};
