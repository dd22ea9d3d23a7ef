/*
 * Finds the words of a page that a reader sees, leaving out markup, scripts, styles and PHP.
 * Machine takes one character at a time and says whether it is readable; ReadableTextScanner runs
 * it over a line and gathers the readable runs as spans, which wordsIn cuts into words. Between
 * lines the whole state is packed into one integer, so a line can be scanned again from the saved
 * state before it. Callers have to run highlight() on a line and then lineEnd() before the next,
 * as readableWords does for a whole page.
 */
#include "checks/spelltext.h"

#include <QRegularExpression>

#include <array>
#include <string_view>

namespace checks {

namespace {

using textengine::HighlightState;
using textengine::StyleSpan;

// State packs these into 5 bits, so values must stay below 32; the last is now 30. Data has to be
// 0, since a scan begins with a state of 0, and the PHP states have to follow all page states,
// because step() tells them apart by comparing with PhpCode.
enum St : quint8 {
    Data,
    TagOpen, // after '<'
    TagName,
    EndTagName,
    InTag, // before an attribute's name
    AttrName,
    AfterAttrName,
    BeforeValue,
    ValueDouble,
    ValueSingle,
    ValueBare,
    Bang,     // after "<!"
    BangDash, // after "<!-"
    Comment,
    CommentDash,
    CommentDashDash,
    Bogus, // "<!DOCTYPE ...>" and the like, to '>'
    Raw,   // the content of a script or style element
    RawLt,
    RawEndName, // after "</" in raw text, matching the element's name
    PhpCode,
    PhpSingle,
    PhpDouble,
    PhpSingleEscape,
    PhpDoubleEscape,
    PhpLine,
    PhpBlock,
    PhpBlockStar,
    PhpQuestion,
    PhpLineQuestion,
    PhpSlash, // a '/' in code: a comment may start
};

// The order matters: Element is the index here plus one, with 0 for no match, and RawEndName takes
// "script" and "style" by index.
constexpr std::array<std::string_view, 3> elementNames = {"script", "style", "meta"};
enum Element : quint8 { OtherElement, ScriptElement, StyleElement, MetaElement };
// endAttr() goes by position: the first four hold readable text, then come "content" and "name".
// Each name has to stay shorter than 15 characters, where the position counters stop.
constexpr std::array<std::string_view, 6> attributeNames = {"alt",        "title",   "placeholder",
                                                            "aria-label", "content", "name"};
enum Attribute : quint8 { OtherAttribute, ReadableAttribute, ContentAttribute, NameAttribute };
constexpr std::string_view description = "description";

// The scanner's state, kept in a HighlightState between lines.
struct State
{
    quint8 st = Data;
    quint8 resume = Data; // the state before a '<' that may open PHP, and after the PHP
    // The last character was a '<', so a '?' now would open PHP.
    bool ltPending = false;
    // Bit i of elemMask stays set while elementNames[i] agrees with the elemPos characters read so
    // far; attrMask and attrPos do the same for attributeNames.
    quint8 elemMask = 0, elemPos = 0, elem = OtherElement;
    bool endTag = false;
    quint8 attrMask = 0, attrPos = 0, attr = OtherAttribute;
    // How many characters of a name attribute's value were read, and whether they all agree with
    // "description" so far.
    quint8 valuePos = 0;
    bool valueMatches = false;
    // The tag being read has had name="description".
    bool metaDescription = false;
    // Inside an entity, after its '&'.
    bool entity = false;
    quint8 rawPos = 0;

    // Shifts and widths have to mirror save(). Each mask has one bit per name, 3 for elements and
    // 6 for attributes, so a longer name table needs a wider field and all later shifts moved. 44
    // bits are used.
    static State load(HighlightState s)
    {
        State t;
        t.st = s & 31;
        t.resume = (s >> 5) & 31;
        t.ltPending = (s >> 10) & 1;
        t.elemMask = (s >> 11) & 7;
        t.elemPos = (s >> 14) & 15;
        t.elem = (s >> 18) & 3;
        t.endTag = (s >> 20) & 1;
        t.attrMask = (s >> 21) & 63;
        t.attrPos = (s >> 27) & 15;
        t.attr = (s >> 31) & 3;
        t.valuePos = (s >> 33) & 15;
        t.valueMatches = (s >> 37) & 1;
        t.metaDescription = (s >> 38) & 1;
        t.entity = (s >> 39) & 1;
        t.rawPos = (s >> 40) & 15;
        return t;
    }
    HighlightState save() const
    {
        // Nothing is masked here: a value too big for its field would spill into the next one.
        // That is why the counters stop at 15.
        return HighlightState(st) | HighlightState(resume) << 5 | HighlightState(ltPending) << 10 |
               HighlightState(elemMask) << 11 | HighlightState(elemPos) << 14 |
               HighlightState(elem) << 18 | HighlightState(endTag) << 20 |
               HighlightState(attrMask) << 21 | HighlightState(attrPos) << 27 |
               HighlightState(attr) << 31 | HighlightState(valuePos) << 33 |
               HighlightState(valueMatches) << 37 | HighlightState(metaDescription) << 38 |
               HighlightState(entity) << 39 | HighlightState(rawPos) << 40;
    }
};

char lowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return char(u - 'A' + 'a');
    // Characters outside ASCII become '\0', which matchNext() takes as a mismatch with every name.
    return u < 128 ? char(u) : '\0';
}

// Strikes out the names that do not have c at position pos. For elements, 's' turns mask 7 into 3
// (script and style), and a 'c' after it leaves 1 (script). A name already used up is struck out
// too, so "scripts" matches nothing.
template <size_t N>
void matchNext(const std::array<std::string_view, N> &names, quint8 &mask, quint8 &pos, QChar c)
{
    const char l = lowerAscii(c);
    for (size_t i = 0; i < N; ++i)
        if ((mask & (1u << i)) && (pos >= names[i].size() || names[i][pos] != l || !l))
            mask &= quint8(~(1u << i));
    if (pos < 15)
        ++pos;
}

// The length has to agree as well: after "scr" the bit of "script" is still set, but 3 is not 6,
// so the result is -1.
template <size_t N>
int matched(const std::array<std::string_view, N> &names, quint8 mask, quint8 pos)
{
    for (size_t i = 0; i < N; ++i)
        if ((mask & (1u << i)) && names[i].size() == pos)
            return int(i);
    return -1;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The state machine over single characters. It holds no text and no position, so all it knows
// about what came before is in m, which the caller loads and saves.
class Machine
{
public:
    Machine(State s, bool comments) : m(s), m_comments(comments) {}
    // Reads c; true when c is readable text.
    bool step(QChar c);
    State m;

private:
    bool data(QChar c);
    void startName(QChar c);
    void endName();
    void tagEnd();
    void startAttr(QChar c);
    void endAttr();
    bool valueChar(QChar c);
    void endValue();
    bool textChar(QChar c); // readable text with entities skipped
    bool m_comments;
};

// An entity is not readable and so splits the text around it: "Tom&amp;Jerry" gives the runs "Tom"
// and "Jerry". A ';' ends the entity and is swallowed; any other character that cannot belong to
// it ends it and is judged as text, so a second '&' starts a new one.
bool Machine::textChar(QChar c)
{
    if (m.entity) {
        if (c.isLetterOrNumber() || c == u'#')
            return false;
        m.entity = false;
        if (c == u';')
            return false;
    }
    if (c == u'&') {
        m.entity = true;
        return false;
    }
    return true;
}

void Machine::startName(QChar c)
{
    m.st = TagName;
    // All three names are possible until the first letter is compared.
    m.elemMask = 7;
    m.elemPos = 0;
    matchNext(elementNames, m.elemMask, m.elemPos, c);
}

void Machine::endName()
{
    const int i = matched(elementNames, m.elemMask, m.elemPos);
    // Turns the index into an Element: "script" is index 0 and ScriptElement is 1. The description
    // flag is cleared here so that it does not carry over from an earlier tag.
    m.elem = i < 0 ? quint8(OtherElement) : quint8(i + 1);
    m.metaDescription = false;
    m.st = InTag;
}

void Machine::tagEnd()
{
    // m.elem is kept while in Raw, as RawEndName needs it to know which end tag to wait for.
    m.st = (!m.endTag && (m.elem == ScriptElement || m.elem == StyleElement)) ? Raw : Data;
    m.entity = false;
}

void Machine::startAttr(QChar c)
{
    m.st = AttrName;
    m.attrMask = 63;
    m.attrPos = 0;
    matchNext(attributeNames, m.attrMask, m.attrPos, c);
}

void Machine::endAttr()
{
    // Sorts the attribute by its index in attributeNames and readies the value counters. Runs
    // before the value is read, also when white space stands between the name and '='.
    const int i = matched(attributeNames, m.attrMask, m.attrPos);
    m.attr = i < 0    ? OtherAttribute
             : i < 4  ? ReadableAttribute
             : i == 4 ? ContentAttribute
                      : NameAttribute;
    m.valuePos = 0;
    m.valueMatches = true;
    m.entity = false;
}

bool Machine::valueChar(QChar c)
{
    if (m.attr == NameAttribute) {
        // A value longer than "description" fails on its first extra character, one that is too
        // short on the length test in endValue(). Letter case does not count.
        if (m.valuePos >= description.size() || lowerAscii(c) != description[m.valuePos])
            m.valueMatches = false;
        if (m.valuePos < 15)
            ++m.valuePos;
    }
    // A content attribute is readable only in a meta element whose name="description" came before
    // it in the tag. textChar() is not called for other values, so their '&' does not start an
    // entity.
    const bool readable =
        m.attr == ReadableAttribute ||
        (m.attr == ContentAttribute && m.elem == MetaElement && m.metaDescription);
    return readable && textChar(c);
}

void Machine::endValue()
{
    // Only here is the value known to be complete. Clearing the entity flag keeps an '&' without
    // ';' at the end of a value from hiding the text that follows.
    if (m.attr == NameAttribute && m.elem == MetaElement && m.valueMatches &&
        m.valuePos == description.size())
        m.metaDescription = true;
    m.attr = OtherAttribute;
    m.entity = false;
    m.st = InTag;
}

bool Machine::step(QChar c)
{
    // Looks back one character. The '<' itself has already been handled by the state it stood in;
    // if '?' follows, that outcome is dropped. In alt="a<?= $x ?>b" resume is ValueDouble, so
    // after the "?>" the b is read as part of the value.
    if (m.ltPending) {
        m.ltPending = false;
        if (c == u'?') {
            // "<?" opens PHP wherever it stands; afterwards the page goes on
            // as it was before the '<'.
            m.st = PhpCode;
            return false;
        }
    }
    // Inside PHP a '<' is plain code, and resume must keep the page state to return to.
    if (m.st < PhpCode && c == u'<') {
        m.resume = m.st;
        m.ltPending = true;
    }
    switch (St(m.st)) {
    case Data:
        if (c == u'<') {
            m.entity = false;
            m.st = TagOpen;
            return false;
        }
        return textChar(c);
    case TagOpen:
        if (c.isLetter()) {
            m.endTag = false;
            startName(c);
        } else if (c == u'/') {
            m.endTag = true;
            m.st = EndTagName;
        } else if (c == u'!') {
            m.st = Bang;
        } else {
            // No tag after all, as in "a < b": c is judged again as text. If c is itself a '<',
            // the nested call also sets resume anew, to Data in place of TagOpen.
            m.st = Data;
            return step(c);
        }
        return false;
    case TagName:
        if (isSpace(c) || c == u'/')
            endName();
        else if (c == u'>') {
            endName();
            tagEnd();
        } else
            matchNext(elementNames, m.elemMask, m.elemPos, c);
        return false;
    // Neither name nor attributes of an end tag matter, so everything up to '>' is passed.
    case EndTagName:
        if (c == u'>')
            m.st = Data;
        return false;
    case InTag:
        if (c == u'>')
            tagEnd();
        else if (!isSpace(c) && c != u'/')
            startAttr(c);
        return false;
    case AttrName:
        if (c == u'=') {
            endAttr();
            m.st = BeforeValue;
        } else if (isSpace(c)) {
            // The name is judged now, as '=' may follow after white space, as in alt = "x". If
            // another name follows, startAttr() begins afresh.
            endAttr();
            m.st = AfterAttrName;
        } else if (c == u'>') {
            tagEnd();
        } else if (c == u'/') {
            m.st = InTag;
        } else {
            matchNext(attributeNames, m.attrMask, m.attrPos, c);
        }
        return false;
    case AfterAttrName:
        if (c == u'=')
            m.st = BeforeValue;
        else if (c == u'>')
            tagEnd();
        else if (!isSpace(c) && c != u'/')
            startAttr(c);
        return false;
    case BeforeValue:
        if (c == u'"')
            m.st = ValueDouble;
        else if (c == u'\'')
            m.st = ValueSingle;
        else if (c == u'>')
            tagEnd();
        else if (!isSpace(c)) {
            // c is already the first character of the value and has to be counted, unlike a quote.
            m.st = ValueBare;
            return valueChar(c);
        }
        return false;
    case ValueDouble:
    case ValueSingle:
        // Both kinds of quoted value share this code; only the quote that opened the value closes
        // it.
        if (c == (m.st == ValueDouble ? u'"' : u'\'')) {
            endValue();
            return false;
        }
        return valueChar(c);
    case ValueBare:
        // A '/' does not end an unquoted value, so an address in one stays whole.
        if (isSpace(c)) {
            endValue();
            return false;
        }
        if (c == u'>') {
            endValue();
            tagEnd();
            return false;
        }
        return valueChar(c);
    case Bang:
        m.st = c == u'-' ? BangDash : c == u'>' ? Data : Bogus;
        return false;
    case BangDash:
        m.st = c == u'-' ? Comment : c == u'>' ? Data : Bogus;
        return false;
    case Comment:
        if (c == u'-') {
            m.st = CommentDash;
            return false;
        }
        return m_comments && textChar(c);
    case CommentDash:
        m.st = c == u'-' ? CommentDashDash : Comment;
        // The '-' before c was no end of the comment. c itself is comment text and is judged here,
        // or the first letter after a hyphen would be lost.
        return m.st == Comment && m_comments && textChar(c);
    case CommentDashDash:
        // A further '-' stays in this state, so "--->" closes the comment too.
        if (c == u'>')
            m.st = Data;
        else if (c != u'-')
            m.st = Comment;
        return false;
    case Bogus:
        if (c == u'>')
            m.st = Data;
        return false;
    case Raw:
        if (c == u'<')
            m.st = RawLt;
        return false;
    case RawLt:
        if (c == u'/') {
            m.st = RawEndName;
            m.rawPos = 0;
        } else if (c != u'<') {
            m.st = Raw;
        }
        return false;
    case RawEndName: {
        // Only the element's own end tag leaves raw text: in a script, "</b" or "</scripts" goes
        // back to Raw. The full name has to be followed by white space, '/' or '>'.
        const std::string_view name = elementNames[m.elem == ScriptElement ? 0 : 1];
        if (m.rawPos == name.size() && (isSpace(c) || c == u'/' || c == u'>')) {
            m.endTag = true;
            m.elem = OtherElement;
            // After anything but '>' the rest of the end tag is passed as in EndTagName.
            m.st = c == u'>' ? Data : EndTagName;
        } else if (m.rawPos < name.size() && lowerAscii(c) == name[m.rawPos]) {
            ++m.rawPos;
        } else {
            m.st = c == u'<' ? RawLt : Raw;
        }
        return false;
    }
    case PhpCode:
        m.st = c == u'\''  ? PhpSingle
               : c == u'"' ? PhpDouble
               : c == u'#' ? PhpLine
               : c == u'?' ? PhpQuestion
               : c == u'/' ? PhpSlash
                           : PhpCode;
        return false;
    case PhpSlash:
        m.st = c == u'/' ? PhpLine : c == u'*' ? PhpBlock : PhpCode;
        // The slash was a division, so c is read again as code; in 1/"2" the quote still has to
        // open a string.
        if (m.st == PhpCode)
            return step(c);
        return false;
    case PhpQuestion:
        if (c == u'>')
            m.st = m.resume;
        else if (c != u'?')
            m.st = PhpCode;
        return false;
    case PhpSingle:
        m.st = c == u'\\' ? PhpSingleEscape : c == u'\'' ? PhpCode : PhpSingle;
        return false;
    case PhpDouble:
        m.st = c == u'\\' ? PhpDoubleEscape : c == u'"' ? PhpCode : PhpDouble;
        return false;
    // The character after a backslash is passed unseen, so an escaped quote does not close the
    // string.
    case PhpSingleEscape:
        m.st = PhpSingle;
        return false;
    case PhpDoubleEscape:
        m.st = PhpDouble;
        return false;
    // Ends at the line break, which arrives through lineEnd(), or at "?>", which closes the whole
    // PHP block even in a comment.
    case PhpLine:
        if (c == u'\n')
            m.st = PhpCode;
        else if (c == u'?')
            m.st = PhpLineQuestion;
        return false;
    case PhpLineQuestion:
        m.st = c == u'>' ? m.resume : quint8(c == u'?' ? PhpLineQuestion : PhpLine);
        return false;
    case PhpBlock:
        if (c == u'*')
            m.st = PhpBlockStar;
        return false;
    case PhpBlockStar:
        m.st = c == u'/' ? PhpCode : c == u'*' ? PhpBlockStar : PhpBlock;
        return false;
    }
    return false;
}

} // namespace

// Joins neighbouring readable characters into spans counted from the start of text. spans may be
// null when only the state after the line is wanted.
HighlightState ReadableTextScanner::highlight(QStringView text, HighlightState state,
                                              QList<StyleSpan> *spans) const
{
    Machine machine(State::load(state), m_comments);
    int runStart = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool readable = machine.step(text.at(i));
        if (readable && runStart < 0)
            runStart = int(i);
        else if (!readable && runStart >= 0) {
            if (spans)
                spans->append({runStart, int(i) - runStart, readableStyle});
            runStart = -1;
        }
    }
    // A run still open at the end of the line is closed here; readable text that goes on in the
    // next line gets a new span there.
    if (runStart >= 0 && spans)
        spans->append({runStart, int(text.size()) - runStart, readableStyle});
    return machine.m.save();
}

HighlightState ReadableTextScanner::lineEnd(HighlightState state) const
{
    // A line break reads as the white space it is.
    Machine machine(State::load(state), m_comments);
    // This ends a tag or attribute name, an unquoted value and a PHP line comment. Without it a
    // tag name at the end of one line would run together with an attribute at the start of the
    // next.
    machine.step(u'\n');
    return machine.m.save();
}

namespace {

bool isWordChar(QChar c)
{
    // Marks count, so a letter written with a separate combining accent does not split its word.
    return c.isLetter() || c.isMark();
}

bool isApostrophe(QChar c)
{
    // 0x2019 is the typographic apostrophe.
    return c == u'\'' || c == QChar(0x2019);
}

} // namespace

// Works in two steps: white space cuts each span into tokens, which are kept or dropped whole, and
// kept tokens are then cut into words. "(don't," gives "don't", and "well-known" gives two words.
// A word does not reach across spans.
QList<Word> wordsIn(QStringView text, const QList<StyleSpan> &spans)
{
    QList<Word> words;
    for (const StyleSpan &span : spans) {
        if (span.style != readableStyle)
            continue;
        const qsizetype end = span.start + span.length;
        qsizetype i = span.start;
        while (i < end) {
            while (i < end && text.at(i).isSpace())
                ++i;
            const qsizetype tokenStart = i;
            while (i < end && !text.at(i).isSpace())
                ++i;
            const QStringView token = text.mid(tokenStart, i - tokenStart);
            if (token.isEmpty())
                continue;
            // Mail and web addresses and tokens with a digit or '_' are no words to spell. The
            // whole token goes, so "mp3-player" does not leave "player" behind.
            bool skip = token.contains(u'@') || token.contains(QLatin1StringView("://")) ||
                        token.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive);
            for (QChar c : token)
                skip = skip || c.isDigit() || c == u'_';
            if (skip)
                continue;
            for (qsizetype k = tokenStart; k < i;) {
                if (!isWordChar(text.at(k))) {
                    ++k;
                    continue;
                }
                const qsizetype wordStart = k;
                // An apostrophe belongs to the word only between two word characters:
                // "rock'n'roll" stays one word, while quotes around a word are left out.
                while (k < i &&
                       (isWordChar(text.at(k)) || (isApostrophe(text.at(k)) && k + 1 < i &&
                                                   isWordChar(text.at(k + 1)) && k > wordStart)))
                    ++k;
                words.append({wordStart, k - wordStart});
            }
        }
    }
    return words;
}

QList<Word> readableWords(QStringView page, bool comments)
{
    const ReadableTextScanner scanner(comments);
    QList<Word> words;
    HighlightState state = 0;
    qsizetype lineStart = 0;
    // With <= the last line is read even when nothing follows its break, and an empty page passes
    // once. lineStart then goes beyond page.size() and the loop ends.
    while (lineStart <= page.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < page.size() && page.at(lineEnd) != u'\n' && page.at(lineEnd) != u'\r')
            ++lineEnd;
        const QStringView line = page.mid(lineStart, lineEnd - lineStart);
        QList<StyleSpan> spans;
        state = scanner.highlight(line, state, &spans);
        for (Word w : wordsIn(line, spans)) {
            // wordsIn() counts from the start of the line, callers of this function from the start
            // of the page.
            w.start += lineStart;
            words.append(w);
        }
        state = scanner.lineEnd(state);
        // "\r\n" is one break: in "a\r\nb" the second line starts at 3. A lone '\r' or '\n' also
        // ends a line.
        if (lineEnd < page.size() && page.at(lineEnd) == u'\r' && lineEnd + 1 < page.size() &&
            page.at(lineEnd + 1) == u'\n')
            ++lineEnd;
        lineStart = lineEnd + 1;
    }
    return words;
}

QString pageLanguage(QStringView page)
{
    // [^>]*? keeps the search inside the html tag. The \b before lang also fits after the colon of
    // xml:lang, so whichever of the two comes first is taken.
    static const QRegularExpression html(
        QStringLiteral(
            "<html\\b[^>]*?\\blang\\s*=\\s*[\"']?([A-Za-z]{2,3}(?:[-_][A-Za-z0-9]{2,8})*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = html.match(page.left(65536));
    // Lower case with '-' is the form Speller splits into language and region: "en_GB" becomes
    // "en-gb". A page that names no language counts as Czech.
    return m.hasMatch() ? m.captured(1).toLower().replace(u'_', u'-') : QStringLiteral("cs");
}

} // namespace checks
