/*
 * Runs a dialog whose rows are built from the database for one element at a time, and turns the
 * filled fields into tag text. otevriseznam has to run before each showing: it creates the row
 * widgets and records them by kind, in tab order and by name. Button1Click reads them into
 * ElementText and CaretBack, which outlast the rows, since done deletes those through FormClose on
 * closing. Wizards know a field by a number code instead of a pointer, so a code used after
 * closing finds no field.
 */
#include "html/tform2.h"

#include "html/elementdatabase.h"
#include "html/elementdef.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/toolwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

using elementdef::FieldType;
using elementdef::Wizard;

namespace {

// A field code is the kind times 10000 plus the field's one-based place among its kind: 3 is the
// third edit box, 10002 the second combo box.
constexpr int editKind = 0;
constexpr int comboKind = 1;

// A right-aligned label keeps its right edge; when the caption is wider than
// the given width it grows to the left up to the left edge of its parent.
// A caption that is a cut of fullText shows fullText in its tooltip.
void placeRightAligned(QLabel *label, const QString &text, int left, int top, int width,
                       const QString &fullText = QString())
{
    const QFontMetrics fm(label->font());
    const int right = left + width;
    const int needed = fm.horizontalAdvance(text) + 2;
    // The cap at right keeps the label's x from going below 0. With left 10 and width 95, right is
    // 105: a caption needing 60 stays 95 wide at x 10, one needing 120 gets 105 at x 0.
    const int w = qMin(qMax(width, needed), right);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (!fullText.isEmpty() && fullText != text)
        label->setToolTip(fullText);
    label->setGeometry(right - w, top, w, fm.height());
}

// A combo box of the rows takes the wheel only while it has the focus; else
// the wheel scrolls the rows, as it does over the other fields.
class RowComboBox : public QComboBox
{
public:
    // StrongFocus leaves out focus by wheel; otherwise the wheel itself would focus the box and
    // the test in wheelEvent would pass.
    explicit RowComboBox(QWidget *parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        if (!hasFocus()) {
            // An ignored wheel event goes on to the parent, which is how it reaches the scroll
            // area.
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

} // namespace

// The dialog gets no Qt parent, so owner does not delete it. owner is used without a null check at
// showing and closing and must be alive at both.
TForm2::TForm2(QWidget *owner, ElementDialogHost &host, const ElementDatabase &database)
    : QDialog(nullptr), m_owner(owner), m_host(host), m_database(database)
{
    setWindowTitle(QStringLiteral("Vložit element (úprava parametrů)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFont(toolwindows::uiFont(8));
    setFixedSize(322, 281);

    Label1 = new QLabel(this);
    placeRightAligned(Label1, QStringLiteral("Element:"), 24, 4, 41);
    Label2 = new QLabel(this);
    QFont bold = font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setGeometry(72, 4, 246, QFontMetrics(bold).height());
    Label4 = new QLabel(this);
    placeRightAligned(Label4, QStringLiteral("Popis:"), 24, 24, 41);
    Label3 = new QLabel(this);
    Label3->setGeometry(72, 24, 246, fontMetrics().height());

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setGeometry(4, 48, 316, 193);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    // The panel keeps the size otevriseznam computes from its rows; the scroll bars follow from
    // that size.
    ScrollBox1->setWidgetResizable(false);
    rowsPanel = new QWidget;
    rowsPanel->resize(290, 10);
    ScrollBox1->setWidget(rowsPanel);

    Button1 = new QPushButton(QStringLiteral("Vložit"), this);
    Button1->setGeometry(8, 248, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Storno"), this);
    Button2->setGeometry(88, 248, 75, 25);
    // Enter on a focused button presses that button; from a field it is "Vložit".
    Button2->setAutoDefault(true);

    // Never shown: it holds the attribute names in row order, from which attributes() reads them
    // back.
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(186, 257, 88, 18);
    ListBox1->setFocusPolicy(Qt::NoFocus);
    ListBox1->hide();

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

TForm2::~TForm2() = default;

// Call it once before each showing. It makes new row widgets without deleting earlier ones; that
// is left to FormClose, which runs when the dialog closes.
void TForm2::otevriseznam(const QString &name)
{
    const ElementDatabase &db = m_database;
    FirstControl = nullptr;
    Label2->setText(name);
    ListBox1->clear();
    Label3->setText(db.readString(name, QStringLiteral("description"), QString()));

    QStringList names = db.readSection(name);
    // These two keys describe the element itself and are no attributes, so they get no row. One
    // removal each is enough, as the database lists a repeated key once.
    for (const QString &special : {QStringLiteral("description"), QStringLiteral("endtag")}) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(special, Qt::CaseInsensitive) == 0) {
                names.removeAt(i);
                break;
            }
        }
    }
    ListBox1->addItems(names);

    HasEndTag = db.readBool(name, QStringLiteral("endtag"), false);
    if (HasEndTag) {
        EndTagCheck = new QCheckBox(QStringLiteral("Vložit endtag"), rowsPanel);
        EndTagCheck->setGeometry(100, 5, 97, 17);
        EndTagCheck->setChecked(true);
        EndTagCheck->show();
    }

    // The end tag box takes the top of the panel and pushes the rows down. With it, the third row
    // (i = 2) has its label at 32 + 44 = 76 and its edit box at 30 + 44 = 74.
    const int labelTop = HasEndTag ? 32 : 6;
    const int fieldTop = HasEndTag ? 30 : 4;
    const int checkTop = HasEndTag ? 30 : 5;
    // A label may grow left to the scroll box's edge: 105 pixels less its margin.
    const QFontMetrics fm(font());
    // The 2 taken off is what placeRightAligned adds again: a caption of 103 pixels needs exactly
    // the 105 there are.
    const QStringList captions = elementdef::attributeLabels(
        names, 10 + 95 - 2, [&fm](const QString &t) { return fm.horizontalAdvance(t); });
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *label = new QLabel(rowsPanel);
        // The full text has the same "name =" form as the captions, so an uncut caption equals it
        // and gets no tooltip.
        placeRightAligned(label, captions.at(i), 10, labelTop + 22 * int(i), 95,
                          names.at(i) + QStringLiteral(" ="));
        label->show();
        ParamLabels.append(label);
    }

    ParamEdits.clear();
    ParamCombos.clear();
    ParamChecks.clear();
    WizardButtons.clear();
    m_tabChain.clear();
    m_fieldByName.clear();
    // The end tag box ends at 5 + 17 = 22, the least height even for an element without
    // attributes.
    int bottom = HasEndTag ? 22 : 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // "00" names neither a field type nor a wizard, so a value that is not found leaves a
        // label alone. attributes() uses the same default so that both see the same types.
        const QString v = db.readString(name, names.at(i), QStringLiteral("00"));
        const elementdef::Attribute a = elementdef::parse(v);
        const int row = 22 * int(i);
        QWidget *field = nullptr;
        int code = 0;
        switch (a.type) {
        case FieldType::Combo: {
            auto *combo = new RowComboBox(rowsPanel);
            combo->setEditable(true);
            // What the user types is what goes in: no completion, no insertion.
            combo->setCompleter(nullptr);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setMaxVisibleItems(8);
            combo->addItems(elementdef::splitProposals(a.payload));
            // Adding items to an empty combo box selects the first one. Undoing that keeps a
            // proposal out of the tag until the user picks it.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
            combo->setGeometry(115, fieldTop + row, 150, 21);
            ParamCombos.append(combo);
            // Taken after the append, so the size is already the one-based place: the first combo
            // box gets 10001.
            code = 10000 + int(ParamCombos.size());
            field = combo;
            break;
        }
        case FieldType::Edit: {
            auto *edit = new QLineEdit(a.payload, rowsPanel);
            edit->setGeometry(115, fieldTop + row, 150, 21);
            // Shows the start of a text longer than the box, not its end.
            edit->setCursorPosition(0);
            ParamEdits.append(edit);
            code = int(ParamEdits.size());
            field = edit;
            break;
        }
        // The code stays 0 here: parse gives a check box no wizard, and fieldOfCode finds nothing
        // for 0.
        case FieldType::Check: {
            auto *check = new QCheckBox(QStringLiteral("Vložit?"), rowsPanel);
            check->setGeometry(115, checkTop + row, 97, 17);
            check->setChecked(a.checked);
            ParamChecks.append(check);
            field = check;
            break;
        }
        case FieldType::None:
            break;
        }
        // Counted before the test for a field, because an attribute without one still takes up a
        // row with its label.
        bottom = qMax(bottom, labelTop + row + fontMetrics().height());
        if (!field)
            continue;
        field->show();
        m_tabChain.append(field);
        // Stored in lower case because fillImageSize looks up "width" and "height" however the
        // database spells them.
        m_fieldByName.insert(names.at(i).toLower(), field);
        bottom = qMax(bottom, field->geometry().bottom() + 1);
        // Only the first row counts. If its attribute has no field, FirstControl stays null and
        // FormShow sets no focus.
        if (i == 0)
            FirstControl = field;
        // The button follows its field in the chain, which gives the tab order and also makes
        // FormClose delete it.
        if (a.wizard != Wizard::None)
            m_tabChain.append(addWizardButton(field, code, a.wizard));
    }
    // geometry().bottom() is the last pixel inside, hence the 1 added above. Three edit rows
    // without an end tag end at 48 + 21 = 69, so the panel becomes 73 high unless a label reaches
    // lower.
    rowsPanel->resize(290, bottom + 4);
}

QPushButton *TForm2::addWizardButton(QWidget *field, int fieldCode, elementdef::Wizard wizard)
{
    auto *button = new QPushButton(QStringLiteral("..."), rowsPanel);
    // For a field at 115 and 150 wide the button spans 268 to 288, just inside the panel's 290
    // pixels.
    button->setGeometry(field->x() + field->width() + 3, field->y(), 20, 21);
    // Enter on the focused button then opens the wizard instead of pressing the default button.
    button->setAutoDefault(true);
    button->setProperty("fieldCode", fieldCode);
    if (wizard == Wizard::Colour)
        connect(button, &QPushButton::clicked, this, [this, fieldCode] { wiz_barva(fieldCode); });
    else if (wizard == Wizard::Picture)
        connect(button, &QPushButton::clicked, this, [this, fieldCode] { wiz_picture(fieldCode); });
    else
        connect(button, &QPushButton::clicked, this, [this, fieldCode] { wiz_file(fieldCode); });
    button->show();
    WizardButtons.append(button);
    return button;
}

void TForm2::setVisible(bool visible)
{
    // Centred at the first showing only; later ones leave the position alone.
    if (visible && !m_placed) {
        m_placed = true;
        toolwindows::centreOver(this, m_owner);
    }
    if (visible && m_owner->windowHandle()) {
        // Kept above the main window by the window system, without a Qt parent.
        if (!windowHandle())
            create();
        // Has to happen before the window is shown. At the first showing there is no window handle
        // yet, so create() makes one.
        windowHandle()->setTransientParent(m_owner->windowHandle());
    }
    QDialog::setVisible(visible);
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm2::FormShow()
{
    // Paired with FormClose, which enables the owner again.
    m_owner->setEnabled(false);
    QList<QWidget *> chain = m_tabChain;
    if (HasEndTag)
        chain.append(EndTagCheck);
    // The end tag box stands above the rows but comes after them in the tab order, right before
    // the buttons.
    chain.append(Button1);
    chain.append(Button2);
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
    // Every use starts at the top, whatever the last one scrolled to.
    ScrollBox1->verticalScrollBar()->setValue(0);
    ScrollBox1->horizontalScrollBar()->setValue(0);
    if (FirstControl) {
        // The tab reason makes a line edit select its text, so typing replaces the initial value.
        FirstControl->setFocus(Qt::TabFocusReason);
        ScrollBox1->ensureWidgetVisible(FirstControl);
    }
}

// Lists names and types in row order, so that the nth edit or combo type belongs to the nth widget
// of that kind. The types are read from the database again; the pairing rests on their being the
// ones the rows were made from.
QList<elementdef::FilledAttribute> TForm2::attributes() const
{
    const ElementDatabase &db = m_database;
    const QString name = Label2->text();
    QList<elementdef::FilledAttribute> list;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QString a = ListBox1->item(i)->text();
        list.append({a, elementdef::fieldType(db.readString(name, a, QStringLiteral("00")))});
    }
    return list;
}

// Goes by place within each kind and needs the rows otevriseznam made. Fields beyond the end of a
// list keep their content, and surplus entries are dropped.
void TForm2::fillFields(const elementdef::Fields &fields)
{
    for (qsizetype i = 0; i < ParamEdits.size() && i < fields.edits.size(); ++i) {
        ParamEdits.at(i)->setText(fields.edits.at(i));
        ParamEdits.at(i)->setCursorPosition(0);
    }
    for (qsizetype i = 0; i < ParamCombos.size() && i < fields.combos.size(); ++i)
        ParamCombos.at(i)->setEditText(fields.combos.at(i));
    for (qsizetype i = 0; i < ParamChecks.size() && i < fields.checks.size(); ++i)
        ParamChecks.at(i)->setChecked(fields.checks.at(i));
}

// Everything is copied out before accept(), which leads through done to FormClose, where the
// fields are deleted and ListBox1 is emptied.
void TForm2::Button1Click()
{
    const QString name = Label2->text();
    const QList<elementdef::FilledAttribute> list = attributes();
    elementdef::Fields fields;
    for (QLineEdit *e : ParamEdits)
        fields.edits.append(e->text());
    for (QComboBox *c : ParamCombos)
        fields.combos.append(c->currentText());
    for (QCheckBox *c : ParamChecks)
        fields.checks.append(c->isChecked());
    // HasEndTag is tested first because EndTagCheck is null without it. For element "a" with href
    // filled as "x.html" and the box ticked, the text is a href="x.html"></a>, without the opening
    // "<".
    const auto built = elementdef::build(name, list, fields, HasEndTag && EndTagCheck->isChecked());
    ElementText = built.text;
    CaretBack = built.caretBack;
    FilledAttributes = list;
    FilledFields = fields;
    accept();
}

void TForm2::Button2Click()
{
    reject();
}

// Accepting, rejecting and closing the window all end here, so the rows are removed in each case.
// By the time exec returns they are gone, and the caller has to use the stored results.
void TForm2::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TForm2::FormClose()
{
    // Comes before the focus is set below, since a widget in a disabled window cannot take it.
    m_owner->setEnabled(true);
    // Holds the fields and their wizard buttons, each once. The end tag box joins only FormShow's
    // copy of the chain and is deleted separately.
    for (QWidget *w : std::as_const(m_tabChain))
        delete w;
    qDeleteAll(ParamLabels);
    if (HasEndTag)
        delete EndTagCheck;
    EndTagCheck = nullptr;
    FirstControl = nullptr;
    HasEndTag = false;
    // The lists hold plain pointers to widgets just deleted; emptied, they make fieldOfCode return
    // null for an old code.
    ParamLabels.clear();
    ParamEdits.clear();
    ParamCombos.clear();
    ParamChecks.clear();
    WizardButtons.clear();
    m_tabChain.clear();
    m_fieldByName.clear();
    ListBox1->clear();
    rowsPanel->resize(290, 10);
    if (Editor *editor = m_host.currentEditor())
        editor->setFocus();
}

QWidget *TForm2::fieldOfCode(int fieldCode) const
{
    if (fieldCode < 0)
        return nullptr;
    // 10002 gives 10002 % 10000 - 1 = 1 and kind 1, the second combo box. A code of 0 or 10000
    // gives -1, which the range checks turn into null.
    const int index = fieldCode % 10000 - 1;
    switch (fieldCode / 10000) {
    case editKind:
        return index >= 0 && index < ParamEdits.size() ? ParamEdits.at(index) : nullptr;
    case comboKind:
        return index >= 0 && index < ParamCombos.size() ? ParamCombos.at(index) : nullptr;
    default:
        return nullptr;
    }
}

// Replaces the field's whole text and moves the focus there. False means the code fits no present
// field, as after the dialog has closed.
bool TForm2::setField(int fieldCode, const QString &text)
{
    QWidget *field = fieldOfCode(fieldCode);
    if (!field)
        return false;
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->setEditText(text);
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

void TForm2::wiz_barva(int fieldCode)
{
    // The host gets only the code; setField turns it back into the field, if that still exists.
    m_host.openColorPickerForField(fieldCode);
}

void TForm2::wiz_picture(int fieldCode)
{
    // 2 selects the picture filter and also makes runFileWizard fill in the image size for an img
    // element.
    runFileWizard(fieldCode, 2);
}

void TForm2::wiz_file(int fieldCode)
{
    runFileWizard(fieldCode, 1);
}

void TForm2::runFileWizard(int fieldCode, int filterIndex)
{
    // Made at its first use, not with the window (it is the costliest part of it).
    if (!OpenDialog1) {
        OpenDialog1 =
            new FileDialog(FileDialog::Kind::Open,
                           {{QStringLiteral("Všechny soubory"), QStringLiteral("*")},
                            {QStringLiteral("Obrázky"),
                             QStringLiteral("*.jpg;*.jpeg;*.gif;*.png;*.webp;*.svg;*.avif")}},
                           this);
        OpenDialog1->setKeepCurrentFolder(true);
    }
    // Set at each use because both wizards share the one file dialog.
    OpenDialog1->setFilterIndex(filterIndex);
    if (!OpenDialog1->execute())
        return;
    setField(fieldCode, elementdef::wizardPath(m_host.currentPath(), OpenDialog1->fileName()));
    // The dialog may have been closed while the file dialog ended.
    if (filterIndex == 2 && isVisible() &&
        Label2->text().compare(QStringLiteral("img"), Qt::CaseInsensitive) == 0)
        fillImageSize(OpenDialog1->fileName());
}

// Puts the picture's size into the width and height fields that are still empty, so values already
// there stay.
void TForm2::fillImageSize(const QString &path)
{
    QImageReader reader(path);
    QSize size = reader.size();
    // A format that cannot tell its size without decoding (or an EXIF turn).
    if (!size.isValid() || reader.transformation() & QImageIOHandler::TransformationRotate90)
        size = reader.read().size();
    // A file that cannot be read as a picture leaves both fields untouched.
    if (!size.isValid())
        return;
    const std::pair<const char *, int> values[] = {{"width", size.width()},
                                                   {"height", size.height()}};
    for (const auto &[name, value] : values) {
        // Null when the element has no such attribute; both casts then fail and the value is
        // passed over, as it is for a check box.
        QWidget *field = m_fieldByName.value(QString::fromLatin1(name));
        if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            if (edit->text().isEmpty())
                edit->setText(QString::number(value));
        } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
            if (combo->currentText().isEmpty())
                combo->setEditText(QString::number(value));
        }
    }
}
