#pragma once
// Texts of HTML tags written for tests: a caret and an expected span marked in
// the text, a document built from it piece by piece, a tag's attributes and
// the element dialog's fields written on one line.

#include "html/elementdef.h"
#include "tests/support/markedtext.h"
#include "textengine/tagscan.h"
#include "textengine/textdocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace tagtext {

using tagscan::Quote;
using tagscan::TagAttribute;
using textengine::TextDocument;

// The caret as "|", the expected tag between "«" and "»".
using Marked = MarkedText;

// The model with the text in pieces of three characters, inserted last first.
inline void buildFromPieces(TextDocument &doc, const QString &text)
{
    QStringList pieces;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = std::min<qsizetype>(3, text.size() - i);
        if (text.at(i + n - 1) == u'\r')
            ++n;
        pieces.append(text.mid(i, n));
        i += n;
    }
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
        doc.insert(0, pieces[i]);
}

// name="value", name='value', name=«value» unquoted, or the name alone.
inline QString describe(const QList<TagAttribute> &attributes)
{
    QStringList parts;
    for (const TagAttribute &a : attributes) {
        if (!a.hasValue) {
            parts.append(a.name);
            continue;
        }
        switch (a.quote) {
        case Quote::Double:
            parts.append(a.name + QStringLiteral("=\"") + a.value + u'"');
            break;
        case Quote::Single:
            parts.append(a.name + QStringLiteral("='") + a.value + u'\'');
            break;
        case Quote::None:
            parts.append(a.name + QStringLiteral("=«") + a.value + u'»');
            break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// "name:E" edit box, ":C" combo box, ":X" check box, ":N" a label only.
inline QList<elementdef::FilledAttribute> dialog(const QString &written)
{
    QList<elementdef::FilledAttribute> list;
    for (const QString &item : written.split(u' ', Qt::SkipEmptyParts)) {
        const QChar kind = item.back();
        const elementdef::FieldType type = kind == u'E'   ? elementdef::FieldType::Edit
                                           : kind == u'C' ? elementdef::FieldType::Combo
                                           : kind == u'X' ? elementdef::FieldType::Check
                                                          : elementdef::FieldType::None;
        list.append({item.chopped(2), type});
    }
    return list;
}

} // namespace tagtext
