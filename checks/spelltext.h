#pragma once
// What of a page the spelling reads: the text a reader sees (the content of
// elements, and the values of alt, title, placeholder, aria-label and of
// content in <meta name="description">), optionally comments, never tags,
// attribute names, other values, entities, style sheets, scripts or PHP.
//
// ReadableTextScanner reads a page line by line from the state the line
// before left, as a highlighter does, so that the colouring's line states
// keep its states and only the lines in sight are ever read. The readable
// text is reported as spans of the style `readableStyle`.

#include "textengine/highlighting.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace checks {

inline constexpr textengine::TextStyle readableStyle = textengine::TextStyle::String;

class ReadableTextScanner : public textengine::Highlighter
{
public:
    explicit ReadableTextScanner(bool comments) : m_comments(comments) {}
    textengine::HighlightState highlight(QStringView text, textengine::HighlightState state,
                                         QList<textengine::StyleSpan> *spans) const override;
    textengine::HighlightState lineEnd(textengine::HighlightState state) const override;

private:
    bool m_comments;
};

struct Word
{
    qsizetype start = 0; // in the text handed over
    qsizetype length = 0;
};

// The words of the readable spans of text: runs of letters (with an
// apostrophe inside); a token with a digit, an "@" or an address in it is
// not a word to check.
QList<Word> wordsIn(QStringView text, const QList<textengine::StyleSpan> &spans);

// The readable words of a whole text, from the start of a page.
QList<Word> readableWords(QStringView page, bool comments);

// The page's language from <html lang> near its start, lower case
// ("cs", "en-gb"); Czech when none is given.
QString pageLanguage(QStringView page);

} // namespace checks
