#pragma once
// The texts the benchmarks measure on, made the same way in every run.

#include <QList>
#include <QString>
#include <QStringList>

#include <iterator>

namespace benchtexts {

// A page of lines paragraphs: every tenth line holds "odkaz" once, and no
// other line holds it; line targetLine alone holds "vyhledávání".
inline QString searchPage(int lines, int targetLine)
{
    const QStringList words =
        QString::fromUtf8("příliš|žluťoučký|kůň|úpěl|ďábelské|ódy|<b>tučně</b>|<i>kurzíva</i>|"
                          "stránka|čeština|řádek|dokument|Ústí nad Labem|a|v|se|na|že|"
                          "<span class=\"x\">text</span>|editor|&nbsp;|&lt;|obsah|pro")
            .split(u'|');
    QString text;
    text.reserve(60 * qsizetype(lines));
    text += QStringLiteral("<!DOCTYPE html>\r\n");
    quint32 state = 12345;
    auto random = [&state](int n) {
        return int(((state = state * 1103515245u + 12345u) >> 16) % n);
    };
    for (int line = 1; line < lines; ++line) {
        text += QStringLiteral("<p class=\"odstavec\">");
        const int target = 11 + random(23);
        const qsizetype start = text.size();
        while (text.size() - start < target) {
            text += words[random(int(words.size()))];
            text += u' ';
        }
        if (line % 10 == 5)
            text += QStringLiteral("<a href=\"dalsi.html\">odkaz</a>");
        if (line == targetLine)
            text += QString::fromUtf8("vyhledávání");
        text += QStringLiteral("</p>\r\n");
    }
    return text;
}

// Lines of Czech words and tags, about 60 bytes of UTF-8 each, CR LF.
inline QString czechText(int lines)
{
    static const char *const words[] = {
        "příliš",    "žluťoučký", "kůň",          "úpěl",     "ďábelské",
        "ódy",       "<p>",       "</p>",         "stránka",  "<a href=\"index.html\">",
        "odkaz</a>", "čeština",   "řádek",        "dokument", "Ústí",
        "nad",       "Labem",     "<b>tučně</b>", "a",        "v",
        "se",        "na",        "že",           "je",       "editor"};
    const int count = int(std::size(words));
    QList<QString> decoded;
    for (const char *w : words)
        decoded.append(QString::fromUtf8(w) + QLatin1Char(' '));
    QString text;
    text.reserve(62 * qsizetype(lines));
    quint32 state = 12345;
    for (int line = 0; line < lines; ++line) {
        // about 60 bytes of UTF-8 a line, of varying length
        const int target = 30 + int((state = state * 1103515245u + 12345u) >> 16) % 60;
        int length = 0;
        while (length < target) {
            const int w = int(((state = state * 1103515245u + 12345u) >> 16) % count);
            text += decoded[w];
            length += int(qstrlen(words[w])) + 1;
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace benchtexts
