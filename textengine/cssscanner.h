#pragma once
// CSS: selectors, property names, values (numbers with units, colours,
// strings, url(), !important), at-rules and comments, with nested blocks.

#include "textengine/highlightscan.h"

namespace textengine::scan {

class CssScanner
{
public:
    static constexpr int StateBits = 22;

    enum Where : quint8 {
        Sheet,     // a style sheet file
        PageSheet, // a page's style element: "</" is likely its end tag
        Inline,    // a style attribute: declarations only
    };
    explicit CssScanner(Where where) : m_where(where) {}

    void load(quint64 state);
    quint64 save() const;
    void run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    TextContext context() const;

private:
    enum Mode : quint8 { Normal, Single, Double, Comment, Url };
    // In Normal, what the last character leaves undecided.
    enum Pending : quint8 {
        None,
        Slash,   // maybe "/*"
        Num,     // after a number: '.' and '%' continue it
        Bang,    // "!important"
        UrlWord, // "url" before '('
        At,      // an at-rule's name follows
        Hash,    // an id selector or a colour follows
        AfterLt, // "</" of the end tag, "<!--" of an old hidden sheet
    };
    static constexpr quint8 Escape = 1; // strings and url(): after a backslash
    static constexpr quint8 Star = 1;   // comments: "*/" may follow
    // Where in the grammar the scanner stands.
    enum Context : quint8 {
        Start,     // where a rule or a declaration starts
        Selector,  // a rule's selector
        AtPrelude, // after an at-rule's name, before its block or ';'
        Property,  // a declaration's name
        Value,     // after the ':'
    };
    static constexpr quint8 MaxDepth = 15;
    static constexpr quint8 KindLevels = 8;

    qsizetype normal(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype word(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype quoted(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, char16_t quote);
    qsizetype comment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype url(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    bool blockHoldsRules() const;
    void open();
    bool close();

    Where m_where;
    quint8 m_mode = Normal;
    quint8 m_pend = None;
    quint8 m_ctx = Start;
    quint8 m_depth = 0;     // open blocks
    quint8 m_kinds = 0;     // bit n: the block at depth n + 1 holds rules, not declarations
    bool m_atRules = false; // the at-rule being read opens a block of rules
};

} // namespace textengine::scan
