#include "editing/closingtags.h"

#include "editing/bracketmatch.h"
#include "editing/sourcetext.h"
#include "textengine/tagscan.h"
#include "textengine/textdocument.h"

#include <algorithm>

namespace editing {

using textengine::Language;
using textengine::Place;
using textengine::TextDocument;
using textengine::TextEdit;
using textengine::TextSelection;

namespace {

// How far back the start tag of a typed ">" is looked for.
constexpr qsizetype tagReach = 16384;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

TextEdit insertion(qsizetype at, const QString &text, qsizetype caret)
{
    TextEdit edit;
    edit.replacements.push_back({at, 0, text});
    edit.selectionAfter = {caret, caret};
    return edit;
}

TextEdit stepOver(qsizetype caret)
{
    TextEdit edit;
    edit.selectionAfter = {caret + 1, caret + 1};
    return edit;
}

// The end tag of the start tag that a ">" typed at caret would end.
std::optional<TextEdit> endTagFor(const TextDocument &doc, qsizetype caret)
{
    // From a line's start, as if outside all markup there; in a very long
    // line from a tag's reach before the caret.
    const qsizetype near = std::max<qsizetype>(0, caret - tagReach);
    qsizetype from = doc.lineStart(doc.lineOfOffset(near));
    if (near - from > tagReach)
        from = near;
    const QString text = doc.text(from, caret - from) + u'>';
    const tagscan::StartTag tag = tagscan::startTagAt(text, from, caret);
    if (!tag.isValid() || tag.offset + tag.length() != caret + 1 || tag.selfClosed ||
        tagscan::isVoidElement(tag.lowerName))
        return std::nullopt;
    const QString endTag = QStringLiteral("</") + tag.name + u'>';
    if (doc.text(caret, endTag.size()).compare(endTag, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return insertion(caret, u'>' + endTag, caret + 1);
}

// The partner an opening bracket or quote gets; QChar() for anything else.
QChar partnerOf(QChar c, Language language)
{
    if (c == u'(' || c == u'[' || c == u'{')
        return editing::bracketPartner(c);
    if (c == u'"' || c == u'\'' || (c == u'`' && language == Language::JavaScript))
        return c;
    return QChar();
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'`';
}

std::optional<TextEdit> pairs(const TextDocument &doc, TextSelection selection, QChar c,
                              textengine::TextContext where)
{
    const qsizetype from = std::min(selection.anchor, selection.position);
    const qsizetype to = std::max(selection.anchor, selection.position);
    const QChar next = doc.charAt(to);
    if (from == to && next == c && (c == u')' || c == u']' || c == u'}' || isQuote(c))) {
        // A closing quote ends the string the caret stands in; a bracket
        // closes in code.
        if (where.place == (isQuote(c) ? Place::String : Place::Code))
            return stepOver(from);
        return std::nullopt;
    }
    const QChar partner = partnerOf(c, where.language);
    if (partner.isNull() || where.place != Place::Code)
        return std::nullopt;
    if (from != to) {
        // Around the selection, which stays selected.
        TextEdit edit;
        edit.replacements.push_back({from, to - from, c + doc.text(from, to - from) + partner});
        edit.selectionAfter = selection.anchor < selection.position
                                  ? TextSelection{from + 1, to + 1}
                                  : TextSelection{to + 1, from + 1};
        return edit;
    }
    if (isWordChar(next) || (isQuote(c) && isWordChar(doc.charAt(from - 1))))
        return std::nullopt;
    return insertion(from, QString(c) + partner, from + 1);
}

} // namespace

std::optional<TextEdit> typedWithClosing(const SourceText &source, TextSelection selection, QChar c)
{
    const TextDocument &doc = source.document();
    const qsizetype caret = selection.position;
    const textengine::TextContext where = source.contextAt(std::min(selection.anchor, caret));
    switch (where.language) {
    case Language::Css:
    case Language::JavaScript:
    case Language::Php:
        if (c == u'/' && selection.anchor == caret && doc.charAt(caret - 1) == u'<' &&
            where.place == Place::Code)
            break; // the end tag of a script or style element
        return pairs(doc, selection, c, where);
    case Language::Html:
        if (where.place != Place::Markup)
            return std::nullopt;
        break;
    case Language::Plain:
        return std::nullopt;
    }
    if (selection.anchor != caret || isWordChar(doc.charAt(caret)))
        return std::nullopt;
    if (c == u'>')
        return endTagFor(doc, caret);
    if (c != u'/' || doc.charAt(caret - 1) != u'<')
        return std::nullopt;
    const QString name = tagscan::openElementAt(doc, caret - 1);
    if (name.isEmpty())
        return std::nullopt;
    // In a style sheet or a script only its own element can end there.
    if (where.language != Language::Html &&
        name.compare(QLatin1String("style"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("script"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The end tag standing right after the caret already is the one the user
    // is typing over again.
    const QString endTag = QStringLiteral("</") + name + u'>';
    if (doc.text(caret, endTag.size()).compare(endTag, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return insertion(caret, u'/' + name + u'>', caret + name.size() + 2);
}

} // namespace editing
