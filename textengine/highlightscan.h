#pragma once
// What the colouring scanners share: the span writer, character classes,
// keyword sets and the packing of a scanner's fields into state bits.
//
// Every scanner reads strictly from left to right and gives each character
// its style from the state and the characters before it. It looks ahead only
// to the end of the run of word characters it stands in, which a piece never
// splits; so a line handed over in pieces colours exactly as the whole line.
// The price: where a character's meaning depends on the one after it (the '<'
// of "<!--", the '/' of "//"), its style is the likelier one and the rest of
// the construct takes its own style from the character that decides it.

#include "textengine/highlighting.h"

#include <QStringView>

#include <array>
#include <initializer_list>

namespace textengine::scan {

// Appends spans in order, merging neighbours of one style; Normal text is
// left as a gap. A writer over null spans writes nothing.
class SpanWriter
{
public:
    explicit SpanWriter(QList<StyleSpan> *spans) : m_spans(spans) {}
    SpanWriter(const SpanWriter &) = delete;
    SpanWriter &operator=(const SpanWriter &) = delete;

    void add(qsizetype pos, qsizetype length, TextStyle style)
    {
        if (!m_spans || style == TextStyle::Normal || length <= 0)
            return;
        if (style == m_style && pos == m_end) {
            m_end += length;
            return;
        }
        flush();
        m_style = style;
        m_start = pos;
        m_end = pos + length;
    }
    void flush()
    {
        if (m_spans && m_end > m_start)
            m_spans->append(StyleSpan{int(m_start), int(m_end - m_start), m_style});
        m_start = m_end = -1;
    }

private:
    QList<StyleSpan> *m_spans;
    qsizetype m_start = -1;
    qsizetype m_end = -1;
    TextStyle m_style = TextStyle::Normal;
};

enum CharClass : quint8 {
    WordChar = 1,  // letters, digits, '_', '$', '-': a piece never ends between two
    AlphaChar = 2, // A-Z a-z
    DigitChar = 4,
    SpaceChar = 8,  // space, tab, line feed, carriage return, form feed, vertical tab
    NameChar = 16,  // letters, digits, '_'
    IdentChar = 32, // letters, digits, '_', '$'
};

constexpr std::array<quint8, 128> makeAsciiClasses()
{
    std::array<quint8, 128> t{};
    for (int c = 0; c < 128; ++c) {
        quint8 v = 0;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            v = WordChar | AlphaChar | NameChar | IdentChar;
        else if (c >= '0' && c <= '9')
            v = WordChar | DigitChar | NameChar | IdentChar;
        else if (c == '_')
            v = WordChar | NameChar | IdentChar;
        else if (c == '$')
            v = WordChar | IdentChar;
        else if (c == '-')
            v = WordChar;
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            v = SpaceChar;
        t[size_t(c)] = v;
    }
    return t;
}
inline constexpr std::array<quint8, 128> asciiClasses = makeAsciiClasses();

inline bool hasClass(char16_t c, quint8 classes)
{
    return c < 128 && (asciiClasses[c] & classes);
}
inline bool isWord(char16_t c)
{
    return hasClass(c, WordChar);
}
inline bool isAlpha(char16_t c)
{
    return hasClass(c, AlphaChar);
}
inline bool isDigit(char16_t c)
{
    return hasClass(c, DigitChar);
}
inline bool isAlnum(char16_t c)
{
    return hasClass(c, AlphaChar | DigitChar);
}
inline bool isSpace(char16_t c)
{
    return hasClass(c, SpaceChar);
}
inline bool isNameStart(char16_t c)
{
    return isAlpha(c) || c == u'_';
}
inline bool isName(char16_t c)
{
    return hasClass(c, NameChar);
}

// The end of the run of word characters that starts at i. Only ASCII word
// characters count, so that no rule for other letters is assumed of the
// caller; a letter beyond ASCII is always a run of its own.
inline qsizetype runEnd(const QChar *p, qsizetype i, qsizetype end)
{
    while (i < end && isWord(p[i].unicode()))
        ++i;
    return i;
}
inline qsizetype skipSpaces(const QChar *p, qsizetype i, qsizetype end)
{
    while (i < end && isSpace(p[i].unicode()))
        ++i;
    return i;
}
// The first position at or after i that holds c, or end.
inline qsizetype find(const QChar *p, qsizetype i, qsizetype end, char16_t c)
{
    const qsizetype k = QStringView(p + i, end - i).indexOf(QChar(c));
    return k < 0 ? end : i + k;
}

// Where a scan through a quoted string or a block comment stopped: closed
// when the string or comment ended there; pending when the piece ended in the
// middle of its closing or of an escape, which the next piece completes.
struct Scanned
{
    qsizetype end;
    bool closed;
    bool pending;
};

// The text of a string quoted by quote, from i: up to and with the closing
// quote, or up to a line break when lineEnds (the string ends unclosed with its
// line), or to the piece's end. A backslash escapes the next character;
// escaped says the piece starts with the character a backslash at the end of
// the piece before escaped.
inline Scanned scanQuoted(const QChar *p, qsizetype i, qsizetype end, char16_t quote, bool lineEnds,
                          bool escaped)
{
    qsizetype j = escaped ? i + 1 : i;
    while (j < end) {
        const char16_t c = p[j].unicode();
        if (c == quote)
            return {j + 1, true, false};
        if (c == u'\\') {
            if (j + 1 < end) {
                j += 2;
                continue;
            }
            return {j + 1, false, true};
        }
        if (lineEnds && c == u'\n')
            return {j, true, false};
        ++j;
    }
    return {j, false, false};
}

// The text of a /* */ comment from i, up to and with its "*/", or to the
// piece's end; afterStar says the piece before ended with a '*' of it.
inline Scanned scanBlockComment(const QChar *p, qsizetype i, qsizetype end, bool afterStar)
{
    if (afterStar && i < end && p[i].unicode() == u'/')
        return {i + 1, true, false};
    qsizetype j = i;
    while (j < end) {
        j = find(p, j, end, u'*');
        if (j == end)
            break;
        ++j;
        if (j == end)
            return {j, false, true};
        if (p[j].unicode() == u'/')
            return {j + 1, true, false};
    }
    return {j, false, false};
}

// ASCII comparison without regard to case; lower is an ASCII lower-case word.
bool startsWithNoCase(const QChar *p, qsizetype length, const char *lower);
template <size_t N> bool equalsNoCase(const QChar *p, qsizetype length, const char (&lower)[N])
{
    return length == qsizetype(N - 1) && startsWithNoCase(p, length, lower);
}

// A fixed set of ASCII words with a lookup that allocates nothing.
class WordSet
{
public:
    WordSet(std::initializer_list<const char *> words, Qt::CaseSensitivity cs);
    bool contains(const QChar *p, qsizetype length) const;

private:
    static constexpr int MaxLength = 23;
    static constexpr int Slots = 512;
    struct Entry
    {
        quint8 length = 0;
        char text[MaxLength] = {};
    };
    static quint32 hash(const char *text, int length);
    Entry m_entries[Slots];
    bool m_ignoreCase;
    qsizetype m_shortest = MaxLength;
    qsizetype m_longest = 0;
};

// Fields packed into and out of a state, lowest bits first.
class BitPacker
{
public:
    void put(quint64 value, int bits)
    {
        Q_ASSERT(bits == 64 || value < (quint64(1) << bits));
        m_value |= value << m_pos;
        m_pos += bits;
        Q_ASSERT(m_pos <= 64);
    }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 0;
    int m_pos = 0;
};

class BitUnpacker
{
public:
    explicit BitUnpacker(quint64 value) : m_value(value) {}
    quint64 take(int bits)
    {
        const quint64 v = bits == 64 ? m_value : m_value & ((quint64(1) << bits) - 1);
        m_value = bits == 64 ? 0 : m_value >> bits;
        return v;
    }

private:
    quint64 m_value;
};

} // namespace textengine::scan
