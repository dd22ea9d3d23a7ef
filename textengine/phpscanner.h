#pragma once
// PHP code between "<?php" or "<?=" and "?>": keywords (in any case),
// variables, strings with their variables, heredoc and nowdoc, numbers and
// the three kinds of comment.

#include "textengine/highlightscan.h"

namespace textengine::scan {

class PhpScanner
{
public:
    static constexpr int StateBits = 20;

    void load(quint64 state);
    quint64 save() const;
    // Reads from i on; returns true, with i just after it, when "?>" ends the
    // block. The scanner is then back at its start.
    bool run(const QChar *p, qsizetype &i, qsizetype end, SpanWriter &w);
    TextContext context() const;

private:
    enum Mode : quint8 {
        Code,
        Single,
        Double,
        Backtick,
        LineComment,
        BlockComment,
        Heredoc,
        Nowdoc,
    };
    // In Code, what the last character leaves undecided.
    enum Pending : quint8 {
        None,
        Question,   // "?>" may follow
        Slash,      // "//" or "/*"
        Hash,       // a comment, or "#[" an attribute
        Lt1,        // '<': "<<<" opens a heredoc
        Lt2,        // "<<"
        HereStart,  // "<<<"
        HereQuote,  // "<<<'" or "<<<\""
        HereLabel,  // its label read; the text starts on the next line
        Minus,      // '-' of "->"
        Colon,      // ':' of "::"
        AfterArrow, // a member name follows, never a keyword
        NumInt,     // after digits: a '.' continues the number
    };
    static constexpr quint8 Escape = 1; // strings: after a backslash
    static constexpr quint8 Star = 1;   // block comments: "*/" may follow
    // In LineComment, Question as in Code.

    qsizetype code(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, bool &closed);
    qsizetype word(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, quint8 was);
    qsizetype single(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype interpolated(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w,
                           char16_t quote);
    qsizetype nowdoc(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype closingLabel(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);
    qsizetype lineComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w, bool &closed);
    qsizetype blockComment(const QChar *p, qsizetype i, qsizetype end, SpanWriter &w);

    quint8 m_mode = Code;
    quint8 m_pend = None;
    quint16 m_label = 0; // hash of the heredoc's label
    // Heredoc and nowdoc: at the start of a line, where the label may close
    // them. In Code while a label is read: it is a nowdoc's.
    bool m_flag = false;
};

} // namespace textengine::scan
