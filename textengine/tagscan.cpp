#include "textengine/tagscan.h"

#include "textengine/textdocument.h"

#include <algorithm>
#include <vector>

namespace tagscan {

namespace {

using textengine::TextDocument;

// Limits in characters: how far back a document read for the caret's tag begins (readingStart may
// double it), and for startTag how far past the caret the tag may end.
constexpr qsizetype kTagReach = 1 << 16;
// The wider limit for the partner: ahead of the caret for an end tag, and back from it for the
// start tags still open.
constexpr qsizetype kMatchReach = 1 << 18;

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

QString lowerAscii(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = QChar(lowerAscii(s[i].unicode()));
    return out;
}

// The 0 that Reader gives outside its range is not a space, so skipping spaces stops there, but a
// loop that runs up to a delimiter needs its own bound.
bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Characters by offset from a piece of text or from the document, read a
// block at a time and mostly forward. Outside what it may read, 0.
class Reader
{
public:
    Reader(QStringView text, qsizetype offset)
        : m_view(text), m_base(offset), m_begin(offset), m_end(offset + text.size())
    {
    }
    // firstRead: how much the first read of the document takes; each read
    // after it takes twice as much, up to 64 Ki characters.
    explicit Reader(const TextDocument &doc, qsizetype firstRead = kLongestRead)
        : m_doc(&doc), m_readLength(firstRead), m_begin(0), m_end(doc.length())
    {
    }

    qsizetype end() const { return m_end; }

    char16_t at(qsizetype pos)
    {
        const qsizetype i = pos - m_base;
        if (i >= 0 && i < m_view.size())
            return m_view[i].unicode();
        return fill(pos) ? m_view[pos - m_base].unicode() : 0;
    }

    // The first c at or after pos and before limit, -1 when there is none.
    qsizetype find(char16_t c, qsizetype pos, qsizetype limit)
    {
        limit = std::min(limit, m_end);
        pos = std::max(pos, m_begin);
        // Searches block by block: with a block of 50 characters at 100, pos 120 and limit 200, it
        // looks through 120 to 149, then goes on at 150 with a new block.
        while (pos < limit) {
            if ((pos < m_base || pos >= m_base + m_view.size()) && !fill(pos))
                return -1;
            const qsizetype from = pos - m_base;
            const qsizetype to = std::min(limit - m_base, m_view.size());
            const qsizetype i = m_view.mid(from, to - from).indexOf(QChar(c));
            if (i >= 0)
                return pos + i;
            pos = m_base + to;
        }
        return -1;
    }

    QString text(qsizetype pos, qsizetype length)
    {
        // The copy comes from the loaded block when the whole range lies in it, otherwise from the
        // document; a reader over plain text gives an empty string then.
        if (pos >= m_base && pos + length <= m_base + m_view.size())
            return m_view.mid(pos - m_base, length).toString();
        return m_doc ? m_doc->text(pos, length) : QString();
    }

private:
    bool fill(qsizetype pos)
    {
        if (!m_doc || pos < m_begin || pos >= m_end)
            return false;
        // A little before pos too, for the look back after a block ends.
        qsizetype start = std::max<qsizetype>(0, pos - 16);
        if (start > 0 && m_doc->charAt(start - 1) == u'\r')
            --start; // the model would move a start inside a break there anyway
        m_buffer = m_doc->text(start, m_readLength);
        m_readLength = std::min(2 * m_readLength, kLongestRead);
        m_view = m_buffer;
        m_base = start;
        return true;
    }

    static constexpr qsizetype kLongestRead = 1 << 16;
    const TextDocument *m_doc = nullptr;
    qsizetype m_readLength = kLongestRead;
    QString m_buffer;
    // Looks into m_buffer or into the caller's text; m_view[i] is the character at offset m_base +
    // i.
    QStringView m_view;
    qsizetype m_base = 0;
    qsizetype m_begin;
    qsizetype m_end;
};

// Where seq starts at or after pos, before stop; -1 when it does not.
qsizetype findSequence(Reader &r, QStringView seq, qsizetype pos, qsizetype stop)
{
    // Needs a non-empty seq, and the whole of it must fit before stop.
    for (;;) {
        const qsizetype i = r.find(seq[0].unicode(), pos, stop);
        if (i < 0 || i + seq.size() > stop)
            return -1;
        qsizetype k = 1;
        while (k < seq.size() && r.at(i + k) == seq[k].unicode())
            ++k;
        if (k == seq.size())
            return i;
        // Moving on by one keeps overlapping starts: in "]]]>" the try for "]]>" at 0 fails and
        // the one at 1 succeeds.
        pos = i + 1;
    }
}

// The end of a PHP block that starts at pos ("<?"), -1 when it has none.
qsizetype phpEnd(Reader &r, qsizetype pos, qsizetype stop)
{
    // The search starts after the "<?", so in "<?>" the same "?" does not both open and close the
    // block.
    const qsizetype i = findSequence(r, u"?>", pos + 2, stop);
    return i < 0 ? -1 : i + 2;
}

bool isPhpStart(Reader &r, qsizetype pos)
{
    return r.at(pos) == u'<' && r.at(pos + 1) == u'?';
}

struct Lexed
{
    // nameEnd is set even when this stays -1.
    qsizetype end = -1; // after the ">", -1 when the tag does not end
    qsizetype nameEnd = 0;
    bool selfClosed = false;
};

// Reads the start or end tag whose name starts at nameStart; collects the
// attributes with offsets from tagStart when attributes is given.
Lexed lexTag(Reader &r, qsizetype tagStart, qsizetype nameStart, qsizetype stop,
             QList<TagAttribute> *attributes)
{
    Lexed t;
    qsizetype p = nameStart;
    while (p < stop && !isSpace(r.at(p)) && r.at(p) != u'/' && r.at(p) != u'>')
        ++p;
    t.nameEnd = p;
    while (p < stop) {
        const char16_t c = r.at(p);
        if (isSpace(c)) {
            ++p;
            continue;
        }
        if (c == u'>') {
            t.end = p + 1;
            return t;
        }
        // "/>" closes the tag, while a lone "/" between attributes is skipped like a space.
        if (c == u'/') {
            if (r.at(p + 1) == u'>' && p + 1 < stop) {
                t.selfClosed = true;
                t.end = p + 2;
                return t;
            }
            ++p;
            continue;
        }
        // A PHP block between attributes is listed as an attribute without a value, its whole text
        // as the name. Skipping it in one go keeps a ">" inside it from ending the tag.
        if (isPhpStart(r, p)) {
            const qsizetype e = phpEnd(r, p, stop);
            if (e < 0)
                return t;
            if (attributes)
                attributes->append(
                    {r.text(p, e - p), QString(), false, Quote::None, p - tagStart, e - p});
            p = e;
            continue;
        }
        // A name runs to a space, "/", ">" or "="; its first character may be "=".
        const qsizetype nameAt = p++;
        while (p < stop) {
            const char16_t n = r.at(p);
            if (isSpace(n) || n == u'/' || n == u'>' || n == u'=')
                break;
            ++p;
        }
        TagAttribute a;
        if (attributes)
            a.name = r.text(nameAt, p - nameAt);
        // q looks ahead for "=" while p stays at the end of the name, so an attribute without a
        // value does not take in the spaces after it.
        qsizetype q = p;
        while (q < stop && isSpace(r.at(q)))
            ++q;
        if (q < stop && r.at(q) == u'=') {
            ++q;
            while (q < stop && isSpace(r.at(q)))
                ++q;
            const char16_t open = r.at(q);
            qsizetype valueStart = q;
            qsizetype valueEnd;
            if (q < stop && (open == u'"' || open == u'\'')) {
                valueStart = ++q;
                // A ">" inside quotes is part of the value. PHP blocks are stepped over whole, so
                // the inner quotes in value="<?= $a["x"] ?>" do not end it.
                for (;;) {
                    if (q >= stop)
                        return t;
                    if (r.at(q) == open)
                        break;
                    if (isPhpStart(r, q)) {
                        q = phpEnd(r, q, stop);
                        if (q < 0)
                            return t;
                    } else {
                        ++q;
                    }
                }
                valueEnd = q++;
                a.quote = open == u'"' ? Quote::Double : Quote::Single;
            } else {
                // An unquoted value runs to a space or ">", and "/" belongs to it: <a href=x/> has
                // the value "x/" and is not self-closed.
                while (q < stop && !isSpace(r.at(q)) && r.at(q) != u'>') {
                    if (isPhpStart(r, q)) {
                        q = phpEnd(r, q, stop);
                        if (q < 0)
                            return t;
                    } else {
                        ++q;
                    }
                }
                valueEnd = q;
            }
            a.hasValue = true;
            if (attributes)
                a.value = r.text(valueStart, valueEnd - valueStart);
            p = q;
        }
        if (attributes) {
            // The range covers name, "=" and value with its quotes: in <a b="c"> the attribute has
            // offset 3 and length 5.
            a.offset = nameAt - tagStart;
            a.length = p - nameAt;
            attributes->append(a);
        }
    }
    return t;
}

// Other is a finished comment, declaration or PHP block; Unclosed is markup that has no end before
// the scanner's stop.
enum class Kind { StartTag, EndTag, Other, Unclosed };

struct Item
{
    Kind kind = Kind::Other;
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype nameStart = 0; // tags only
    qsizetype nameEnd = 0;
    bool selfClosed = false;
};

// The elements that never have an end tag.
constexpr QStringView voidElements[] = {
    u"area", u"base",  u"basefont", u"bgsound", u"br",   u"col",   u"embed",  u"frame", u"hr",
    u"img",  u"input", u"keygen",   u"link",    u"meta", u"param", u"source", u"track", u"wbr"};

// The elements whose text holds no tags.
constexpr QStringView rawTextElements[] = {u"script", u"style", u"textarea", u"title"};

// The markup from a place on, an item at a time; reads nothing at or past stop.
class Scanner
{
public:
    Scanner(Reader &r, qsizetype from, qsizetype stop) : m_r(r), m_pos(from), m_stop(stop) {}

    // The next item that starts before limit; false when there is none. An
    // unclosed item is the last one.
    bool next(Item &item, qsizetype limit)
    {
        // limit bounds where an item may start and m_stop where it may end, so a call with the
        // caret as limit can return a tag that reaches past the caret.
        limit = std::min(limit, m_stop);
        for (;;) {
            const qsizetype lt = m_r.find(u'<', m_pos, limit);
            if (lt < 0) {
                m_pos = std::max(m_pos, limit);
                return false;
            }
            const char16_t c1 = m_r.at(lt + 1);
            // Inside a script, style, textarea or title, each "<" is passed over until the
            // matching end tag, which then falls through and is read as a normal item.
            if (!m_rawText.isNull()) {
                // Only the element's own end tag ends its text.
                m_pos = lt + 1;
                if (c1 != u'/' || !endsRawText(lt))
                    continue;
            }
            item = Item();
            item.start = lt;
            if (isAsciiLetter(c1) || (c1 == u'/' && isAsciiLetter(m_r.at(lt + 2)))) {
                const bool end = c1 == u'/';
                const qsizetype nameStart = lt + (end ? 2 : 1);
                const Lexed t = lexTag(m_r, lt, nameStart, m_stop, nullptr);
                item.kind = end ? Kind::EndTag : Kind::StartTag;
                item.nameStart = nameStart;
                item.nameEnd = t.nameEnd;
                item.selfClosed = t.selfClosed;
                item.end = t.end;
                m_rawText = QStringView();
                // A self-closed tag such as <script/> does not switch to raw text; what follows it
                // is read as markup.
                if (!end && !t.selfClosed) {
                    for (QStringView n : rawTextElements) {
                        if (nameIs(item, n))
                            m_rawText = n;
                    }
                }
            } else if (c1 == u'!') {
                item.end = markupDeclarationEnd(lt);
            } else if (c1 == u'?') {
                item.end = phpEnd(m_r, lt, m_stop);
            } else {
                m_pos = lt + 1; // a "<" in the text
                continue;
            }
            if (item.end < 0) {
                item.kind = Kind::Unclosed;
                // Ending the item at m_stop puts the scan position there too, so later calls
                // return false.
                item.end = m_stop;
            }
            m_pos = item.end;
            return true;
        }
    }

    // Whether the tag's name is lowerName, ignoring ASCII case.
    bool nameIs(const Item &item, QStringView lowerName)
    {
        return item.nameEnd - item.nameStart == lowerName.size() &&
               sameAt(item.nameStart, lowerName);
    }

    QString lowerName(const Item &item)
    {
        return lowerAscii(m_r.text(item.nameStart, item.nameEnd - item.nameStart));
    }

    // Whether two tags have the same name, ignoring ASCII case.
    bool sameName(const Item &a, const Item &b)
    {
        const qsizetype n = a.nameEnd - a.nameStart;
        if (b.nameEnd - b.nameStart != n)
            return false;
        for (qsizetype k = 0; k < n; ++k)
            if (lowerAscii(m_r.at(a.nameStart + k)) != lowerAscii(m_r.at(b.nameStart + k)))
                return false;
        return true;
    }

private:
    // Folds the text's side alone, so lowerName must already be in lower case.
    bool sameAt(qsizetype pos, QStringView lowerName)
    {
        for (qsizetype k = 0; k < lowerName.size(); ++k) {
            if (lowerAscii(m_r.at(pos + k)) != lowerName[k].unicode())
                return false;
        }
        return true;
    }

    bool endsRawText(qsizetype lt)
    {
        const qsizetype n = m_rawText.size();
        if (!sameAt(lt + 2, m_rawText))
            return false;
        // The character after the name must end it, so "</scripts>" does not close a script.
        const char16_t after = m_r.at(lt + 2 + n);
        return isSpace(after) || after == u'/' || after == u'>';
    }

    qsizetype markupDeclarationEnd(qsizetype lt)
    {
        if (m_r.at(lt + 2) == u'-' && m_r.at(lt + 3) == u'-') {
            // "<!-->" and "<!--->" are whole comments already.
            if (m_r.at(lt + 4) == u'>')
                return lt + 5;
            if (m_r.at(lt + 4) == u'-' && m_r.at(lt + 5) == u'>')
                return lt + 6;
            for (qsizetype p = lt + 4;;) {
                const qsizetype d = findSequence(m_r, u"--", p, m_stop);
                if (d < 0)
                    return -1;
                if (m_r.at(d + 2) == u'>')
                    return d + 3;
                if (m_r.at(d + 2) == u'!' && m_r.at(d + 3) == u'>')
                    return d + 4;
                // One step on, not two, so that "--->" ends the comment: the "--" at d is followed
                // by "-", the one at d + 1 by ">".
                p = d + 1;
            }
        }
        // The stop leaves room for exactly these seven characters, so the sequence is tested at lt
        // + 2 and nowhere later.
        if (findSequence(m_r, u"[CDATA[", lt + 2, lt + 9) == lt + 2) {
            const qsizetype e = findSequence(m_r, u"]]>", lt + 9, m_stop);
            return e < 0 ? -1 : e + 3;
        }
        const qsizetype gt = m_r.find(u'>', lt + 2, m_stop);
        return gt < 0 ? -1 : gt + 1;
    }

    Reader &m_r;
    qsizetype m_pos;
    qsizetype m_stop;
    QStringView m_rawText; // the element whose text is being skipped
};

// The start or end tag that holds the caret, read from from on.
bool tagAt(Scanner &s, qsizetype caret, Item &found)
{
    Item item;
    // The caret must be strictly inside: for <b> at offset 10, which ends at 13, carets 11 and 12
    // count, while 10 and 13 do not.
    while (s.next(item, caret)) {
        if (caret < item.end) {
            // The caret is in a comment, declaration, PHP block or unclosed markup, so no tag
            // holds it and scanning on would not find one.
            if (item.kind != Kind::StartTag && item.kind != Kind::EndTag)
                return false;
            found = item;
            return true;
        }
    }
    return false;
}

StartTag parsed(Reader &r, const Item &item)
{
    StartTag tag;
    tag.offset = item.start;
    tag.text = r.text(item.start, item.end - item.start);
    // Scanning collected no attributes, so the tag is read a second time from its own copy,
    // starting at 0, which makes the attribute offsets relative to the tag.
    Reader own(tag.text, 0);
    const Lexed t = lexTag(own, 0, 1, tag.text.size(), &tag.attributes);
    tag.name = tag.text.mid(1, t.nameEnd - 1);
    tag.lowerName = lowerAscii(tag.name);
    tag.selfClosed = t.selfClosed;
    return tag;
}

StartTag startTag(Reader &r, qsizetype from, qsizetype caret)
{
    // A tag that does not end within kTagReach after the caret comes back as unclosed, and the
    // result is then an empty StartTag.
    Scanner s(r, from, std::min(r.end(), caret + kTagReach));
    Item item;
    if (!tagAt(s, caret, item) || item.kind != Kind::StartTag)
        return {};
    return parsed(r, item);
}

// The start of a line some way before at, to read from as if outside all
// markup; at - reach itself when that line starts much earlier still.
qsizetype readingStart(const TextDocument &doc, qsizetype at, qsizetype reach)
{
    // For at 200000 and reach 65536, p is 134464; the start of its line is used if it is at 68928
    // or later, otherwise p itself.
    const qsizetype p = at - reach;
    if (p <= 0)
        return 0;
    const qsizetype lineStart = doc.lineStart(doc.lineOfOffset(p));
    return lineStart >= p - reach ? lineStart : p;
}

MatchedTag matching(Reader &r, qsizetype from, qsizetype caret, qsizetype farFrom)
{
    MatchedTag result;
    Scanner s(r, from, std::min(r.end(), caret + kMatchReach));
    Item item;
    if (!tagAt(s, caret, item))
        return result;
    // Set before the partner is looked for, so a caller gets the caret's tag even when match stays
    // empty.
    result.tag = {item.start, item.end - item.start};
    result.endTag = item.kind == Kind::EndTag;
    const QString name = s.lowerName(item);
    if (item.selfClosed || isVoidElement(name))
        return result;
    if (item.kind == Kind::StartTag) {
        // Counts open elements of this name, the caret's own included: in <b><b></b></b> from the
        // first tag the depth goes 2, 1, 0 and the last tag is the match.
        int depth = 1;
        Item next;
        // s goes on right after the caret's tag and keeps its raw text state, so tags written
        // inside a script's text are not counted. Its own stop, kMatchReach past the caret, cuts
        // this limit short.
        while (s.next(next, item.end + kMatchReach) && next.kind != Kind::Unclosed) {
            // Comments and PHP blocks have an empty name range, so the name test drops them as
            // well.
            if (!s.nameIs(next, name) || next.selfClosed)
                continue;
            depth += next.kind == Kind::StartTag ? 1 : next.kind == Kind::EndTag ? -1 : 0;
            if (depth == 0) {
                result.match = {next.start, next.end - next.start};
                break;
            }
        }
        return result;
    }
    // Start tags still open when the end tag comes; read from farther back.
    Scanner back(r, farFrom, item.end);
    std::vector<TagSpan> open;
    Item prev;
    // The + 1 lets the scan return the caret's end tag itself, which is where the stack is looked
    // at.
    while (back.next(prev, item.start + 1)) {
        if (prev.start >= item.start) {
            // Reading from farther back may see this place differently, for instance inside a
            // comment; a match is given when the same end tag turns up here again.
            if (prev.start == item.start && prev.kind == Kind::EndTag && !open.empty())
                result.match = open.back();
            break;
        }
        if (!back.nameIs(prev, name) || prev.selfClosed)
            continue;
        // The stack holds start tags of this name not yet closed, the innermost last. An end tag
        // with nothing open is ignored.
        if (prev.kind == Kind::StartTag)
            open.push_back({prev.start, prev.end - prev.start});
        else if (prev.kind == Kind::EndTag && !open.empty())
            open.pop_back();
    }
    return result;
}

} // namespace

bool isVoidElement(QStringView lowerName)
{
    return std::any_of(std::begin(voidElements), std::end(voidElements),
                       [lowerName](QStringView n) { return lowerName == n; });
}

QString openElementAt(const TextDocument &doc, qsizetype offset)
{
    Reader r(doc);
    Scanner s(r, readingStart(doc, offset, kMatchReach), offset);
    struct Open
    {
        qsizetype nameStart;
        qsizetype nameEnd;
        QString lowerName;
    };
    std::vector<Open> open;
    Item item;
    while (s.next(item, offset) && item.end <= offset) {
        if (item.kind == Kind::StartTag && !item.selfClosed) {
            QString name = s.lowerName(item);
            if (!isVoidElement(name))
                open.push_back({item.nameStart, item.nameEnd, std::move(name)});
        } else if (item.kind == Kind::EndTag) {
            const QString name = s.lowerName(item);
            const auto it = std::find_if(open.rbegin(), open.rend(),
                                         [&](const Open &o) { return o.lowerName == name; });
            if (it != open.rend())
                open.erase(std::next(it).base(), open.end());
        }
    }
    if (open.empty())
        return {};
    return r.text(open.back().nameStart, open.back().nameEnd - open.back().nameStart);
}

// textOffset is the offset of text's first character; caret and the returned offset count from the
// same origin. Reading begins at that character, so it should lie outside any tag or comment.
StartTag startTagAt(QStringView text, qsizetype textOffset, qsizetype caret)
{
    Reader r(text, textOffset);
    return startTag(r, textOffset, caret);
}

StartTag startTagAt(const TextDocument &doc, qsizetype caret)
{
    Reader r(doc);
    return startTag(r, readingStart(doc, caret, kTagReach), caret);
}

MatchedTag matchingTag(QStringView text, qsizetype textOffset, qsizetype caret)
{
    Reader r(text, textOffset);
    return matching(r, textOffset, caret, textOffset);
}

TagSpan endTagOf(const TextDocument &doc, qsizetype tagStart, qsizetype *readEnd)
{
    // Asked for every start tag in sight, whose end tag is mostly on its own
    // line: the reading starts small.
    Reader r(doc, 1024);
    const qsizetype limit = std::min(r.end(), tagStart + 1 + kMatchReach);
    if (readEnd)
        *readEnd = limit;
    Scanner s(r, tagStart, limit);
    Item item;
    if (!tagAt(s, tagStart + 1, item) || item.kind != Kind::StartTag || item.selfClosed)
        return {};
    const QString name = s.lowerName(item);
    if (isVoidElement(name))
        return {};
    // The start tags since, of elements not yet closed. An end tag closes
    // the innermost of its name and those left open inside it; one of no
    // element opened since (and not of this one) closes an element this one
    // stands in, and this one with it.
    std::vector<Item> open;
    Item next;
    while (s.next(next, item.end + kMatchReach) && next.kind != Kind::Unclosed) {
        if (next.selfClosed || (next.kind != Kind::StartTag && next.kind != Kind::EndTag))
            continue;
        if (next.kind == Kind::StartTag) {
            if (std::none_of(std::begin(voidElements), std::end(voidElements),
                             [&](QStringView v) { return s.nameIs(next, v); }))
                open.push_back(next);
            continue;
        }
        const auto it = std::find_if(open.rbegin(), open.rend(),
                                     [&](const Item &o) { return s.sameName(o, next); });
        if (it != open.rend()) {
            open.erase(std::next(it).base(), open.end());
            continue;
        }
        if (readEnd)
            *readEnd = next.end;
        return s.sameName(item, next) ? TagSpan{next.start, next.end - next.start} : TagSpan{};
    }
    return {};
}

MatchedTag matchingTag(const TextDocument &doc, qsizetype caret)
{
    Reader r(doc);
    // The near start serves to find the caret's tag; the far one is read from when that is an end
    // tag and its start tag has to be found.
    return matching(r, readingStart(doc, caret, kTagReach), caret,
                    readingStart(doc, caret, kMatchReach));
}

} // namespace tagscan
