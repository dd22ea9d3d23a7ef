/*
 * Builds a modal form with two independent halves, one to reread the file and one to set what the
 * next save writes, and reports which half the user confirmed. The constructor copies the
 * document's state and fills the widgets from it; encodingChosen then keeps the mark's check box
 * and the declaration warning in step with the save encoding. Combo items carry enum values as
 * integers in their item data, and the getters turn these back into encodings and break styles. A
 * caller runs the dialog, looks at choice, and then reads the getters that belong to that choice.
 */
#include "platform/formatdialog.h"

#include "platform/messagetexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using textfile::Encoding;
using textfile::LineBreak;

namespace {

// The encodings a file can be read in by choice: UTF-16 is known by its mark.
const Encoding kReadable[] = {Encoding::Utf8, Encoding::Windows1250, Encoding::Iso88592,
                              Encoding::Windows1252};
const Encoding kWritable[] = {Encoding::Utf8,        Encoding::Utf16Le,  Encoding::Utf16Be,
                              Encoding::Windows1250, Encoding::Iso88592, Encoding::Windows1252};

// The break styles' items; the first stands for "each line its own".
constexpr int kOwnBreaks = -1;

// Adds the encodings from begin up to but excluding end and selects current. If current is not in
// the range, the box stays on its first item: a UTF-16 document finds no match in kReadable, so
// its reopen box starts at UTF-8.
void addEncodings(QComboBox *box, const Encoding *begin, const Encoding *end, Encoding current)
{
    for (const Encoding *e = begin; e != end; ++e) {
        box->addItem(textfile::encodingName(*e), int(*e));
        if (*e == current)
            box->setCurrentIndex(box->count() - 1);
    }
}

Encoding encodingOf(const QComboBox *box)
{
    return Encoding(box->currentData().toInt());
}

bool isUtf16(Encoding e)
{
    return e == Encoding::Utf16Le || e == Encoding::Utf16Be;
}

} // namespace

FormatDialog::FormatDialog(const Document &document, QWidget *parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Kódování a konce řádků"));
    const textfile::Format &format = document.format;

    auto *now = new QLabel(
        QStringLiteral("Dokument nyní: %1")
            .arg(textfile::formatCaption(format, document.byteOrderMark,
                                         document.ownBreaksPossible && format.ownBreaks)),
        this);
    now->setTextFormat(Qt::PlainText);

    auto *reopenBox = new QGroupBox(QStringLiteral("Otevřít soubor znovu"), this);
    m_reopenEncoding = new QComboBox(reopenBox);
    m_reopenEncoding->setObjectName(QStringLiteral("reopenEncoding"));
    addEncodings(m_reopenEncoding, std::begin(kReadable), std::end(kReadable), format.encoding);
    m_reopen = new QPushButton(QStringLiteral("&Otevřít znovu"), reopenBox);
    m_reopen->setObjectName(QStringLiteral("reopen"));
    // Without this the button would become the default one while it has the focus, and Enter would
    // reread the file instead of pressing OK.
    m_reopen->setAutoDefault(false);
    auto *reopenNote = new QLabel(
        document.canReopen ? QStringLiteral("Text se načte ze souboru znovu ve zvoleném kódování.")
                           : QStringLiteral("Dokument nemá soubor, který by šel znovu načíst."),
        reopenBox);
    reopenNote->setWordWrap(true);
    m_reopenEncoding->setEnabled(document.canReopen);
    m_reopen->setEnabled(document.canReopen);
    auto *reopenRow = new QHBoxLayout;
    reopenRow->addWidget(new QLabel(QStringLiteral("Kódování:"), reopenBox));
    reopenRow->addWidget(m_reopenEncoding, 1);
    reopenRow->addWidget(m_reopen);
    auto *reopenColumn = new QVBoxLayout(reopenBox);
    reopenColumn->addLayout(reopenRow);
    reopenColumn->addWidget(reopenNote);
    // The choice is stored before accept closes the dialog, so it is ready when exec returns.
    // Cancelling stores nothing and leaves it at None.
    connect(m_reopen, &QPushButton::clicked, this, [this] {
        m_choice = Choice::Reopen;
        accept();
    });

    auto *saveBox = new QGroupBox(QStringLiteral("Při příštím uložení zapsat"), this);
    m_saveEncoding = new QComboBox(saveBox);
    m_saveEncoding->setObjectName(QStringLiteral("saveEncoding"));
    addEncodings(m_saveEncoding, std::begin(kWritable), std::end(kWritable), format.encoding);
    m_byteOrderMark = new QCheckBox(QStringLiteral("&Značka pořadí bajtů (BOM)"), saveBox);
    m_byteOrderMark->setObjectName(QStringLiteral("byteOrderMark"));
    m_byteOrderMark->setChecked(document.byteOrderMark || isUtf16(format.encoding));
    m_breaks = new QComboBox(saveBox);
    m_breaks->setObjectName(QStringLiteral("breaks"));
    if (document.ownBreaksPossible)
        m_breaks->addItem(QStringLiteral("každý řádek svůj vlastní"), kOwnBreaks);
    m_breaks->addItem(QStringLiteral("CR LF (Windows)"), int(LineBreak::CrLf));
    m_breaks->addItem(QStringLiteral("LF (Linux, macOS)"), int(LineBreak::Lf));
    m_breaks->addItem(QStringLiteral("CR (starý Mac OS)"), int(LineBreak::Cr));
    // Tests the same condition that added the kOwnBreaks item. With ownBreaks set but
    // ownBreaksPossible false, that item is absent, findData would return -1 and the box would
    // show no style; lineBreak is shown instead.
    const int shown =
        document.ownBreaksPossible && format.ownBreaks ? kOwnBreaks : int(format.lineBreak);
    m_breaks->setCurrentIndex(m_breaks->findData(shown));
    m_declaration = new QLabel(saveBox);
    m_declaration->setObjectName(QStringLiteral("declaration"));
    // The label quotes a name taken from the page itself, which must not be interpreted as rich
    // text.
    m_declaration->setTextFormat(Qt::PlainText);
    m_declaration->setWordWrap(true);
    auto *saveForm = new QFormLayout(saveBox);
    saveForm->addRow(QStringLiteral("&Kódování:"), m_saveEncoding);
    saveForm->addRow(QString(), m_byteOrderMark);
    saveForm->addRow(QStringLiteral("Konce řá&dků:"), m_breaks);
    saveForm->addRow(m_declaration);
    // A read-only document loses the save half and, below, the OK button, but it can still be
    // reopened, since that depends on canReopen alone.
    if (!document.canChange) {
        saveBox->setEnabled(false);
        saveBox->setToolTip(QStringLiteral("Dokument je jen pro čtení."));
    }
    // Connected after the box is filled and the widgets the slot uses exist: adding the first item
    // already changes the index and would call the slot while m_declaration is still null.
    connect(m_saveEncoding, &QComboBox::currentIndexChanged, this, &FormatDialog::encodingChosen);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setEnabled(document.canChange);
    buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_choice = Choice::Save;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->addWidget(now);
    column->addWidget(reopenBox);
    column->addWidget(saveBox);
    column->addStretch(1);
    column->addWidget(buttons);
    // Selecting the initial encoding came before the connection, so the first state of the mark
    // and the warning is set by hand.
    encodingChosen();
    setMinimumWidth(420);
}

void FormatDialog::encodingChosen()
{
    const Encoding e = encodingOf(m_saveEncoding);
    // Only UTF-8 has a choice: UTF-16 always starts with the mark, the 8-bit
    // encodings cannot hold it.
    m_byteOrderMark->setEnabled(e == Encoding::Utf8);
    // Returning to UTF-8 restores the document's own mark, not the user's last tick. If the
    // document has a mark and the user clears it, picks Windows-1250 and goes back to UTF-8, the
    // box is ticked again.
    if (isUtf16(e))
        m_byteOrderMark->setChecked(true);
    else if (e != Encoding::Utf8)
        m_byteOrderMark->setChecked(false);
    else
        m_byteOrderMark->setChecked(m_document.byteOrderMark);
    // compare gives 0 for equal names, so the warning appears when the page declares an encoding
    // that differs from the chosen one by more than letter case.
    const bool other = !m_document.declared.isEmpty() &&
                       m_document.declared.compare(textfile::encodingName(e), Qt::CaseInsensitive);
    m_declaration->setText(other ? texts::declarationKept(m_document.declared) : QString());
    m_declaration->setVisible(other);
}

Encoding FormatDialog::reopenEncoding() const
{
    return encodingOf(m_reopenEncoding);
}

// Starts from the document's format so that whatever the form does not set is carried over. With
// kOwnBreaks chosen, lineBreak keeps the document's value, because -1 stands for no break style
// and must not be cast to one.
textfile::Format FormatDialog::saveFormat() const
{
    textfile::Format f = m_document.format;
    f.encoding = encodingOf(m_saveEncoding);
    const int breaks = m_breaks->currentData().toInt();
    f.ownBreaks = breaks == kOwnBreaks;
    if (breaks != kOwnBreaks)
        f.lineBreak = LineBreak(breaks);
    return f;
}

// Reports the mark as a choice, which exists for UTF-8 alone. For UTF-16 the box is ticked yet the
// result is false, so a caller must not read false as a file without a mark.
bool FormatDialog::byteOrderMark() const
{
    return m_byteOrderMark->isChecked() && encodingOf(m_saveEncoding) == Encoding::Utf8;
}
