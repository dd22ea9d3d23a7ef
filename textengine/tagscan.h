#pragma once
// Reading the tags of an HTML page in a document: the start tag that holds
// the caret, read into its parts, and the end or start tag that matches the
// tag under the caret.
//
// Markup is read as an HTML page is: a tag starts with "<" and a letter (an
// end tag with "</" and a letter) and ends at the first ">" outside a quoted
// attribute value, so values quoted either way may hold ">" and a tag may
// span lines. Comments ("<!--" to "-->"), doctypes and other "<!" markup,
// PHP blocks ("<?" to "?>", also inside a tag and its values) and the content
// of script, style, textarea and title elements hold no tags. A caret is in a
// tag when it stands after its "<" and before the end of its ">".
//
// In the document the reading starts at a line start some way before the
// caret, as if no tag or comment were open there: a start tag is looked for
// within 64 Ki characters of the caret, a matching tag within 256 Ki
// characters of the tag. Given a piece of text instead, the reading starts at its start.

#include <QList>
#include <QString>
#include <QStringView>

namespace textengine {
class TextDocument;
}

namespace tagscan {

enum class Quote { None, Double, Single };

struct TagAttribute
{
    // As written. A PHP block standing among the attributes is kept as one
    // attribute named by its whole text, without a value.
    QString name;
    QString value; // without its quotes, character references as written
    bool hasValue = false;
    Quote quote = Quote::None;
    qsizetype offset = 0; // where the attribute's text starts in the tag's text
    qsizetype length = 0;
};

struct StartTag
{
    qsizetype offset = -1; // in the text, -1 when there is no tag
    QString text;          // the tag as written, from "<" to ">"
    QString name;          // as written
    QString lowerName;
    QList<TagAttribute> attributes; // in order
    bool selfClosed = false;        // ends with "/>"

    bool isValid() const { return offset >= 0; }
    qsizetype length() const { return text.size(); }
};

struct TagSpan
{
    qsizetype offset = -1;
    qsizetype length = 0;

    bool isValid() const { return offset >= 0; }
};

struct MatchedTag
{
    TagSpan tag;   // the start or end tag under the caret
    TagSpan match; // its end or start tag; none for void and self-closed elements
    bool endTag = false;
};

// text is a piece of the document that starts at textOffset; caret counts
// from the document's start as well.
StartTag startTagAt(QStringView text, qsizetype textOffset, qsizetype caret);
StartTag startTagAt(const textengine::TextDocument &doc, qsizetype caret);

// Nesting counts start and end tags of the same element name (ignoring
// ASCII case); self-closed ones do not count.
MatchedTag matchingTag(QStringView text, qsizetype textOffset, qsizetype caret);
MatchedTag matchingTag(const textengine::TextDocument &doc, qsizetype caret);

// The end tag of the element whose start tag begins at tagStart, read from
// there as from outside all markup; none for void and self-closed elements,
// when an end tag of an element it stands in comes first (a "<li>" left open
// before "</ul>"), and when it does not come within as far as a matching tag
// is looked for. An end tag closes the elements left open inside its own.
// readEnd, when given, is set to where the reading stopped.
TagSpan endTagOf(const textengine::TextDocument &doc, qsizetype tagStart,
                 qsizetype *readEnd = nullptr);

// The name, as written, of the innermost element open at offset: the last
// start tag before it whose end tag has not come, where an end tag also
// closes the elements opened inside it; empty when none is. The reading
// starts as far back as for a matching tag.
QString openElementAt(const textengine::TextDocument &doc, qsizetype offset);

// The elements that never have an end tag.
bool isVoidElement(QStringView lowerName);

} // namespace tagscan
