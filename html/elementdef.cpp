#include "html/elementdef.h"

namespace elementdef {

static QChar upperAscii(QChar c)
{
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return QChar(c.unicode() - 'a' + 'A');
    return c;
}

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

} // namespace elementdef
