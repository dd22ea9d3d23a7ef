#pragma once
// What an attribute definition of the element database means, and how the
// element dialog's fields become the text that is inserted.
//
// A definition is "<type><wizard><payload>": type C combo box, E edit box,
// X check box (anything else: a label without a field); wizard C colour,
// P picture, F file (anything else: none; check boxes never have one). The
// payload, present only when the value is longer than two characters, is the
// combo box's proposals, the edit box's initial text, or for a check box "1"
// in its first character to start ticked. Only a to z are upper-cased.

#include "platform/paths.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace elementdef {

enum class FieldType { None, Combo, Edit, Check };
enum class Wizard { None, Colour, Picture, File };

struct Attribute
{
    FieldType type = FieldType::None;
    Wizard wizard = Wizard::None;
    QString payload;
    bool checked = false; // check boxes only
};

Attribute parse(const QString &definition);
FieldType fieldType(const QString &definition);

// The proposals of a combo box: "|" separates only when the value before it
// is not empty, so no proposal is empty and a "|" at the start of a value
// belongs to it.
QStringList splitProposals(const QString &payload);

// One attribute of the dialog in list order, with what its field holds.
struct FilledAttribute
{
    QString name;
    FieldType type = FieldType::None;
};

struct Fields
{
    QStringList edits;  // texts of the edit boxes, in field order
    QStringList combos; // texts of the combo boxes
    QList<bool> checks; // ticks of the check boxes
};

struct ElementText
{
    QString text; // without the opening "<"
    int caretBack = 0;
};

// name, then ` A="value"` for every filled edit or combo box and ` A` for
// every ticked check box, then ">", then "</name>" when withEndTag. Fields
// are taken in order per kind; a kind that runs out of fields adds nothing.
// Values go in unchanged.
ElementText build(const QString &name, const QList<FilledAttribute> &attributes,
                  const Fields &fields, bool withEndTag);

// The text a picture or file wizard writes for file: relative to the
// document's folder when the document has a path, else the bare file name;
// "/" separates in either case.
QString wizardPath(const QString &documentPath, const QString &file,
                   paths::Rules rules = paths::platformRules());

// The dialog's labels for the attribute names, each "name =" and at most
// width wide as advance measures it. A name too long is cut with "…" where
// it tells it apart from the element's other names: names sharing their
// start keep their end, names sharing their end keep their start.
QStringList attributeLabels(const QStringList &names, int width,
                            const std::function<int(const QString &)> &advance);

} // namespace elementdef
