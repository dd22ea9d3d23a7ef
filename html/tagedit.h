#pragma once
// The tag under the caret and the element dialog: the dialog's fields filled
// from a start tag (read by tagscan), and the tag written back after the
// dialog changed it.

#include "html/elementdef.h"
#include "textengine/tagscan.h"

#include <QList>
#include <QString>

namespace tagedit {

// "<name", then each attribute after a space: a name alone without a value,
// else name="value" as the element dialog writes it, in the attribute's own
// quotes when it has some, in single quotes when only those keep the value
// whole; then ">", or " />" when selfClosed.
QString buildStartTag(const QString &name, const QList<tagscan::TagAttribute> &attributes,
                      bool selfClosed);

// The element dialog's fields as the tag fills them: a box holds the value
// of the tag's attribute of that name (empty when the tag lacks it), a check
// box is ticked when the tag has the attribute at all.
elementdef::Fields fieldsFromTag(const tagscan::StartTag &tag,
                                 const QList<elementdef::FilledAttribute> &attributes);

// The tag again after the dialog: an attribute whose field is unchanged
// stays exactly as written, a changed one gets name="value", an emptied box or
// a cleared check box removes it; attributes the dialog has no field for stay
// as written, in their places; newly filled fields follow in the dialog's
// order, written as the dialog writes them. The element name, the spacing and
// the tag's end stay as they were.
QString rebuildStartTag(const tagscan::StartTag &tag,
                        const QList<elementdef::FilledAttribute> &attributes,
                        const elementdef::Fields &fields);

} // namespace tagedit
