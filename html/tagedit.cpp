/*
 * Moves attribute values between a scanned start tag and the element dialog's fields, and writes
 * tags as text. The field values travel in separate lists for edits, combos and checks, without
 * names, so fieldsFromTag and dialogValues must walk the same attribute list in the same order to
 * pair them up. rebuildStartTag copies the tag piece by piece from tag.text by the scanned offsets
 * and replaces or drops just the pieces whose fields differ.
 */
#include "html/tagedit.h"

namespace tagedit {

using tagscan::Quote;
using tagscan::StartTag;
using tagscan::TagAttribute;

namespace {

// The value say "hi" gets single quotes; it's and plain values get double ones.
QChar quoteFor(const QString &value)
{
    return value.contains(u'"') && !value.contains(u'\'') ? u'\'' : u'"';
}

QString attributeText(const QString &name, const QString &value)
{
    const QChar q = quoteFor(value);
    return name + u'=' + q + value + q;
}

// HTML attribute names ignore case, so HREF in a tag belongs to the field href.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The dialog's attributes with fields, each with what its field holds.
struct DialogValue
{
    QString name;
    elementdef::FieldType type;
    QString value;
    bool checked = false;
};

// Each type has its own counter: an edit, a check and another edit read edits 0, checks 0 and
// edits 1. QList::value past the end gives an empty text or the false passed here. Attributes
// without a field are skipped, so an index into the result is not an index into attributes.
QList<DialogValue> dialogValues(const QList<elementdef::FilledAttribute> &attributes,
                                const elementdef::Fields &fields)
{
    using elementdef::FieldType;
    QList<DialogValue> values;
    qsizetype edit = 0, combo = 0, check = 0;
    for (const elementdef::FilledAttribute &a : attributes) {
        switch (a.type) {
        case FieldType::Edit:
            values.append({a.name, a.type, fields.edits.value(edit++), false});
            break;
        case FieldType::Combo:
            values.append({a.name, a.type, fields.combos.value(combo++), false});
            break;
        case FieldType::Check:
            values.append({a.name, a.type, QString(), fields.checks.value(check++, false)});
            break;
        case FieldType::None:
            break;
        }
    }
    return values;
}

} // namespace

QString buildStartTag(const QString &name, const QList<TagAttribute> &attributes, bool selfClosed)
{
    QString out = u'<' + name;
    for (const TagAttribute &a : attributes) {
        out += u' ';
        if (!a.hasValue) {
            out += a.name;
            continue;
        }
        const QChar own = a.quote == Quote::Double   ? QChar(u'"')
                          : a.quote == Quote::Single ? QChar(u'\'')
                                                     : QChar();
        // The null QChar of an unquoted attribute, or a value containing its own quote character,
        // leads to attributeText, which picks the quotes.
        if (!own.isNull() && !a.value.contains(own))
            out += a.name + u'=' + own + a.value + own;
        else
            out += attributeText(a.name, a.value);
    }
    out += selfClosed ? QStringLiteral(" />") : QStringLiteral(">");
    return out;
}

elementdef::Fields fieldsFromTag(const StartTag &tag,
                                 const QList<elementdef::FilledAttribute> &attributes)
{
    using elementdef::FieldType;
    elementdef::Fields fields;
    for (const elementdef::FilledAttribute &a : attributes) {
        // A missing attribute still appends an empty entry below; leaving it out would shift the
        // later fields of that type by one.
        const auto it =
            std::find_if(tag.attributes.begin(), tag.attributes.end(),
                         [&a](const TagAttribute &t) { return sameName(t.name, a.name); });
        const bool present = it != tag.attributes.end();
        switch (a.type) {
        case FieldType::Edit:
            fields.edits.append(present ? it->value : QString());
            break;
        case FieldType::Combo:
            fields.combos.append(present ? it->value : QString());
            break;
        case FieldType::Check:
            fields.checks.append(present);
            break;
        case FieldType::None:
            break;
        }
    }
    return fields;
}

QString rebuildStartTag(const StartTag &tag, const QList<elementdef::FilledAttribute> &attributes,
                        const elementdef::Fields &fields)
{
    using elementdef::FieldType;
    const QList<DialogValue> values = dialogValues(attributes, fields);
    // Parallel to values: true once the tag's own attribute has been dealt with, even if it was
    // dropped, so the last loop does not add it again.
    QList<bool> placed(values.size(), false);
    const qsizetype nameEnd = 1 + tag.name.size();
    QString out = tag.text.left(nameEnd);
    qsizetype written = nameEnd;
    for (const TagAttribute &a : tag.attributes) {
        // The spacing in front belongs to the attribute and goes with it: clearing href in <a
        // href="x" id="y"> skips " href="x"" and leaves <a id="y">.
        const QStringView before = QStringView(tag.text).mid(written, a.offset - written);
        const QStringView asWritten = QStringView(tag.text).mid(a.offset, a.length);
        written = a.offset + a.length;
        // The first attribute of a name is the field's; later ones stay as written.
        const auto it = std::find_if(values.begin(), values.end(), [&a](const DialogValue &v) {
            return sameName(v.name, a.name);
        });
        const qsizetype field = it - values.begin();
        if (it == values.end() || placed[field]) {
            out += before + asWritten;
            continue;
        }
        placed[field] = true;
        const DialogValue &v = values[field];
        if (v.type == FieldType::Check) {
            if (v.checked)
                out += before + asWritten;
        } else if (v.value == a.value) {
            // Equality is tested before emptiness, so an untouched alt="" stays instead of being
            // removed as an emptied box.
            out += before + asWritten;
        } else if (!v.value.isEmpty()) {
            out += before + attributeText(a.name, v.value);
        }
    }
    // Holds what follows the last attribute, so <br /> with a new class becomes <br class="x" />.
    const QStringView end = QStringView(tag.text).mid(written);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const DialogValue &v = values[i];
        if (placed[i])
            continue;
        if (v.type == FieldType::Check && v.checked)
            out += u' ' + v.name;
        else if (v.type != FieldType::Check && !v.value.isEmpty())
            out += u' ' + attributeText(v.name, v.value);
    }
    out += end;
    return out;
}

} // namespace tagedit
