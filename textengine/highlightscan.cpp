/*
 * Matches ASCII words for the scanners, with or without regard to case. WordSet is a fixed hash
 * table filled once by its constructor; contains() repeats the same folding, hashing and probing,
 * so the two must stay in step.
 */
#include "textengine/highlightscan.h"

#include <cstring>

namespace textengine::scan {

namespace {

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

} // namespace

bool startsWithNoCase(const QChar *p, qsizetype length, const char *low)
{
    // low must already be in lower case, as only the text is folded.
    qsizetype i = 0;
    for (; low[i]; ++i)
        if (i >= length || lower(p[i].unicode()) != char16_t(low[i]))
            return false;
    return true;
}

WordSet::WordSet(std::initializer_list<const char *> words, Qt::CaseSensitivity cs)
    : m_ignoreCase(cs == Qt::CaseInsensitive)
{
    for (const char *w : words) {
        const int n = int(std::strlen(w));
        Q_ASSERT(n > 0 && n <= MaxLength);
        char text[MaxLength];
        for (int i = 0; i < n; ++i)
            text[i] = m_ignoreCase && w[i] >= 'A' && w[i] <= 'Z' ? char(w[i] + 32) : w[i];
        quint32 slot = hash(text, n) & (Slots - 1);
        // Length 0 marks a free slot, so empty words cannot be stored. At least one slot must stay
        // free, or a search for an absent word would never end.
        while (m_entries[slot].length)
            slot = (slot + 1) & (Slots - 1);
        m_entries[slot].length = quint8(n);
        m_shortest = qMin(m_shortest, qsizetype(n));
        m_longest = qMax(m_longest, qsizetype(n));
        std::memcpy(m_entries[slot].text, text, size_t(n));
    }
}

quint32 WordSet::hash(const char *text, int length)
{
    quint32 h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ quint8(text[i])) * 16777619u;
    // Only the low bits choose the slot, so the high ones are mixed in.
    return h ^ (h >> 15);
}

bool WordSet::contains(const QChar *p, qsizetype length) const
{
    if (length < m_shortest || length > m_longest)
        return false;
    char text[MaxLength];
    for (qsizetype i = 0; i < length; ++i) {
        char16_t c = p[i].unicode();
        // Without this check the cast to char would cut U+0161 down to 0x61, an "a".
        if (c >= 128)
            return false;
        if (m_ignoreCase)
            c = lower(c);
        text[i] = char(c);
    }
    quint32 slot = hash(text, int(length)) & (Slots - 1);
    while (m_entries[slot].length) {
        const Entry &e = m_entries[slot];
        if (e.length == length && std::memcmp(e.text, text, size_t(length)) == 0)
            return true;
        slot = (slot + 1) & (Slots - 1);
    }
    return false;
}

} // namespace textengine::scan
