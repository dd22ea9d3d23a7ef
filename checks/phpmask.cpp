/*
 * Walks the page once with a small HTML state (text, tag or attribute value) and overwrites each
 * PHP block in a copy, character for character, so the length stays the same. blockEnd finds where
 * a block stops, writesOut whether its code begins with an output statement. The HTML state stands
 * still while a block is passed, so a quote or '>' inside PHP cannot close the tag or value around
 * it.
 */
#include "checks/phpmask.h"

namespace checks {

namespace {

bool startsWithAt(const QString &s, qsizetype i, QLatin1StringView what)
{
    // mid() clamps at the end of s, so a word cut off there compares unequal and i may stand at or
    // past the end.
    return QStringView(s).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether the code of a block, from its start, writes out a value.
bool writesOut(const QString &page, qsizetype codeStart)
{
    qsizetype i = codeStart;
    while (i < page.size() && page.at(i).isSpace())
        ++i;
    return startsWithAt(page, i, QLatin1StringView("echo")) ||
           startsWithAt(page, i, QLatin1StringView("print"));
}

// The end of the PHP block whose code starts at i: after its "?>", or the
// end of the page when it is not closed.
qsizetype blockEnd(const QString &page, qsizetype i)
{
    const qsizetype n = page.size();
    while (i < n) {
        const QChar c = page.at(i);
        if (c == u'?' && i + 1 < n && page.at(i + 1) == u'>')
            return i + 2;
        if (c == u'\'' || c == u'"') {
            // Strings are passed whole, as a "?>" inside one does not end the block. A backslash
            // takes the next character with it; in an unclosed string i may run past n, which ends
            // the loop.
            for (++i; i < n && page.at(i) != c; ++i)
                if (page.at(i) == u'\\')
                    ++i;
            ++i;
        } else if (c == u'/' && i + 1 < n && page.at(i + 1) == u'*') {
            const qsizetype end = page.indexOf(QLatin1StringView("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'#' || (c == u'/' && i + 1 < n && page.at(i + 1) == u'/')) {
            // A line comment ends at the line's end or at "?>".
            while (i < n && page.at(i) != u'\n' && page.at(i) != u'\r' &&
                   !(page.at(i) == u'?' && i + 1 < n && page.at(i + 1) == u'>'))
                ++i;
        } else {
            ++i;
        }
    }
    return n;
}

} // namespace

QString maskPhp(const QString &page)
{
    QString out = page;
    enum { Text, Tag, Value } where = Text;
    QChar quote;
    const qsizetype n = page.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = page.at(i);
        if (c == u'<' && i + 1 < n && page.at(i + 1) == u'?' &&
            !startsWithAt(page, i + 2, QLatin1StringView("xml"))) {
            qsizetype code = i + 2;
            const bool shortEcho = code < n && page.at(code) == u'=';
            if (startsWithAt(page, code, QLatin1StringView("php")))
                code += 3;
            const qsizetype end = blockEnd(page, code);
            // In a value each block becomes letters, in text only one that outputs, and between
            // attributes it becomes spaces. In text "<?= $x ?>" gives nine letters x.
            const bool letters =
                where == Value || (where == Text && (shortEcho || writesOut(page, code)));
            for (qsizetype k = i; k < end; ++k)
                if (page.at(k) != u'\n' && page.at(k) != u'\r')
                    out[k] = letters ? u'x' : u' ';
            i = end;
            continue;
        }
        switch (where) {
        case Text:
            // A '<' before anything else, as in "a < b", stays text.
            if (c == u'<' && i + 1 < n && (page.at(i + 1).isLetter() || page.at(i + 1) == u'/'))
                where = Tag;
            break;
        case Tag:
            if (c == u'>')
                where = Text;
            else if (c == u'"' || c == u'\'') {
                where = Value;
                quote = c;
            }
            break;
        case Value:
            if (c == quote)
                where = Tag;
            break;
        }
        ++i;
    }
    return out;
}

} // namespace checks
