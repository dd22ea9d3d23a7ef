/*
 * Colours PHP a piece at a time: load() unpacks the state in which the text before left off, run()
 * reads on and writes spans, and save() packs the new state. run() hands the text to a reader
 * picked by m_mode; each reader returns the index it reached and may change the mode for the next
 * turn of the loop. What the end of a piece leaves open, such as half of an operator or a
 * backslash, waits in m_pend for the next character. The meaning of m_pend and m_flag depends on
 * the mode, so whatever switches modes must leave both fit for the new one.
 */
#include "textengine/phpscanner.h"

namespace textengine::scan {

namespace {

// With 3 bits of mode, 4 of pending and 1 of flag this makes the 20 of StateBits; widening one
// field means changing load(), save() and that constant together.
constexpr int LabelBits = 12;

// Built at the first call and initialised once even if two threads arrive together, which matters
// because highlighters also run on a worker thread.
const WordSet &keywords()
{
    static const WordSet set(
        {"abstract",      "and",          "array",        "as",           "bool",      "break",
         "callable",      "case",         "catch",        "class",        "clone",     "const",
         "continue",      "declare",      "default",      "die",          "do",        "echo",
         "else",          "elseif",       "empty",        "enddeclare",   "endfor",    "endforeach",
         "endif",         "endswitch",    "endwhile",     "enum",         "eval",      "exit",
         "extends",       "false",        "final",        "finally",      "float",     "fn",
         "for",           "foreach",      "function",     "global",       "goto",      "if",
         "implements",    "include",      "include_once", "instanceof",   "insteadof", "int",
         "interface",     "isset",        "iterable",     "list",         "match",     "mixed",
         "namespace",     "never",        "new",          "null",         "object",    "or",
         "parent",        "print",        "private",      "protected",    "public",    "readonly",
         "require",       "require_once", "return",       "self",         "static",    "string",
         "switch",        "throw",        "trait",        "true",         "try",       "unset",
         "use",           "var",          "void",         "while",        "xor",       "yield",
         "__class__",     "__dir__",      "__file__",     "__function__", "__line__",  "__method__",
         "__namespace__", "__trait__"},
        Qt::CaseInsensitive);
    return set;
}

// FNV-1a over the UTF-16 units, its upper half folded in before the low 12 bits are kept. The
// state has no room for the label itself, so equal hashes count as equal labels; letter case
// matters.
quint16 labelHash(const QChar *p, qsizetype length)
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < length; ++i)
        h = (h ^ p[i].unicode()) * 16777619u;
    h ^= h >> 16;
    return quint16(h & ((1u << LabelBits) - 1));
}

bool isExponent(char16_t c)
{
    return c == u'e' || c == u'E';
}

} // namespace

// Takes the fields in the order and widths in which save() puts them.
void PhpScanner::load(quint64 state)
{
    BitUnpacker u(state);
    m_mode = quint8(u.take(3));
    m_pend = quint8(u.take(4));
    m_label = quint16(u.take(LabelBits));
    m_flag = u.take(1);
    // Four bits can hold 13 to 15, which name no Pending value; the three bits of the mode need no
    // such check, as all eight values are modes.
    if (m_pend > NumInt)
        m_pend = None;
}

quint64 PhpScanner::save() const
{
    BitPacker b;
    b.put(m_mode, 3);
    b.put(m_pend, 4);
    b.put(m_label, LabelBits);
    b.put(m_flag, 1);
    return b.value();
}

// A reader may return i unmoved, but then it has changed m_mode or m_flag, so the next turn goes
// elsewhere and the loop still ends.
bool PhpScanner::run(const QChar *p, qsizetype &i, qsizetype end, SpanWriter &w)
{
    bool closed = false;
    while (i < end && !closed) {
        switch (m_mode) {
        case Code:
            i = code(p, i, end, w, closed);
            break;
        case Single:
            i = single(p, i, end, w);
            break;
        case Double:
            i = interpolated(p, i, end, w, u'"');
            break;
        case Backtick:
            i = interpolated(p, i, end, w, u'`');
            break;
        case LineComment:
            i = lineComment(p, i, end, w, closed);
            break;
        case BlockComment:
            i = blockComment(p, i, end, w);
            break;
        case Heredoc:
            // m_flag set means a line is starting: the label is tried first, and closingLabel()
            // clears the flag when the line turns out to be text.
            i = m_flag ? closingLabel(p, i, end, w) : interpolated(p, i, end, w, 0);
            break;
        default:
            i = m_flag ? closingLabel(p, i, end, w) : nowdoc(p, i, end, w);
            break;
        }
    }
    // Drops the mode, label and flag, so that the next block starts as a new scanner does.
    if (closed)
        *this = PhpScanner();
    return closed;
}

qsizetype PhpScanner::code(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, bool &closed)
{
    const char16_t c = p[i].unicode();
    const quint8 was = m_pend;
    // Cleared first, so a case that still waits must set it again. A leftover would be misread
    // after a change of mode: 1 is Question here, Escape in a string and Star in a block comment.
    m_pend = None;
    switch (was) {
    case Question:
        if (c == u'>') {
            w.add(i, 1, TextStyle::ProcessingDelimiter);
            closed = true;
            return i + 1;
        }
        break;
    case Slash:
        if (c == u'/' || c == u'*') {
            w.add(i, 1, TextStyle::Comment);
            m_mode = c == u'/' ? LineComment : BlockComment;
            return i + 1;
        }
        break;
    case Hash:
        if (c == u'[')
            return i + 1;
        // The character is left unread, since it may be the line break that ends the comment at
        // once or the '?' of "?>".
        m_mode = LineComment;
        return i;
    case Lt1:
    case Lt2:
        if (c == u'<') {
            m_pend = was == Lt1 ? Lt2 : HereStart;
            return i + 1;
        }
        break;
    // For <<<'SQL' and a line break, m_pend goes Lt1, Lt2, HereStart, HereQuote, HereLabel, and
    // HereLabel again at the second quote; the line break then sets Nowdoc.
    case HereStart:
        if (c == u' ' || c == u'\t') {
            m_pend = HereStart;
            return i + 1;
        }
        if (c == u'"' || c == u'\'') {
            m_flag = c == u'\'';
            m_pend = HereQuote;
            w.add(i, 1, TextStyle::Keyword);
            return i + 1;
        }
        [[fallthrough]];
    case HereQuote:
        if (isNameStart(c)) {
            const qsizetype r = runEnd(p, i, end);
            qsizetype k = i + 1;
            while (k < r && isName(p[k].unicode()))
                ++k;
            // The name must fill the whole run: in "<<<EOT-x" the '-' stops it early, so no
            // heredoc opens and the run is read as ordinary code.
            if (k == r) {
                m_label = labelHash(p + i, r - i);
                m_pend = HereLabel;
                w.add(i, r - i, TextStyle::Keyword);
                return r;
            }
        }
        m_flag = false;
        break;
    case HereLabel:
        if (c == u'"' || c == u'\'') {
            m_pend = HereLabel;
            w.add(i, 1, TextStyle::Keyword);
            return i + 1;
        }
        if (c == u'\n') {
            m_mode = m_flag ? Nowdoc : Heredoc;
            m_flag = true; // at the start of the text's first line
            return i + 1;
        }
        // Something other than a line break follows, so this was no heredoc. Label and flag go
        // back to zero, as states are compared for equality and a leftover would keep equal ones
        // apart.
        m_label = 0;
        m_flag = false;
        break;
    case Minus:
    case Colon:
        if (c == (was == Minus ? u'>' : u':')) {
            m_pend = AfterArrow;
            return i + 1;
        }
        break;
    case AfterArrow:
        if (c == u' ' || c == u'\t') {
            m_pend = AfterArrow;
            return i + 1;
        }
        break;
    // "3.14" comes as the run "3", this '.', and the run "14", each coloured as Number.
    case NumInt:
        if (c == u'.') {
            w.add(i, 1, TextStyle::Number);
            return i + 1;
        }
        break;
    default:
        break;
    }

    if (c >= 128)
        return i + 1; // a letter of a name, or a space
    if (isSpace(c))
        return skipSpaces(p, i + 1, end);
    if (isWord(c))
        return word(p, i, end, w, was);
    switch (c) {
    case u'?':
        w.add(i, 1, TextStyle::ProcessingDelimiter); // "?>" far more often than "?:"
        m_pend = Question;
        return i + 1;
    case u'"':
        m_mode = Double;
        break;
    case u'\'':
        m_mode = Single;
        break;
    case u'`':
        m_mode = Backtick;
        break;
    case u'/':
        w.add(i, 1, TextStyle::Comment);
        m_pend = Slash;
        return i + 1;
    case u'#':
        w.add(i, 1, TextStyle::Comment);
        m_pend = Hash;
        return i + 1;
    case u'<':
        m_pend = Lt1;
        return i + 1;
    case u':':
        m_pend = Colon;
        return i + 1;
    default:
        return i + 1;
    }
    w.add(i, 1, TextStyle::String);
    return i + 1;
}

// Splits a run at '-' and '$', which runs may contain: "$a-10" gives the Variable "$a", a plain
// '-' and the Number "10". was is what was pending before the run, as code() has already cleared
// m_pend.
qsizetype PhpScanner::word(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, quint8 was)
{
    const qsizetype r = runEnd(p, i, end);
    qsizetype k = i;
    while (k < r) {
        const char16_t c = p[k].unicode();
        if (c == u'-') {
            ++k;
            // '>' is not part of a run, so "->" can begin only with a '-' at the run's end.
            if (k == r)
                m_pend = Minus;
            continue;
        }
        qsizetype j = k + 1;
        if (c == u'$') {
            while (j < r && p[j].unicode() != u'-')
                ++j;
            w.add(k, j - k, TextStyle::Variable);
            k = j;
            continue;
        }
        if (isDigit(c)) {
            const bool hex = c == u'0' && j < r && (p[j].unicode() | 0x20) == u'x';
            bool digitsOnly = true;
            for (; j < r; ++j) {
                const char16_t d = p[j].unicode();
                if (d == u'-') {
                    // A '-' right after an exponent letter belongs to the number, as in "1e-5"; in
                    // hex 'e' is a digit, so "0xe-1" is cut before the '-'.
                    if (hex || !isExponent(p[j - 1].unicode()))
                        break;
                } else if (!isDigit(d) && d != u'_') {
                    digitsOnly = false;
                }
            }
            w.add(k, j - k, TextStyle::Number);
            if (j == r && digitsOnly)
                m_pend = NumInt;
            k = j;
            continue;
        }
        while (j < r && p[j].unicode() != u'-' && p[j].unicode() != u'$')
            ++j;
        // The exemption after an arrow covers just the first piece of the run: in "->print-print"
        // the second word is still a keyword.
        if (!(k == i && was == AfterArrow) && keywords().contains(p + k, j - k))
            w.add(k, j - k, TextStyle::Keyword);
        k = j;
    }
    return r;
}

// A backslash at the end of the piece is kept as Escape, so a quote that opens the next piece does
// not close the string.
qsizetype PhpScanner::single(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const Scanned s = scanQuoted(p, i, end, u'\'', false, m_pend != None);
    m_pend = s.pending ? quint8(Escape) : quint8(None);
    w.add(i, s.end - i, TextStyle::String);
    if (s.closed)
        m_mode = Code;
    return s.end;
}

// Double-quoted and backtick strings, and the text of a heredoc (quote 0),
// with their "$name" variables.
qsizetype PhpScanner::interpolated(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w,
                                   char16_t quote)
{
    // j reads ahead while from marks the start of the string text not yet written: "Hi $name!"
    // gives String "Hi ", Variable "$name" and String "!".
    qsizetype j = i;
    qsizetype from = i;
    // The last piece ended in a backslash, so this character is text whatever it is.
    if (m_pend) {
        m_pend = None;
        ++j;
    }
    while (j < end) {
        const char16_t c = p[j].unicode();
        // A heredoc passes 0 as its quote; without the second test a null character in its text
        // would close it.
        if (c == quote && quote) {
            ++j;
            w.add(from, j - from, TextStyle::String);
            m_mode = Code;
            return j;
        }
        if (c == u'\\') {
            if (j + 1 < end) {
                j += 2;
                continue;
            }
            m_pend = Escape;
            ++j;
            break;
        }
        // '$' and a letter are never cut apart, so the name is all here.
        if (c == u'$' && j + 1 < end && isNameStart(p[j + 1].unicode())) {
            w.add(from, j - from, TextStyle::String);
            qsizetype k = j + 2;
            while (k < end && isName(p[k].unicode()))
                ++k;
            w.add(j, k - j, TextStyle::Variable);
            from = j = k;
            continue;
        }
        // Returning here lets run() try the closing label before more text is read.
        if (c == u'\n' && !quote) {
            ++j;
            w.add(from, j - from, TextStyle::String);
            m_flag = true;
            return j;
        }
        ++j;
    }
    w.add(from, j - from, TextStyle::String);
    return j;
}

// Neither escapes nor variables count here, so a line is taken whole. If the piece ends before the
// line break, m_flag stays false and the next piece goes on as text.
qsizetype PhpScanner::nowdoc(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    qsizetype j = find(p, i, end, u'\n');
    if (j < end) {
        ++j;
        m_flag = true;
    }
    w.add(i, j - i, TextStyle::String);
    return j;
}

// At the start of a heredoc's or nowdoc's line: its label, indented or not,
// closes it.
qsizetype PhpScanner::closingLabel(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    // m_flag stays set over the indentation, so the label is still looked for when the piece ends
    // among the blanks.
    if (c == u' ' || c == u'\t') {
        qsizetype j = i + 1;
        while (j < end && (p[j].unicode() == u' ' || p[j].unicode() == u'\t'))
            ++j;
        return j;
    }
    // Cleared before the label is compared: when it does not match, i is returned unmoved, and
    // with the flag still set run() would come back here for ever.
    m_flag = false;
    if (isNameStart(c)) {
        const qsizetype r = runEnd(p, i, end);
        qsizetype k = i + 1;
        while (k < r && isName(p[k].unicode()))
            ++k;
        // The whole name is hashed, so "EOTX" is not taken for "EOT" by its beginning; in "EOT;"
        // the ';' is left to code().
        if (labelHash(p + i, k - i) == m_label) {
            w.add(i, k - i, TextStyle::Keyword);
            m_mode = Code;
            m_label = 0;
            return k;
        }
    }
    return i;
}

// The line break is left unread for code(). A '?' that ends the piece is kept as Question, and the
// next piece first checks whether '>' completes it.
qsizetype PhpScanner::lineComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w,
                                  bool &closed)
{
    qsizetype j = i;
    if (m_pend == Question) {
        m_pend = None;
        if (p[j].unicode() == u'>') {
            w.add(j, 1, TextStyle::ProcessingDelimiter);
            closed = true;
            return j + 1;
        }
    }
    while (j < end) {
        const char16_t c = p[j].unicode();
        if (c == u'\n') {
            w.add(i, j - i, TextStyle::Comment);
            m_mode = Code;
            return j;
        }
        ++j;
        if (c == u'?') { // "?>" ends the block even here
            if (j == end) {
                m_pend = Question;
                break;
            }
            if (p[j].unicode() == u'>') {
                w.add(i, j - i, TextStyle::Comment);
                w.add(j, 1, TextStyle::ProcessingDelimiter);
                closed = true;
                return j + 1;
            }
        }
    }
    w.add(i, j - i, TextStyle::Comment);
    return j;
}

qsizetype PhpScanner::blockComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const Scanned s = scanBlockComment(p, i, end, m_pend == Star);
    m_pend = s.pending ? quint8(Star) : quint8(None);
    w.add(i, s.end - i, TextStyle::Comment);
    if (s.closed)
        m_mode = Code;
    return s.end;
}

// m_pend is not looked at: after a lone '/' that may yet open a comment, or a heredoc's label
// before its line break, the place is still Code.
TextContext PhpScanner::context() const
{
    switch (m_mode) {
    case Single:
    case Double:
    case Backtick:
    case Heredoc:
    case Nowdoc:
        return {Language::Php, Place::String};
    case LineComment:
    case BlockComment:
        return {Language::Php, Place::Comment};
    default:
        return {Language::Php, Place::Code};
    }
}

} // namespace textengine::scan
