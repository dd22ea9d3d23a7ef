/*
 * Colours CSS text in one forward pass, with its position in the grammar held in a few small
 * fields so that scanning can stop at a chunk's end and resume later. A caller restores a packed
 * state with load(), passes text to run() and takes the new state from save(). run() hands control
 * to a handler chosen by m_mode, and handlers write spans and return the next index. Outside
 * strings, comments and urls, m_ctx says which part of a rule is being read, while m_depth and
 * m_kinds tell whether names start selectors or properties.
 */
#include "textengine/cssscanner.h"

namespace textengine::scan {

namespace {

// At-rules whose block holds rules rather than declarations.
const WordSet &ruleBlockAtRules()
{
    // Names stand without the @ because normal() consumes that sign first and looks up the word
    // after it. A name missing here, such as font-face, gets a block of declarations.
    static const WordSet set({"media", "supports", "layer", "container", "document",
                              "-moz-document", "scope", "starting-style", "keyframes",
                              "-webkit-keyframes", "-moz-keyframes", "-o-keyframes"},
                             Qt::CaseInsensitive);
    return set;
}

const WordSet &mediaOperators()
{
    static const WordSet set({"and", "not", "only", "or"}, Qt::CaseInsensitive);
    return set;
}

bool isNumber(const QChar *p, qsizetype length)
{
    // Reads p[0] unchecked, so length must be at least 1. Units belong to the word: "10px" and
    // "-5px" pass, "-moz-box" does not.
    const char16_t c = p[0].unicode();
    return isDigit(c) || (c == u'-' && length > 1 && isDigit(p[1].unicode()));
}

bool isCustomName(const QChar *p, qsizetype length)
{
    // A bare "--" is refused, since a name needs at least one character after the dashes.
    return length > 2 && p[0].unicode() == u'-' && p[1].unicode() == u'-';
}

} // namespace

// Fields must be taken in the order and widths save() uses. m_where is not part of the packed
// state, so it has to be set separately.
void CssScanner::load(quint64 state)
{
    BitUnpacker u(state);
    m_mode = quint8(u.take(3));
    m_pend = quint8(u.take(3));
    m_ctx = quint8(u.take(3));
    m_depth = quint8(u.take(4));
    m_kinds = quint8(u.take(8));
    m_atRules = u.take(1);
    // Three bits can hold values past the last mode, and run() would treat those as url text, so
    // they fall back to Normal.
    if (m_mode > Url)
        m_mode = Normal;
    if (m_ctx > Value)
        m_ctx = Start;
}

// Uses 22 bits in all. Raising the nesting limits means widening m_depth or m_kinds here and in
// load() together.
quint64 CssScanner::save() const
{
    BitPacker b;
    b.put(m_mode, 3);
    b.put(m_pend, 3);
    b.put(m_ctx, 3);
    b.put(m_depth, 4);
    b.put(m_kinds, 8);
    b.put(m_atRules, 1);
    return b.value();
}

void CssScanner::run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    // A handler must either advance the index or change m_mode, otherwise this loop would not end.
    while (i < end) {
        switch (m_mode) {
        case Normal:
            i = normal(p, i, end, w);
            break;
        case Single:
            i = quoted(p, i, end, w, u'\'');
            break;
        case Double:
            i = quoted(p, i, end, w, u'"');
            break;
        case Comment:
            i = comment(p, i, end, w);
            break;
        default:
            i = url(p, i, end, w);
            break;
        }
    }
}

// Decides whether a name at the start of a statement is a selector (true) or a property (false).
// Outside any block the answer depends on the kind of source: an Inline one holds bare
// declarations.
bool CssScanner::blockHoldsRules() const
{
    if (m_depth == 0)
        return m_where != Inline;
    // Levels deeper than m_kinds can record are treated as holding declarations.
    if (m_depth > KindLevels)
        return false;
    // Bit 0 belongs to depth 1. In "@media print { a {" the depth is 2 and bit 1 is clear, so
    // "color" comes next as a property; after one "}" bit 0 is tested and the next name is a
    // selector.
    return m_kinds & (1u << (m_depth - 1));
}

void CssScanner::open()
{
    // A conditional at-rule nested in a style rule holds that rule's declarations.
    const bool rules = m_ctx == AtPrelude && m_atRules && blockHoldsRules();
    if (m_depth < MaxDepth) {
        ++m_depth;
        if (m_depth <= KindLevels && rules)
            m_kinds |= quint8(1u << (m_depth - 1));
    }
    m_ctx = Start;
    m_atRules = false;
}

// Returns false for a brace with no open block, which normal() marks as an error. The statement
// state is reset either way.
bool CssScanner::close()
{
    m_ctx = Start;
    m_atRules = false;
    if (m_depth == 0)
        return false;
    // open() sets bits but does not clear them, so a stale bit would make a later sibling block at
    // this depth look like a rule list.
    if (m_depth <= KindLevels)
        m_kinds &= quint8(~(1u << (m_depth - 1)));
    --m_depth;
    return true;
}

qsizetype CssScanner::normal(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    const quint8 was = m_pend;
    // The pending mark covers just the next character, so it is cleared before the switch. When
    // that character does not fit, control falls through to the ordinary handling below.
    m_pend = None;
    switch (was) {
    case Slash:
        if (c == u'*') {
            w.add(i, 1, TextStyle::Comment);
            m_mode = Comment;
            return i + 1;
        }
        break;
    case Num:
        // Joins a number split by punctuation: "12.5" arrives as "12", "." and "5", and "50%" as
        // "50" and "%".
        if (c == u'.' || c == u'%') {
            w.add(i, 1, TextStyle::Number);
            return i + 1;
        }
        break;
    case Bang:
        if (isWord(c)) {
            const qsizetype r = runEnd(p, i, end);
            if (equalsNoCase(p + i, r - i, "important")) {
                w.add(i, r - i, TextStyle::Keyword);
                return r;
            }
        }
        break;
    case UrlWord:
        if (c == u'(') {
            m_mode = Url;
            return i + 1;
        }
        break;
    case At:
        if (isWord(c)) {
            const qsizetype r = runEnd(p, i, end);
            w.add(i, r - i, TextStyle::Keyword);
            // Remembered through the whole prelude until open() reads it at the brace; a semicolon
            // drops it, as in a statement without a block.
            m_atRules = ruleBlockAtRules().contains(p + i, r - i);
            return r;
        }
        break;
    case Hash:
        if (isWord(c)) {
            const qsizetype r = runEnd(p, i, end);
            // The same sign starts a colour in a value, as in "#fff", and an id in a selector, as
            // in "#main".
            const TextStyle style = m_ctx == Value       ? TextStyle::Number
                                    : m_ctx == AtPrelude ? TextStyle::Normal
                                                         : TextStyle::Selector;
            w.add(i, r - i, style);
            return r;
        }
        break;
    case AfterLt:
        if (c == u'/') {
            w.add(i, 1, TextStyle::Tag);
            return i + 1;
        }
        if (c == u'!') {
            w.add(i, 1, TextStyle::Comment);
            return i + 1;
        }
        break;
    default:
        break;
    }

    // Handled one character at a time, choosing the context as word() would, so that the ASCII
    // letters that follow continue the same name.
    if (c >= 128) {
        if (QChar::isSpace(c))
            return i + 1;
        // A letter of an identifier beyond ASCII.
        if (m_ctx == Start)
            m_ctx = blockHoldsRules() ? Selector : Property;
        if (m_ctx == Selector)
            w.add(i, 1, TextStyle::Selector);
        else if (m_ctx == Property)
            w.add(i, 1, TextStyle::Property);
        return i + 1;
    }
    if (isSpace(c))
        return skipSpaces(p, i + 1, end);
    if (isWord(c))
        return word(p, i, end, w);
    switch (c) {
    case u'/':
        // Styled before the next character is known. In a value it may be a plain separator, as in
        // "12px/1.5"; elsewhere it is taken for the start of a comment.
        w.add(i, 1, m_ctx == Value ? TextStyle::Normal : TextStyle::Comment);
        m_pend = Slash;
        return i + 1;
    case u'"':
    case u'\'':
        w.add(i, 1, TextStyle::String);
        m_mode = c == u'"' ? Double : Single;
        return i + 1;
    case u'{':
        open();
        return i + 1;
    case u'}':
        if (!close())
            w.add(i, 1, TextStyle::Error);
        return i + 1;
    case u';':
        m_ctx = Start;
        m_atRules = false;
        return i + 1;
    case u':':
        // Just the first colon after a property name opens the value. In "&:hover" the ampersand
        // has already made the context Selector, so the colon stays part of it.
        if (m_ctx == Property)
            m_ctx = Value;
        else if (m_ctx != Value && m_ctx != AtPrelude) { // a pseudo-class
            m_ctx = Selector;
            w.add(i, 1, TextStyle::Selector);
        }
        return i + 1;
    case u'@':
        w.add(i, 1, TextStyle::Keyword);
        m_pend = At;
        m_ctx = AtPrelude;
        m_atRules = false;
        return i + 1;
    case u'#':
        if (m_ctx == Start)
            m_ctx = Selector;
        w.add(i, 1,
              m_ctx == Value       ? TextStyle::Number
              : m_ctx == AtPrelude ? TextStyle::Normal
                                   : TextStyle::Selector);
        m_pend = Hash;
        return i + 1;
    case u'!':
        if (m_ctx == Value) {
            w.add(i, 1, TextStyle::Keyword);
            m_pend = Bang;
        }
        return i + 1;
    case u'.':
        if (m_ctx == Value || m_ctx == AtPrelude) { // ".5em"
            w.add(i, 1, TextStyle::Number);
            return i + 1;
        }
        m_ctx = Selector;
        w.add(i, 1, TextStyle::Selector);
        return i + 1;
    case u'<':
        // Handles markup around a sheet inside a page: in "<!--" the "<" is a tag, AfterLt styles
        // the "!" and word() styles the dashes.
        if (m_where == PageSheet) {
            w.add(i, 1, TextStyle::Tag);
            m_pend = AfterLt;
        }
        return i + 1;
    case u'>':
    case u'+':
    case u'~':
    case u',':
    case u'%':
    case u'(':
    case u')':
        // A leading combinator, as in the nested rule "> li", shows that a selector follows even
        // inside a declaration block.
        if (m_ctx == Start && c != u'%')
            m_ctx = Selector;
        return i + 1;
    default: // & * [ ] = | ^ and the like stand in selectors
        if (m_ctx == Start)
            m_ctx = Selector;
        if (m_ctx == Selector)
            w.add(i, 1, TextStyle::Selector);
        return i + 1;
    }
}

qsizetype CssScanner::word(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const qsizetype r = runEnd(p, i, end);
    const QChar *s = p + i;
    const qsizetype n = r - i;
    // The first word of a statement fixes the context, and later words follow it until punctuation
    // changes it.
    switch (m_ctx) {
    case Start:
        if (blockHoldsRules()) {
            if (n == 2 && s[0] == u'-' && s[1] == u'-') { // "-->" closing an old hidden sheet
                w.add(i, n, TextStyle::Comment);
                return r;
            }
            m_ctx = Selector;
            w.add(i, n, TextStyle::Selector);
            return r;
        }
        m_ctx = Property;
        w.add(i, n, isCustomName(s, n) ? TextStyle::Variable : TextStyle::Property);
        return r;
    case Selector:
        w.add(i, n, TextStyle::Selector);
        return r;
    case Property:
        w.add(i, n, TextStyle::Property);
        return r;
    case AtPrelude:
        if (isNumber(s, n)) {
            w.add(i, n, TextStyle::Number);
            m_pend = Num;
        } else if (mediaOperators().contains(s, n)) {
            w.add(i, n, TextStyle::Keyword);
        } else if (equalsNoCase(s, n, "url")) {
            // The word alone proves nothing; normal() enters Url mode if the very next character
            // is "(".
            m_pend = UrlWord;
        }
        return r;
    default:
        if (isNumber(s, n)) {
            w.add(i, n, TextStyle::Number);
            m_pend = Num;
        } else if (isCustomName(s, n)) {
            w.add(i, n, TextStyle::Variable);
        } else if (equalsNoCase(s, n, "url")) {
            m_pend = UrlWord;
        }
        return r;
    }
}

qsizetype CssScanner::quoted(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w,
                             char16_t quote)
{
    // A pending mark here means the previous chunk ended inside an escape, so the first character
    // belongs to it and cannot close the string.
    const Scanned s = scanQuoted(p, i, end, quote, true, m_pend != None);
    m_pend = s.pending ? quint8(Escape) : quint8(None);
    w.add(i, s.end - i, TextStyle::String);
    if (s.closed)
        m_mode = Normal;
    return s.end;
}

qsizetype CssScanner::comment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    // Star carries over a "*" that ended the previous chunk, so a "/" starting this one closes the
    // comment.
    const Scanned s = scanBlockComment(p, i, end, m_pend == Star);
    m_pend = s.pending ? quint8(Star) : quint8(None);
    w.add(i, s.end - i, TextStyle::Comment);
    if (s.closed)
        m_mode = Normal;
    return s.end;
}

qsizetype CssScanner::url(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    qsizetype j = i;
    // Skips the character escaped by a backslash at the end of the previous chunk, so an escaped
    // ")" does not end the url.
    if (m_pend) {
        m_pend = None;
        ++j;
    }
    while (j < end) {
        const char16_t c = p[j].unicode();
        // A line break ends an unclosed url and is left for normal(). The index may then be
        // unchanged, but the mode has switched, so run() still moves on.
        if (c == u')' || c == u'\n') {
            w.add(i, j - i, TextStyle::String);
            m_mode = Normal;
            return c == u')' ? j + 1 : j;
        }
        if (c == u'"' || c == u'\'') { // url("...")
            w.add(i, j - i + 1, TextStyle::String);
            // The quoted scanner takes over and returns to Normal at the closing quote, so
            // normal() then reads the ")" as plain punctuation.
            m_mode = c == u'"' ? Double : Single;
            return j + 1;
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
        ++j;
    }
    w.add(i, j - i, TextStyle::String);
    return j;
}

// Depends on m_mode alone, so a "/" still waiting for its "*" counts as code.
TextContext CssScanner::context() const
{
    switch (m_mode) {
    case Single:
    case Double:
    case Url:
        return {Language::Css, Place::String};
    case Comment:
        return {Language::Css, Place::Comment};
    default:
        return {Language::Css, Place::Code};
    }
}

} // namespace textengine::scan
