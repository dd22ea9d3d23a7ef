#pragma once
// JavaScript (and JSON): keywords, strings, template literals with nested
// substitutions, numbers, comments, and regular expression literals where
// the token before allows one.

#include "textengine/highlightscan.h"

namespace textengine::scan {

class JsScanner
{
public:
    static constexpr int StateBits = 20;

    // inPage: the script of a page's script element, where "</" at the start
    // of an expression is most likely the element's end tag.
    explicit JsScanner(bool inPage) : m_inPage(inPage) {}

    void load(quint64 state);
    quint64 save() const;
    void run(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    TextContext context() const;

private:
    enum Mode : quint8 {
        Code,
        Single,
        Double,
        Template,     // the text of the innermost open template literal
        FlatTemplate, // a template nested deeper than the state can follow
        LineComment,
        BlockComment,
        Regex,
    };
    // In Code, what the last character leaves undecided.
    enum Pending : quint8 {
        None,
        Slash,      // a comment, a regular expression or a division
        NumInt,     // after digits: a '.' continues the number
        NumDot,     // after "1.": digits are the fraction
        NumExp,     // after "1e": a '+' continues the number
        AfterDot,   // a property name follows, never a keyword
        AfterLt,    // '<' where an operand was due: "<!" starts a comment
        RegexFlags, // after a regular expression
    };
    // In strings and templates.
    static constexpr quint8 Escape = 1; // the character after a backslash
    static constexpr quint8 Dollar = 2; // template: '$' just before, "${" opens
    // In regular expressions (bits).
    static constexpr quint8 RxEscape = 1;
    static constexpr quint8 RxClass = 2;
    // In block comments.
    static constexpr quint8 Star = 1;
    static constexpr int MaxTemplates = 3;
    static constexpr quint8 MaxBraces = 7;

    qsizetype code(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype word(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, quint8 was);
    // A string in quote, unclosed at its line's end when lineEnds; a template
    // nested too deep to follow is read as a string over lines.
    qsizetype quoted(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, char16_t quote,
                     bool lineEnds = true);
    qsizetype templateText(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype lineComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype blockComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype regex(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);

    bool m_inPage;
    quint8 m_mode = Code;
    quint8 m_pend = None;
    bool m_operand = false; // the last token ends an operand: '/' divides
    // Where an operand is due, the last token is one a regular expression
    // mostly follows, such as '(' or '=', rather than ';', ',' or a brace.
    bool m_regexLikely = false;
    bool m_midLine = false;             // a token stands before on this line
    quint8 m_templates = 0;             // open template literals
    quint8 m_braces[MaxTemplates] = {}; // open braces in each one's substitution
};

} // namespace textengine::scan
