#pragma once
// Colouring of a document's lines. A highlighter reads a line from the state
// the line before left and gives its spans of style and the state at its end,
// so a view colours only the lines it shows and an edit re-colours only until
// the state stops changing.
//
// A long line may be handed over in pieces: a cut may fall anywhere except
// between two word characters (letters, digits, '_', '$', '-'); the pieces,
// each started from the state the one before returned, give the same spans
// as the whole line.

#include <QList>
#include <QStringView>
#include <QtGlobal>

#include <memory>

namespace textengine {

enum class TextStyle : quint8 {
    Normal,
    Tag, // element names and the angle brackets
    AttributeName,
    AttributeValue,
    Comment,
    Entity, // &amp; &#x20;
    Doctype,
    Keyword, // JavaScript, PHP, CSS at-rules
    String,
    Number,
    Variable,            // PHP $name
    Property,            // CSS property names
    Selector,            // CSS selectors
    ProcessingDelimiter, // <?php <?= ?>
    Error,               // what cannot stand there, e.g. a stray '<'
};

struct StyleSpan
{
    int start = 0; // in the piece handed over
    int length = 0;
    TextStyle style = TextStyle::Normal;
};

// Opaque to the view; 0 is the state at the start of a document.
using HighlightState = quint64;

// What the text is at a place: its language, and what of that language the
// place stands in (the next character would belong to it).
enum class Language : quint8 { Plain, Html, Css, JavaScript, Php };
enum class Place : quint8 {
    Text,    // an HTML page's text, or plain text
    Markup,  // inside a tag, a doctype or other markup, outside a quoted value
    Code,    // CSS, JavaScript or PHP outside strings and comments
    String,  // a string, a regular expression, an attribute's quoted value
    Comment, // a comment of any language
};
struct TextContext
{
    Language language = Language::Plain;
    Place place = Place::Text;

    bool operator==(const TextContext &o) const
    {
        return language == o.language && place == o.place;
    }
};

// Called on the window thread and on a worker at once: a highlighter keeps
// nothing between calls.
class Highlighter
{
public:
    virtual ~Highlighter() = default;
    // Colours text (a line or a piece of one, without the break) from state;
    // appends its spans in order, gaps being Normal, when spans is not null;
    // returns the state after the text.
    virtual HighlightState highlight(QStringView text, HighlightState state,
                                     QList<StyleSpan> *spans) const = 0;
    // The state after the line break that follows a line ending in state.
    virtual HighlightState lineEnd(HighlightState state) const = 0;
    // Where a text coloured up to state stands; plain text unless the
    // highlighter knows better.
    virtual TextContext context(HighlightState state) const
    {
        Q_UNUSED(state);
        return {};
    }
};

} // namespace textengine
