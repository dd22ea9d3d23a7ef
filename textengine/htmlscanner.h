#pragma once
// HTML as a browser's tokenizer reads it: tags, attributes, entities,
// comments, the doctype; the CSS of style elements and style attributes and
// the JavaScript of script elements and event attributes, each ended where a
// browser ends it ("</script" ends a script even inside one of its strings).
//
// PageScanner puts PHP on top: "<?php" or "<?=" opens a block wherever it
// stands, even inside an attribute value, a style sheet or a script, and
// after "?>" the page goes on exactly where it was.

#include "textengine/cssscanner.h"
#include "textengine/jsscanner.h"
#include "textengine/phpscanner.h"

namespace textengine::scan {

class HtmlScanner
{
public:
    static constexpr int StateBits = 41;

    void load(quint64 state);
    quint64 save() const;
    void run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    TextContext context() const;

private:
    enum State : quint8 {
        Data,
        TagOpen,    // after '<'
        EndTagOpen, // after "</"
        TagName,
        BeforeAttrName,
        AttrName,
        AfterAttrName,
        BeforeValue,
        ValueDouble,
        ValueSingle,
        ValueBare,
        AfterValue, // after a quoted value
        SelfClosing,
        MarkupDecl, // after "<!"
        Comment,
        BogusComment,
        ProcInstr, // "<?xml ...>"
        Doctype,
        RawText, // the content of a script, style, textarea or title element
        StateCount
    };
    // The element whose start tag is read, then whose content is raw text.
    enum Kind : quint8 { Plain, Script, OtherScript, Style, Textarea, Title, KindCount };
    // What a script's type attribute makes of its content.
    enum ScriptType : quint8 { TypeJs, TypeOther, TypeHtml };
    // The attribute whose value is read.
    enum Attr : quint8 { AttrPlain, AttrStyle, AttrEvent, AttrType };
    // Entities, in text and values: after '&', after "&#", after the name.
    enum Entity : quint8 { NoEntity, EntityAmp, EntityHash, EntityName };
    // The end tag of raw text: after '<', after "</", after its name.
    enum EndTag : quint8 { NoEndTag, EndLt, EndSlash, EndName };

    qsizetype data(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype entity(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype tagOpen(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype endTagOpen(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype tagName(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype beforeAttrName(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype attrName(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype beforeValue(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype value(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype markupDecl(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype comment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype untilGt(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, TextStyle style);
    qsizetype rawText(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    void content(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    bool contentInCode() const;
    void tagEnd(qsizetype i, SpanWriter &w);
    void scriptType(const QChar *p, qsizetype i, qsizetype end);

    quint8 m_state = Data;
    quint8 m_kind = Plain;
    quint8 m_type = TypeJs;
    quint8 m_attr = AttrPlain;
    // Entity in text and values; in comments the dashes before: 0, 1, 2, or 3 for "--!".
    quint8 m_aux = 0;
    quint8 m_end = NoEndTag;
    quint32 m_sub = 0; // the state of the CSS or JavaScript inside
};

class PageScanner
{
public:
    void load(quint64 state);
    quint64 save() const;
    void run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    TextContext context() const;

private:
    enum Layer : quint8 { Html, AfterLt, AfterLtQuestion, Php };
    void resumeHtml(qsizetype held);

    quint8 m_layer = Html;
    PhpScanner m_php;
    // While a PHP block is open, or its "<?" may be starting, the page's
    // state as it was before the '<'.
    HtmlScanner m_html;
};

} // namespace textengine::scan
