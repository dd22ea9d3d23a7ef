/*
 * Colours a page with scanners nested in each other: PageScanner separates PHP blocks from the
 * rest, and HtmlScanner reads the rest as markup, passing style and script text on to the CSS and
 * JavaScript scanners. HtmlScanner::run() calls a method by state, and each returns the position
 * to go on from. The nested scanner's state lives in m_sub, packed by save() with the other
 * fields, so a page can stop at the end of a piece and go on from the number alone. m_aux holds
 * the progress of an entity in text and values, and the dashes seen in a comment.
 */
#include "textengine/htmlscanner.h"

namespace textengine::scan {

namespace {

// The width of m_sub in the packed state. With it the fields of save() take 5 + 3 + 2 + 2 + 2 + 2
// + 25 = 41 bits; a wider nested state would lose its top bits.
constexpr int SubBits = 25;
static_assert(JsScanner::StateBits <= SubBits && CssScanner::StateBits <= SubBits);
// PageScanner packs its two layer bits and both scanners' states into one 64-bit number, so a
// field added to either has to fit in what is left.
static_assert(2 + PhpScanner::StateBits + HtmlScanner::StateBits <= 64);

// Stops a run of an unquoted value in value(). A space or '>' ends the value; '&' begins an
// entity, quotes, '=' and '`' are coloured as errors, and '<' merely begins a new run.
bool endsBareValue(char16_t c)
{
    return isSpace(c) || c == u'>' || c == u'&' || c == u'"' || c == u'\'' || c == u'<' ||
           c == u'=' || c == u'`';
}

// Keeps a name such as "on-click", which is one run of word characters, from counting as an event
// attribute. An empty run would pass, so the caller tests the length first.
bool isAllAlpha(const QChar *p, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        if (!isAlpha(p[i].unicode()))
            return false;
    return true;
}

} // namespace

// Takes the fields in the order and widths in which save() puts them, lowest bits first; a change
// to one needs the same change in the other.
void HtmlScanner::load(quint64 state)
{
    BitUnpacker u(state);
    m_state = quint8(u.take(5));
    m_kind = quint8(u.take(3));
    m_type = quint8(u.take(2));
    m_attr = quint8(u.take(2));
    m_aux = quint8(u.take(2));
    m_end = quint8(u.take(2));
    m_sub = quint32(u.take(SubBits));
    // A number beyond the known states becomes page text; left alone it would reach the default
    // case of run() and be read as raw text.
    if (m_state >= StateCount)
        m_state = Data;
    if (m_kind >= KindCount)
        m_kind = Plain;
    if (m_type > TypeHtml)
        m_type = TypeJs;
}

quint64 HtmlScanner::save() const
{
    BitPacker b;
    b.put(m_state, 5);
    b.put(m_kind, 3);
    b.put(m_type, 2);
    b.put(m_attr, 2);
    b.put(m_aux, 2);
    b.put(m_end, 2);
    b.put(m_sub, SubBits);
    return b.value();
}

// Every method called here must either consume a character or, when it returns i unchanged, have
// moved m_state to a state that will consume it; otherwise the loop would never end. They read
// p[i] without a test, relying on i < end.
void HtmlScanner::run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    while (i < end) {
        switch (m_state) {
        case Data:
            i = data(p, i, end, w);
            break;
        case TagOpen:
            i = tagOpen(p, i, end, w);
            break;
        case EndTagOpen:
            i = endTagOpen(p, i, end, w);
            break;
        case TagName:
            i = tagName(p, i, end, w);
            break;
        case BeforeAttrName:
            i = beforeAttrName(p, i, end, w);
            break;
        case AttrName:
        case AfterAttrName:
            i = attrName(p, i, end, w);
            break;
        case BeforeValue:
            i = beforeValue(p, i, end, w);
            break;
        case ValueDouble:
        case ValueSingle:
        case ValueBare:
            i = value(p, i, end, w);
            break;
        case AfterValue:
        // What is neither '>' nor a first '/' stays unread for beforeAttrName(), so in <a b="1"c>
        // the attribute c starts without a space before it.
        case SelfClosing: {
            const char16_t c = p[i].unicode();
            if (c == u'>') {
                tagEnd(i, w);
                ++i;
                break;
            }
            if (c == u'/' && m_state == AfterValue) {
                w.add(i, 1, TextStyle::Tag);
                m_state = SelfClosing;
                ++i;
                break;
            }
            m_state = BeforeAttrName;
            break;
        }
        case MarkupDecl:
            i = markupDecl(p, i, end, w);
            break;
        case Comment:
            i = comment(p, i, end, w);
            break;
        case BogusComment:
            i = untilGt(p, i, end, w, TextStyle::Comment);
            break;
        case ProcInstr:
        case Doctype:
            i = untilGt(p, i, end, w, TextStyle::Doctype);
            break;
        default:
            i = rawText(p, i, end, w);
            break;
        }
    }
}

qsizetype HtmlScanner::data(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    // An entity begun earlier, perhaps in the piece before, is continued or forgotten before the
    // character is read as text.
    if (m_aux) {
        const qsizetype k = entity(p, i, end, w);
        if (k > i)
            return k;
    }
    const char16_t c = p[i].unicode();
    if (c == u'<') {
        w.add(i, 1, TextStyle::Tag);
        m_state = TagOpen;
        return i + 1;
    }
    if (c == u'&') {
        w.add(i, 1, TextStyle::Entity);
        m_aux = EntityAmp;
        return i + 1;
    }
    qsizetype j = i + 1;
    while (j < end && p[j].unicode() != u'<' && p[j].unicode() != u'&')
        ++j;
    return j;
}

// Goes on with "&name;", "&#123;" or "&#x1F;" after its '&'; returns i,
// having forgotten the entity, when the character does not continue it.
qsizetype HtmlScanner::entity(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    // Forgotten at once and set again only where more may follow, so an early return leaves no
    // entity open.
    const quint8 was = m_aux;
    m_aux = NoEntity;
    const char16_t c = p[i].unicode();
    if (was == EntityName) {
        if (c != u';')
            return i;
        w.add(i, 1, TextStyle::Entity);
        return i + 1;
    }
    if (was == EntityAmp && c == u'#') {
        w.add(i, 1, TextStyle::Entity);
        m_aux = EntityHash;
        return i + 1;
    }
    if (!isAlnum(c))
        return i;
    const qsizetype r = runEnd(p, i, end);
    qsizetype j = i + 1;
    while (j < r && isAlnum(p[j].unicode()))
        ++j;
    w.add(i, j - i, TextStyle::Entity);
    // Only a name that fills its whole word run may be closed by ';'. In "&copy;" the letters
    // reach the run's end and the ';' is coloured too; in "&a_b;" they stop at '_' and the rest is
    // text.
    if (j == r)
        m_aux = EntityName;
    return j;
}

qsizetype HtmlScanner::tagOpen(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    if (isAlpha(c)) {
        // A piece never splits a word run, so the name can be compared at once: "script-x" is one
        // run and no script. The kind found is kept until tagEnd(), which decides by it what the
        // element's content is.
        const qsizetype r = runEnd(p, i, end);
        const QChar *name = p + i;
        const qsizetype n = r - i;
        m_kind = equalsNoCase(name, n, "script")     ? Script
                 : equalsNoCase(name, n, "style")    ? Style
                 : equalsNoCase(name, n, "textarea") ? Textarea
                 : equalsNoCase(name, n, "title")    ? Title
                                                     : Plain;
        w.add(i, n, TextStyle::Tag);
        m_state = TagName;
        return r;
    }
    switch (c) {
    case u'/':
        w.add(i, 1, TextStyle::Tag);
        m_state = EndTagOpen;
        return i + 1;
    case u'!':
        // Whether a comment or a doctype follows is not known yet, so the '!' of a doctype has the
        // comment's colour as well.
        w.add(i, 1, TextStyle::Comment);
        m_state = MarkupDecl;
        return i + 1;
    case u'?':
        w.add(i, 1, TextStyle::Doctype);
        m_state = ProcInstr;
        return i + 1;
    default: // a '<' that starts nothing is text
        m_state = Data;
        return i;
    }
}

qsizetype HtmlScanner::endTagOpen(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    if (isAlpha(c)) {
        const qsizetype r = runEnd(p, i, end);
        w.add(i, r - i, TextStyle::Tag);
        // An end tag opens no content, so its '>' has to lead back to page text even when it names
        // a script or style.
        m_kind = Plain;
        m_state = TagName;
        return r;
    }
    if (c == u'>') { // "</>" is dropped by browsers
        w.add(i, 1, TextStyle::Error);
        m_state = Data;
        return i + 1;
    }
    // As in browsers, "</" before anything but a letter or '>' begins a comment that runs to the
    // next '>'.
    m_state = BogusComment;
    return i;
}

qsizetype HtmlScanner::tagName(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    if (isSpace(c)) {
        m_state = BeforeAttrName;
        return i + 1;
    }
    if (c == u'/') {
        w.add(i, 1, TextStyle::Tag);
        m_state = SelfClosing;
        return i + 1;
    }
    if (c == u'>') {
        tagEnd(i, w);
        return i + 1;
    }
    m_kind = Plain; // the name goes on: not one of the special elements
    // A name like svg:rect comes in three steps: svg from tagOpen(), then ':' and rect here.
    const qsizetype r = isWord(c) ? runEnd(p, i, end) : i + 1;
    w.add(i, r - i, TextStyle::Tag);
    return r;
}

qsizetype HtmlScanner::beforeAttrName(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    if (isSpace(c))
        return skipSpaces(p, i + 1, end);
    switch (c) {
    case u'/':
        w.add(i, 1, TextStyle::Tag);
        m_state = SelfClosing;
        return i + 1;
    case u'>':
        tagEnd(i, w);
        return i + 1;
    case u'"':
    case u'\'':
    case u'=':
        // Although marked as an error, the character begins a name, and what follows is read as
        // the rest of it.
        w.add(i, 1, TextStyle::Error);
        m_attr = AttrPlain;
        m_state = AttrName;
        return i + 1;
    case u'<': // most likely "<?php" in a template; else a name starting with '<'
        w.add(i, 1, TextStyle::Tag);
        m_attr = AttrPlain;
        m_state = AttrName;
        return i + 1;
    default:
        break;
    }
    m_state = AttrName;
    m_attr = AttrPlain;
    if (!isWord(c)) {
        w.add(i, 1, TextStyle::AttributeName);
        return i + 1;
    }
    const qsizetype r = runEnd(p, i, end);
    const QChar *name = p + i;
    const qsizetype n = r - i;
    // Provisional until the name has ended: attrName() sets the attribute back to plain when more
    // follows, so style:x is not read as CSS. The type matters in a script's start tag alone.
    if (equalsNoCase(name, n, "style"))
        m_attr = AttrStyle;
    else if (n > 2 && startsWithNoCase(name, n, "on") && isAllAlpha(name, n))
        m_attr = AttrEvent;
    else if (m_kind == Script && equalsNoCase(name, n, "type"))
        m_attr = AttrType;
    w.add(i, n, TextStyle::AttributeName);
    return r;
}

// In an attribute's name, and after it where '=' may still come.
qsizetype HtmlScanner::attrName(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    if (isSpace(c)) {
        m_state = AfterAttrName;
        return skipSpaces(p, i + 1, end);
    }
    switch (c) {
    case u'/':
        w.add(i, 1, TextStyle::Tag);
        m_attr = AttrPlain;
        m_state = SelfClosing;
        return i + 1;
    case u'>':
        tagEnd(i, w);
        return i + 1;
    case u'=':
        // m_attr is left as it is, since value() chooses by it how to read what follows.
        m_state = BeforeValue;
        return i + 1;
    default:
        break;
    }
    if (m_state == AfterAttrName) { // the next attribute
        m_state = BeforeAttrName;
        return i;
    }
    m_attr = AttrPlain; // the name goes on
    if (c == u'"' || c == u'\'') {
        w.add(i, 1, TextStyle::Error);
        return i + 1;
    }
    const qsizetype r = isWord(c) ? runEnd(p, i, end) : i + 1;
    w.add(i, r - i, TextStyle::AttributeName);
    return r;
}

qsizetype HtmlScanner::beforeValue(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    if (isSpace(c))
        return skipSpaces(p, i + 1, end);
    if (c == u'>') { // no value after all
        tagEnd(i, w);
        return i + 1;
    }
    if (m_attr == AttrType)
        m_type = TypeJs; // an empty type is JavaScript's
    if (c == u'"' || c == u'\'') {
        w.add(i, 1, TextStyle::AttributeValue);
        m_state = c == u'"' ? ValueDouble : ValueSingle;
        return i + 1;
    }
    m_state = ValueBare;
    return i;
}

qsizetype HtmlScanner::value(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    // This comes before anything else so that the ';' of "&amp;" in a style attribute is coloured
    // as the entity's and does not reach the CSS scanner, where it would end a declaration.
    if (m_aux) {
        const qsizetype k = entity(p, i, end, w);
        if (k > i)
            return k;
    }
    const char16_t c = p[i].unicode();
    const bool bare = m_state == ValueBare;
    const char16_t quote = m_state == ValueDouble ? u'"' : u'\'';
    if (bare) {
        if (isSpace(c) || c == u'>') {
            // Drops the nested scanner's state, so that the next style or event attribute of the
            // tag does not go on in the middle of this one's code.
            m_sub = 0;
            m_attr = AttrPlain;
            if (c == u'>')
                tagEnd(i, w);
            else
                m_state = BeforeAttrName;
            return i + 1;
        }
        if (c == u'"' || c == u'\'' || c == u'=' || c == u'`') {
            w.add(i, 1, TextStyle::Error);
            return i + 1;
        }
    } else if (c == quote) {
        w.add(i, 1, TextStyle::AttributeValue);
        m_sub = 0;
        m_attr = AttrPlain;
        m_state = AfterValue;
        return i + 1;
    }
    // Entities are coloured here and kept from the nested scanner: of onclick="a&amp;b" it is
    // given a and then b.
    if (c == u'&') {
        w.add(i, 1, TextStyle::Entity);
        m_aux = EntityAmp;
        return i + 1;
    }
    // The first character is taken untested; a '<' in an unquoted value would otherwise stop the
    // run before it moved, and run() would call again for ever.
    qsizetype j = i + 1;
    if (bare) {
        while (j < end && !endsBareValue(p[j].unicode()))
            ++j;
    } else {
        while (j < end && p[j].unicode() != quote && p[j].unicode() != u'&')
            ++j;
    }
    switch (m_attr) {
    case AttrStyle: {
        CssScanner css(CssScanner::Inline);
        // The nested scanner lives for this run alone and gets its memory from m_sub. The cast
        // loses nothing, as its state fits in SubBits.
        css.load(m_sub);
        css.run(p, i, j, w);
        m_sub = quint32(css.save());
        break;
    }
    case AttrEvent: {
        JsScanner js(false);
        js.load(m_sub);
        js.run(p, i, j, w);
        m_sub = quint32(js.save());
        break;
    }
    case AttrType:
        scriptType(p, i, j);
        w.add(i, j - i, TextStyle::AttributeValue);
        break;
    default:
        w.add(i, j - i, TextStyle::AttributeValue);
        break;
    }
    return j;
}

// Reads a script's type word by word; the last word that tells decides.
void HtmlScanner::scriptType(const QChar *p, qsizetype i, qsizetype end)
{
    // Words that say nothing about the language and leave m_type as it was. In
    // "application/ld+json" the first two are neutral and json makes it JavaScript;
    // "text/x-template" is markup by its second word; "text/plain" is another language, as plain
    // is in neither set.
    static const WordSet neutral({"text", "application", "ld", "x"}, Qt::CaseInsensitive);
    static const WordSet javaScript({"javascript", "ecmascript", "x-javascript", "x-ecmascript",
                                     "jscript", "livescript", "module", "json", "x-json",
                                     "importmap", "speculationrules", "babel", "jsx", "typescript"},
                                    Qt::CaseInsensitive);
    for (qsizetype k = i; k < end;) {
        const char16_t c = p[k].unicode();
        if (c == u';') { // parameters such as charset follow
            // With the attribute plain again, later pieces of the value no longer come here, so a
            // parameter cannot change the type.
            m_attr = AttrPlain;
            return;
        }
        if (!isWord(c)) {
            ++k;
            continue;
        }
        const qsizetype r = runEnd(p, k, end);
        const QChar *s = p + k;
        const qsizetype n = r - k;
        if (javaScript.contains(s, n) || startsWithNoCase(s, n, "javascript"))
            m_type = TypeJs;
        else if (equalsNoCase(s, n, "html") ||
                 QStringView(s, n).contains(QLatin1String("template"), Qt::CaseInsensitive))
            m_type = TypeHtml;
        else if (!neutral.contains(s, n))
            m_type = TypeOther;
        k = r;
    }
}

// Ends a tag at its '>' and chooses how the content is read: raw text for script, style, textarea
// and title, page text for the rest. All that belonged to the tag is cleared, so that the
// content's scanner does not start from an attribute's leftovers. A '/' before the '>' makes no
// difference: <script/> opens a script too.
void HtmlScanner::tagEnd(qsizetype i, SpanWriter &w)
{
    w.add(i, 1, TextStyle::Tag);
    quint8 kind = m_kind;
    // A script of templates holds markup; one of another language stays plain.
    if (kind == Script && m_type != TypeJs)
        kind = m_type == TypeHtml ? Plain : OtherScript;
    // Stays set while the raw text lasts: rawText() tells by it which end tag to wait for, and
    // content() which scanner to use.
    m_kind = kind;
    m_type = TypeJs;
    m_attr = AttrPlain;
    m_aux = 0;
    m_sub = 0;
    m_end = NoEndTag;
    m_state = kind == Plain ? Data : RawText;
}

qsizetype HtmlScanner::markupDecl(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    if (isWord(c)) {
        const qsizetype r = runEnd(p, i, end);
        const qsizetype n = r - i;
        if (n >= 2 && c == u'-' && p[i + 1].unicode() == u'-') {
            // The opening dashes count: "<!-->" is a whole comment.
            qsizetype dashes = 0;
            // The run may reach to the comment's closing dashes, as '-' is a word character: in
            // "<!--a-->" it is "--a--", and the two at its end let comment() close at the '>'. In
            // "<!--a" it ends in a letter and none count. The run holds at least two characters,
            // so this never reads before i.
            while (dashes < 2 && p[r - 1 - dashes].unicode() == u'-')
                ++dashes;
            w.add(i, n, TextStyle::Comment);
            m_aux = quint8(dashes);
            m_state = Comment;
            return r;
        }
        if (equalsNoCase(p + i, n, "doctype")) {
            w.add(i, n, TextStyle::Doctype);
            m_state = Doctype;
            return r;
        }
    }
    m_state = BogusComment;
    return i;
}

// dashes is how much of an ending has been read: 1 for "-", 2 for "--" or more dashes, 3 for
// "--!". A '>' closes the comment from 2 up, so "--->" ends it and "->" does not; any other
// character starts the count again. It is kept in m_aux for an ending split between two pieces.
qsizetype HtmlScanner::comment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    qsizetype j = i;
    quint8 dashes = m_aux;
    for (; j < end; ++j) {
        const char16_t c = p[j].unicode();
        if (c == u'-') {
            dashes = dashes == 1 || dashes == 2 ? 2 : 1;
        } else if (c == u'>') {
            if (dashes >= 2) {
                ++j;
                w.add(i, j - i, TextStyle::Comment);
                m_aux = 0;
                m_state = Data;
                return j;
            }
            dashes = 0;
        } else if (c == u'!') {
            dashes = dashes == 2 ? 3 : 0; // "--!>" also ends it
        } else {
            dashes = 0;
        }
    }
    m_aux = dashes;
    w.add(i, j - i, TextStyle::Comment);
    return j;
}

qsizetype HtmlScanner::untilGt(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w,
                               TextStyle style)
{
    // With no '>' in the piece the state stays, and the next piece goes on in the same style.
    qsizetype j = find(p, i, end, u'>');
    if (j < end) {
        ++j;
        m_state = Data;
    }
    w.add(i, j - i, style);
    return j;
}

// Reads an element's raw text while watching for its end tag, one step a call in m_end: for
// "</script>" the '<' gives EndLt, the '/' EndSlash and the name EndName. The '>' then shows the
// tag to be real and is left to beforeAttrName(), which also copes with spaces or attributes
// there. Anything else on the way resets m_end, and the text goes on.
qsizetype HtmlScanner::rawText(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    const char16_t c = p[i].unicode();
    const quint8 was = m_end;
    m_end = NoEndTag;
    SpanWriter none(nullptr);
    if (was == EndName && (isSpace(c) || c == u'/' || c == u'>')) {
        m_kind = Plain;
        m_sub = 0;
        m_aux = 0;
        m_state = BeforeAttrName;
        return i;
    }
    // The nested scanner is not asked whether it stands in a string: as in browsers, "</script>"
    // ends the element even inside JavaScript quotes.
    if (was == EndSlash && isWord(c)) {
        const qsizetype r = runEnd(p, i, end);
        const qsizetype n = r - i;
        const bool named = m_kind == Style      ? equalsNoCase(p + i, n, "style")
                           : m_kind == Textarea ? equalsNoCase(p + i, n, "textarea")
                           : m_kind == Title    ? equalsNoCase(p + i, n, "title")
                                                : equalsNoCase(p + i, n, "script");
        if (named) {
            // The name may still prove to be content, as in "</script:x", so the nested scanner
            // reads it to keep its state right, while its colours are dropped for the tag's.
            content(p, i, r, none);
            w.add(i, r - i, TextStyle::Tag);
            m_end = EndName;
            return r;
        }
    }
    if (was == EndLt && c == u'/') {
        // In code, "</" is the end tag's; in a string or comment it keeps their colour.
        const bool tag = contentInCode();
        // The nested scanner reads the '/' in either case. contentInCode() has to be asked before
        // that, because reading it could change the answer.
        content(p, i, i + 1, tag ? none : w);
        if (tag)
            w.add(i, 1, TextStyle::Tag);
        m_end = EndSlash;
        return i + 1;
    }
    if (c == u'<') {
        // Handed over by itself, so that contentInCode() can see the state right after the '<' if
        // a '/' comes next.
        content(p, i, i + 1, w);
        m_end = EndLt;
        return i + 1;
    }
    const qsizetype j = find(p, i + 1, end, u'<');
    content(p, i, j, w);
    return j;
}

void HtmlScanner::content(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    switch (m_kind) {
    case Script: {
        JsScanner js(true);
        js.load(m_sub);
        js.run(p, i, end, w);
        m_sub = quint32(js.save());
        return;
    }
    case Style: {
        CssScanner css(CssScanner::PageSheet);
        css.load(m_sub);
        css.run(p, i, end, w);
        m_sub = quint32(css.save());
        return;
    }
    case OtherScript:
        // Testing the first character is enough, as rawText() passes each '<' as a piece of its
        // own.
        if (p[i].unicode() == u'<')
            w.add(i, 1, TextStyle::Tag);
        return;
    default: // the text of a textarea or title, with entities
        for (qsizetype k = i; k < end;) {
            if (m_aux) {
                const qsizetype n = entity(p, k, end, w);
                if (n > k) {
                    k = n;
                    continue;
                }
            }
            const char16_t c = p[k].unicode();
            if (c == u'<' || c == u'&') {
                w.add(k, 1, c == u'<' ? TextStyle::Tag : TextStyle::Entity);
                if (c == u'&')
                    m_aux = EntityAmp;
                ++k;
                continue;
            }
            ++k;
            while (k < end && p[k].unicode() != u'<' && p[k].unicode() != u'&')
                ++k;
        }
        return;
    }
}

// Tells whether "</" may take the tag's colour. Content without a scanner of its own has no
// strings or comments to keep apart and counts as code.
bool HtmlScanner::contentInCode() const
{
    return (m_kind != Script && m_kind != Style) || context().place == Place::Code;
}

void PageScanner::load(quint64 state)
{
    BitUnpacker u(state);
    m_layer = quint8(u.take(2));
    m_php.load(u.take(PhpScanner::StateBits));
    m_html.load(u.take(HtmlScanner::StateBits));
}

quint64 PageScanner::save() const
{
    BitPacker b;
    b.put(m_layer, 2);
    b.put(m_php.save(), PhpScanner::StateBits);
    b.put(m_html.save(), HtmlScanner::StateBits);
    return b.value();
}

// Switches between markup and PHP. m_html stands still while a block is read, so in href="<?= $x
// ?>" it is still inside the quoted value when the block ends. In "<b>" the '<' is coloured and
// held back; the b shows that no block opens, so m_html is given the '<' first and then reads the
// b.
void PageScanner::run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w)
{
    while (i < end) {
        switch (m_layer) {
        case Php:
            // The PHP scanner moves i itself and returns true once its block has ended.
            if (m_php.run(p, i, end, w))
                m_layer = Html;
            break;
        case Html: {
            const qsizetype j = find(p, i, end, u'<');
            if (j > i)
                m_html.run(p, i, j, w);
            if (j == end)
                return;
            // The '<' takes the page's colour; the page reads it only when
            // the next character shows that no PHP block opens.
            HtmlScanner trial = m_html;
            // The copy gives the colour and is then dropped, so a PHP block leaves no trace of its
            // '<' in the markup's state.
            trial.run(p, j, j + 1, w);
            m_layer = AfterLt;
            i = j + 1;
            break;
        }
        case AfterLt:
            if (p[i].unicode() == u'?') {
                w.add(i, 1, TextStyle::ProcessingDelimiter);
                m_layer = AfterLtQuestion;
                ++i;
            } else {
                resumeHtml(1);
            }
            break;
        default: {
            const char16_t c = p[i].unicode();
            if (c == u'=') {
                w.add(i, 1, TextStyle::ProcessingDelimiter);
                m_layer = Php;
                ++i;
                break;
            }
            if (isWord(c)) {
                const qsizetype r = runEnd(p, i, end);
                // The whole run has to be php, so "<?phpx" opens no block, and neither does "<?"
                // before a space or a line break.
                if (equalsNoCase(p + i, r - i, "php")) {
                    w.add(i, r - i, TextStyle::ProcessingDelimiter);
                    m_layer = Php;
                    i = r;
                    break;
                }
            }
            resumeHtml(2); // "<?xml" and the like are the page's
            break;
        }
        }
    }
}

// Lets m_html catch up on the first held characters of "<?", 1 or 2 of them, without writing
// spans, as run() has coloured them already. The caller does not move on, so the character that
// decided is read next as markup.
void PageScanner::resumeHtml(qsizetype held)
{
    static const QChar text[2] = {QChar(u'<'), QChar(u'?')};
    SpanWriter none(nullptr);
    m_html.run(text, 0, held, none);
    m_layer = Html;
}

// Rebuilds the nested scanner from m_sub to ask it. Each must be made with the same argument as in
// value() or content(), since the state was saved by a scanner of that kind.
TextContext HtmlScanner::context() const
{
    switch (m_state) {
    case Data:
        return {Language::Html, Place::Text};
    case ValueDouble:
    case ValueSingle:
    case ValueBare:
        if (m_attr == AttrStyle) {
            CssScanner css(CssScanner::Inline);
            css.load(m_sub);
            return css.context();
        }
        if (m_attr == AttrEvent) {
            JsScanner js(false);
            js.load(m_sub);
            return js.context();
        }
        // A space or ">" ends an unquoted value: it is the tag's text.
        return {Language::Html, m_state == ValueBare ? Place::Markup : Place::String};
    case Comment:
    case BogusComment:
        return {Language::Html, Place::Comment};
    case RawText:
        if (m_kind == Script) {
            JsScanner js(true);
            js.load(m_sub);
            return js.context();
        }
        if (m_kind == Style) {
            CssScanner css(CssScanner::PageSheet);
            css.load(m_sub);
            return css.context();
        }
        return {Language::Html, Place::Text};
    default:
        return {Language::Html, Place::Markup};
    }
}

TextContext PageScanner::context() const
{
    switch (m_layer) {
    case Php:
    // After "<?" the answer is already PHP's, though the next character may yet give the text back
    // to the page.
    case AfterLtQuestion:
        return m_php.context();
    case AfterLt: {
        // The '<' the page has not read yet.
        static const QChar lt[1] = {QChar(u'<')};
        // A copy, as the '<' may still turn out to open a PHP block. In page text the answer
        // becomes markup; in a plain quoted value it stays a string.
        HtmlScanner html = m_html;
        SpanWriter none(nullptr);
        html.run(lt, 0, 1, none);
        return html.context();
    }
    default:
        return m_html.context();
    }
}

} // namespace textengine::scan
