/*
 * Styles JavaScript in one pass, piece by piece. run() hands control to the reader for the current
 * mode; each reader returns where it stopped and may switch m_mode for the next. What a piece's
 * last character leaves open goes into m_pend, whose values mean different things in different
 * modes. m_operand decides whether '/' divides or starts a regular expression, while m_templates
 * and m_braces tell which '}' leads back to template text. load() and save() carry these fields
 * between runs, so scanning can resume in the middle of a token.
 */
#include "textengine/jsscanner.h"

namespace textengine::scan {

namespace {

const WordSet &keywords()
{
    static const WordSet set(
        {"async",    "await",      "break",   "case",   "catch",    "class", "const",
         "continue", "debugger",   "default", "delete", "do",       "else",  "export",
         "extends",  "false",      "finally", "for",    "function", "if",    "import",
         "in",       "instanceof", "let",     "new",    "null",     "of",    "return",
         "static",   "super",      "switch",  "this",   "throw",    "true",  "try",
         "typeof",   "undefined",  "var",     "void",   "while",    "with",  "yield",
         "NaN",      "Infinity"},
        Qt::CaseSensitive);
    return set;
}

// Keywords that are values: after them '/' divides.
const WordSet &valueKeywords()
{
    // Each entry must also stand in keywords(), since word() asks here only about words it found
    // there.
    static const WordSet set(
        {"this", "super", "true", "false", "null", "undefined", "NaN", "Infinity"},
        Qt::CaseSensitive);
    return set;
}

bool isRadixLetter(char16_t c)
{
    // Setting bit 0x20 folds upper case: 'X' (0x58) becomes 'x' (0x78), so "0XFF" is read like
    // "0xFF".
    c |= 0x20;
    return c == u'x' || c == u'b' || c == u'o';
}

bool isExponent(char16_t c)
{
    return c == u'e' || c == u'E';
}

} // namespace

// Takes the fields in the order and widths in which save() puts them: 3 + 3 + 1 + 1 + 1 + 2 + 3 *
// 3 = 20 bits, the value of StateBits. A change to one needs the same change in the others.
void JsScanner::load(quint64 state)
{
    BitUnpacker u(state);
    m_mode = quint8(u.take(3));
    m_pend = quint8(u.take(3));
    m_operand = u.take(1);
    m_regexLikely = u.take(1);
    m_midLine = u.take(1);
    m_templates = quint8(u.take(2));
    for (quint8 &b : m_braces)
        b = quint8(u.take(3));
    // templateText() uses m_braces[m_templates - 1], which with no open literal would lie before
    // the array. FlatTemplate needs no slot.
    if (m_mode == Template && m_templates == 0)
        m_mode = FlatTemplate;
}

quint64 JsScanner::save() const
{
    BitPacker b;
    // Mode and Pending both use all eight values of their three bits, so one more enumerator in
    // either needs a wider field.
    b.put(m_mode, 3);
    b.put(m_pend, 3);
    b.put(m_operand, 1);
    b.put(m_regexLikely, 1);
    b.put(m_midLine, 1);
    b.put(m_templates, 2);
    for (quint8 braces : m_braces)
        b.put(braces, 3);
    return b.value();
}

// A reader that returns i unmoved must have changed the mode, as code() does on entering Regex and
// lineComment() at a newline; otherwise this loop would not end.
void JsScanner::run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    while (i < end) {
        switch (m_mode) {
        case Code:
            i = code(p, i, end, w);
            break;
        case Single:
            i = quoted(p, i, end, w, u'\'');
            break;
        case Double:
            i = quoted(p, i, end, w, u'"');
            break;
        case Template:
            i = templateText(p, i, end, w);
            break;
        case FlatTemplate:
            i = quoted(p, i, end, w, u'`', false);
            break;
        case LineComment:
            i = lineComment(p, i, end, w);
            break;
        case BlockComment:
            i = blockComment(p, i, end, w);
            break;
        default:
            i = regex(p, i, end, w);
            break;
        }
    }
}

qsizetype JsScanner::code(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    const quint8 was = m_pend;
    // A pending value holds for one character: it is moved to was and cleared, and the branches
    // below set it again where it must last longer.
    m_pend = None;
    switch (was) {
    case Slash:
        if (c == u'/' || c == u'*') {
            w.add(i, 1, TextStyle::Comment);
            m_mode = c == u'/' ? LineComment : BlockComment;
            return i + 1;
        }
        if (!m_operand) {
            // This character is already part of the literal, so it is left for regex(), which
            // reads the cleared m_pend as no escape and no open class.
            m_mode = Regex;
            return i;
        }
        m_operand = false; // it divided
        break;
    case NumInt:
        // In "1.5.x" only the first '.' joins the number: after NumDot word() does not set NumInt
        // again, so the second '.' announces a property name.
        if (c == u'.') {
            w.add(i, 1, TextStyle::Number);
            m_pend = NumDot;
            return i + 1;
        }
        break;
    case NumExp:
        if (c == u'+') {
            w.add(i, 1, TextStyle::Number);
            return i + 1;
        }
        break;
    case AfterLt:
        if (c == u'/') {
            w.add(i, 1, TextStyle::Tag);
            m_pend = Slash;
            return i + 1;
        }
        if (c == u'!') { // "<!--" hides a script from old browsers and comments out its line
            w.add(i, 1, TextStyle::Comment);
            m_mode = LineComment;
            return i + 1;
        }
        break;
    default:
        break;
    }

    if (c >= 128) {
        if (QChar::isSpace(c)) {
            if (was == AfterDot)
                m_pend = AfterDot;
        } else {
            m_operand = true; // a letter of an identifier
            m_regexLikely = false;
            m_midLine = true;
        }
        return i + 1;
    }
    if (isSpace(c)) {
        // The wait for a property name outlasts white space and newlines, so the second word of
        // "a. class" is still a name.
        if (was == AfterDot)
            m_pend = AfterDot;
        qsizetype j = i;
        for (; j < end && isSpace(p[j].unicode()); ++j)
            if (p[j].unicode() == u'\n')
                m_midLine = false;
        return j;
    }
    // Both flags are read before they are reset, as the '/' case needs what held before this
    // token.
    const bool firstOnLine = !m_midLine;
    const bool regexLikely = m_regexLikely;
    m_midLine = true;
    m_regexLikely = false;
    if (isWord(c))
        return word(p, i, end, w, was);
    switch (c) {
    case u'"':
    case u'\'':
        w.add(i, 1, TextStyle::String);
        m_mode = c == u'"' ? Double : Single;
        return i + 1;
    case u'`':
        w.add(i, 1, TextStyle::String);
        // Each open literal takes a slot for its brace count. With all three taken, the next one
        // is read flat up to its closing backtick and the slots stay untouched.
        if (m_templates < MaxTemplates) {
            m_braces[m_templates++] = 0;
            m_mode = Template;
        } else {
            m_mode = FlatTemplate;
        }
        return i + 1;
    case u'/': {
        // Before the next character tells: a comment first on its line, a
        // division after an operand, else what the token before suggests.
        const TextStyle guess = firstOnLine   ? TextStyle::Comment
                                : m_operand   ? TextStyle::Normal
                                : regexLikely ? TextStyle::String
                                              : TextStyle::Comment;
        w.add(i, 1, guess);
        m_pend = Slash;
        return i + 1;
    }
    case u'<':
        if (m_inPage && !m_operand) {
            w.add(i, 1, TextStyle::Tag);
            m_pend = AfterLt;
        }
        m_operand = false;
        return i + 1;
    case u'.':
        m_pend = AfterDot;
        return i + 1;
    case u'{':
        // The count stops at MaxBraces, the most that three bits in save() can hold.
        if (m_templates && m_braces[m_templates - 1] < MaxBraces)
            ++m_braces[m_templates - 1];
        m_operand = false;
        return i + 1;
    case u'}':
        if (m_templates) {
            quint8 &open = m_braces[m_templates - 1];
            // In "`${ {a: 1} }`" the inner '{' raises the count to 1 and the first '}' lowers it
            // to 0, so the second '}' finds 0 and returns to the text.
            if (open == 0) { // ends a "${" substitution
                m_mode = Template;
                return i + 1;
            }
            --open;
        }
        m_operand = false;
        return i + 1;
    case u')':
    case u']':
        // "(a + b) / 2" and "a[0] / 2" divide, whereas after '}' a '/' is taken to start a regular
        // expression.
        m_operand = true;
        return i + 1;
    case u'(':
    case u'=':
    case u':':
    case u'[':
    case u'!':
    case u'&':
    case u'|':
    case u'?':
        m_regexLikely = true;
        m_operand = false;
        return i + 1;
    default:
        m_operand = false;
        return i + 1;
    }
}

// Splits a run at its '-' signs into numbers, names and operators. was concerns only the first
// word of the run, hence the tests for k == i.
qsizetype JsScanner::word(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, quint8 was)
{
    const qsizetype r = runEnd(p, i, end);
    qsizetype k = i;
    while (k < r) {
        const char16_t c = p[k].unicode();
        if (c == u'-') {
            ++k;
            m_operand = false;
            continue;
        }
        qsizetype j = k + 1;
        if (isDigit(c)) {
            const bool radix = c == u'0' && j < r && isRadixLetter(p[j].unicode());
            bool digitsOnly = true;
            for (; j < r; ++j) {
                const char16_t d = p[j].unicode();
                if (d == u'-') {
                    // "1e-5" is one number because 'e' stands before the '-'. In "0x1e-5" the 'e'
                    // is a hexadecimal digit, so the number ends there and 5 is subtracted.
                    if (radix || !isExponent(p[j - 1].unicode()))
                        break;
                } else if (!isDigit(d) && d != u'_') {
                    digitsOnly = false;
                }
            }
            w.add(k, j - k, TextStyle::Number);
            m_operand = true;
            // Only a number that reaches the end of the run can go on in the next character, with
            // a '.' after plain digits or a '+' after an exponent letter.
            if (j == r) {
                if (digitsOnly && !(k == i && was == NumDot))
                    m_pend = NumInt;
                else if (!radix && isExponent(p[j - 1].unicode()))
                    m_pend = NumExp;
            }
            k = j;
            continue;
        }
        while (j < r && p[j].unicode() != u'-')
            ++j;
        TextStyle style = TextStyle::Normal;
        // A property name is an operand even if it is spelled like a keyword: "a.return / 2"
        // divides.
        if (k == i && was == AfterDot) {
            m_operand = true;
        } else if (k == i && was == RegexFlags) {
            style = TextStyle::String;
            m_operand = true;
        } else if (keywords().contains(p + k, j - k)) {
            style = TextStyle::Keyword;
            m_operand = valueKeywords().contains(p + k, j - k);
            m_regexLikely = !m_operand; // "return /x/"
        } else {
            m_operand = true;
        }
        w.add(k, j - k, style);
        k = j;
    }
    return r;
}

qsizetype JsScanner::quoted(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w,
                            char16_t quote, bool lineEnds)
{
    // Escape is the one value left pending in this mode, so anything but None means that a
    // backslash ended the previous piece.
    const Scanned s = scanQuoted(p, i, end, quote, lineEnds, m_pend != None);
    m_pend = s.pending ? quint8(Escape) : quint8(None);
    w.add(i, s.end - i, TextStyle::String);
    if (s.closed) {
        m_mode = Code;
        m_operand = true;
    }
    return s.end;
}

qsizetype JsScanner::templateText(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    qsizetype j = i;
    // The '$' was styled with the previous piece. If no '{' follows, this character is read by the
    // loop as usual, since it may be a backtick or a backslash.
    if (m_pend == Dollar) {
        m_pend = None;
        if (p[i].unicode() == u'{') {
            m_braces[m_templates - 1] = 0;
            m_mode = Code;
            m_operand = false;
            return i + 1;
        }
    } else if (m_pend == Escape) {
        m_pend = None;
        ++j;
    }
    while (j < end) {
        const char16_t c = p[j].unicode();
        if (c == u'`') {
            ++j;
            w.add(i, j - i, TextStyle::String);
            // The freed slot goes back to zero, so save() packs no leftover count.
            m_braces[--m_templates] = 0;
            m_mode = Code;
            m_operand = true;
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
        if (c == u'$') {
            ++j;
            if (j == end) {
                m_pend = Dollar;
                break;
            }
            // The character after '$' is only looked at, not consumed, so in "$${" the second '$'
            // still gets its turn and opens the substitution.
            if (p[j].unicode() == u'{') {
                w.add(i, j - i, TextStyle::String);
                m_braces[m_templates - 1] = 0;
                m_mode = Code;
                m_operand = false;
                return j + 1;
            }
            continue;
        }
        ++j;
    }
    w.add(i, j - i, TextStyle::String);
    return j;
}

qsizetype JsScanner::lineComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const qsizetype j = find(p, i, end, u'\n');
    w.add(i, j - i, TextStyle::Comment);
    // The newline is left for code(), which clears m_midLine on it. Without a newline the comment
    // goes on in the next piece.
    if (j < end)
        m_mode = Code;
    return j;
}

qsizetype JsScanner::blockComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const Scanned s = scanBlockComment(p, i, end, m_pend == Star);
    // A '*' at the end of the piece is remembered, so that a '/' at the start of the next one
    // closes the comment.
    m_pend = s.pending ? quint8(Star) : quint8(None);
    w.add(i, s.end - i, TextStyle::Comment);
    if (s.closed)
        m_mode = Code;
    return s.end;
}

qsizetype JsScanner::regex(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    bool inClass = m_pend & RxClass;
    qsizetype j = i;
    if ((m_pend & RxEscape) && p[j].unicode() != u'\n')
        ++j;
    m_pend = None;
    bool escape = false;
    while (j < end) {
        const char16_t c = p[j].unicode();
        if (c == u'\\') {
            if (j + 1 < end) {
                j += p[j + 1].unicode() == u'\n' ? 1 : 2; // no literal spans lines
                continue;
            }
            escape = true;
            ++j;
            break;
        }
        if (c == u'\n') { // never closed
            w.add(i, j - i, TextStyle::String);
            m_mode = Code;
            m_operand = true;
            return j;
        }
        // Inside brackets '/' is an ordinary character: in "/[/]/" the second '/' is passed over
        // and the third closes the literal.
        if (inClass) {
            if (c == u']')
                inClass = false;
        } else if (c == u'[') {
            inClass = true;
        } else if (c == u'/') {
            ++j;
            w.add(i, j - i, TextStyle::String);
            m_mode = Code;
            m_operand = true;
            m_pend = RegexFlags;
            return j;
        }
        ++j;
    }
    w.add(i, j - i, TextStyle::String);
    // Both bits may be set at once: a piece that ends in "[\" leaves 3, an open class with an
    // escape due.
    m_pend = quint8((inClass ? RxClass : 0) | (escape ? RxEscape : 0));
    return j;
}

TextContext JsScanner::context() const
{
    // Code inside a template's substitution counts as Code, because m_mode leaves Template at
    // "${".
    switch (m_mode) {
    case Single:
    case Double:
    case Template:
    case FlatTemplate:
    case Regex:
        return {Language::JavaScript, Place::String};
    case LineComment:
    case BlockComment:
        return {Language::JavaScript, Place::Comment};
    default:
        return {Language::JavaScript, Place::Code};
    }
}

} // namespace textengine::scan
