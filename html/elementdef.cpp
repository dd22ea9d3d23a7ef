/*
 * Takes attribute definitions apart into field type, wizard and payload, and puts an element's
 * text together from what the fields hold. parse() and splitProposals() serve the way in, build()
 * and wizardPath() the way out, and attributeLabels() shortens names to a given width. The
 * functions keep no state between calls; width measuring comes in as a callback.
 */
#include "html/elementdef.h"

namespace elementdef {

static QChar upperAscii(QChar c)
{
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return QChar(c.unicode() - 'a' + 'A');
    return c;
}

// Past the end this gives a null QChar, which matches no case label, so empty and one-character
// definitions fall to the default branches.
static QChar upperAt(const QString &s, qsizetype i)
{
    return i < s.size() ? upperAscii(s.at(i)) : QChar();
}

FieldType fieldType(const QString &definition)
{
    switch (upperAt(definition, 0).unicode()) {
    case 'C':
        return FieldType::Combo;
    case 'E':
        return FieldType::Edit;
    case 'X':
        return FieldType::Check;
    default:
        return FieldType::None;
    }
}

Attribute parse(const QString &definition)
{
    Attribute a;
    a.type = fieldType(definition);
    // The payload starts at index 2: "CFa|b" gives "a|b", while "CF" leaves it empty.
    if (definition.size() > 2)
        a.payload = definition.mid(2);
    if (a.type == FieldType::Combo || a.type == FieldType::Edit) {
        switch (upperAt(definition, 1).unicode()) {
        case 'C':
            a.wizard = Wizard::Colour;
            break;
        case 'P':
            a.wizard = Wizard::Picture;
            break;
        case 'F':
            a.wizard = Wizard::File;
            break;
        default:
            break;
        }
    }
    if (a.type == FieldType::Check)
        a.checked = definition.size() > 2 && definition.at(2) == QLatin1Char('1');
    return a;
}

QStringList splitProposals(const QString &payload)
{
    QStringList values;
    QString item;
    for (QChar c : payload) {
        // A "|" met while item is empty is kept as text: "|a||b" gives "|a" and "|b", and "a||"
        // gives "a" and "|".
        if (c == QLatin1Char('|') && !item.isEmpty()) {
            values.append(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.isEmpty())
        values.append(item);
    return values;
}

ElementText build(const QString &name, const QList<FilledAttribute> &attributes,
                  const Fields &fields, bool withEndTag)
{
    ElementText result;
    result.text = name;
    // One running index per kind of field, matching the separate lists in Fields.
    qsizetype edit = 0, combo = 0, check = 0;
    auto appendValue = [&](const QString &attribute, const QString &value) {
        if (!value.isEmpty())
            result.text +=
                QLatin1Char(' ') + attribute + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    for (const FilledAttribute &a : attributes) {
        switch (a.type) {
        case FieldType::Edit:
            if (edit < fields.edits.size())
                appendValue(a.name, fields.edits.at(edit));
            // Counts even when the box was empty or missing; otherwise later attributes would take
            // the value of the wrong field.
            ++edit;
            break;
        case FieldType::Combo:
            if (combo < fields.combos.size())
                appendValue(a.name, fields.combos.at(combo));
            ++combo;
            break;
        case FieldType::Check:
            if (check < fields.checks.size() && fields.checks.at(check))
                result.text += QLatin1Char(' ') + a.name;
            ++check;
            break;
        case FieldType::None:
            break;
        }
    }
    result.text += QLatin1Char('>');
    if (withEndTag) {
        result.text += QStringLiteral("</") + name + QLatin1Char('>');
        // The length of the end tag, which is the name plus "</" and ">": for "b" it is 4.
        // Stepping back that far from the end of the text lands between the tags.
        result.caretBack = int(name.size()) + 3;
    }
    return result;
}

QString wizardPath(const QString &documentPath, const QString &file, paths::Rules rules)
{
    QString text = documentPath.isEmpty()
                       ? paths::fileNamePart(file, rules)
                       : paths::relativePath(paths::folderPart(documentPath, rules), file, rules);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

namespace {

const QString labelEnd = QStringLiteral(" =");
const QChar ellipsis(0x2026);

enum class Keep { End, Start, Both };

qsizetype commonPrefix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n) == b.at(n))
        ++n;
    return n;
}

qsizetype commonSuffix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n))
        ++n;
    return n;
}

// The longest cut of name in the given manner whose label fits width.
QString cut(const QString &name, Keep keep, int width,
            const std::function<int(const QString &)> &advance)
{
    // The result when not even one kept character fits.
    QString best = ellipsis + labelEnd;
    for (qsizetype kept = 1; kept < name.size(); ++kept) {
        QString text;
        switch (keep) {
        case Keep::End:
            text = ellipsis + name.right(kept);
            break;
        case Keep::Start:
            text = name.left(kept) + ellipsis;
            break;
        case Keep::Both:
            // An odd count favours the start: of 5 kept characters, 3 come from the start and 2
            // from the end.
            text = name.left(kept - kept / 2) + ellipsis + name.right(kept / 2);
            break;
        }
        text += labelEnd;
        // Stops at the first cut that is too wide, taking it that longer ones would be no
        // narrower.
        if (advance(text) > width)
            break;
        best = text;
    }
    return best;
}

} // namespace

QStringList attributeLabels(const QStringList &names, int width,
                            const std::function<int(const QString &)> &advance)
{
    QStringList labels;
    for (const QString &name : names)
        labels.append(name + labelEnd);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (advance(labels.at(i)) <= width)
            continue;
        const QString &name = names.at(i);
        qsizetype prefix = 0, suffix = 0;
        for (const QString &other : names) {
            // A repeated name cannot be told apart by any cut, so it must not count as sharing its
            // whole length.
            if (other == name)
                continue;
            prefix = qMax(prefix, commonPrefix(name, other));
            suffix = qMax(suffix, commonSuffix(name, other));
        }
        // The side shared less is kept first. For "onmouseover" beside "onmouseout" the prefix is
        // 8 and the suffix 0, so the end is tried first.
        QList<Keep> order;
        if (prefix == 0 && suffix == 0)
            order = {Keep::Both, Keep::End, Keep::Start};
        else if (prefix >= suffix)
            order = {Keep::End, Keep::Both, Keep::Start};
        else
            order = {Keep::Start, Keep::Both, Keep::End};
        // The first manner that gives no other name's label.
        QString chosen;
        for (Keep keep : std::as_const(order)) {
            const QString text = cut(name, keep, width, advance);
            // The preferred cut stays as the fallback when all three manners give a label already
            // taken.
            if (chosen.isEmpty())
                chosen = text;
            bool taken = false;
            // Labels before i are already final, those after it still at full length. Equal names
            // are passed over, as they may share a label.
            for (qsizetype j = 0; j < names.size(); ++j)
                taken = taken || (j != i && names.at(j) != name && labels.at(j) == text);
            if (!taken) {
                chosen = text;
                break;
            }
        }
        // Stored at once, so that the names still to come are checked against the shortened label.
        labels[i] = chosen;
    }
    return labels;
}

} // namespace elementdef
