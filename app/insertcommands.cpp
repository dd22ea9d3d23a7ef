// The commands of the "Vložit" menu that insert a colour, a quick insert or
// the date and time, and the date and time dialog.

#include "app/tform1.h"

#include "aids/colorchoice.h"
#include "aids/tform4.h"
#include "platform/editor.h"
#include "platform/toolwindows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

void TForm1::setupAids()
{
    connect(m_menu.Barvu1, &QAction::triggered, this, &TForm1::Barvu1Click);
    connect(m_menu.Enterbr1, &QAction::triggered, this, &TForm1::Enterbr1Click);
    connect(m_menu.Pevnoumezeru1, &QAction::triggered, this, &TForm1::Pevnoumezeru1Click);
    connect(m_menu.Datumaas1, &QAction::triggered, this, &TForm1::Datumaas1Click);
}

ColorChoice *TForm1::colorChoice()
{
    if (!m_colorChoice)
        buildColorPicker();
    return m_colorChoice;
}

void TForm1::buildColorPicker()
{
    m_colorChoice = new ColorChoice(this);
    connect(m_colorChoice, &ColorChoice::pickedForDocument, this,
            &TForm1::replaceSelectionInCurrent);
    connect(m_colorChoice, &ColorChoice::pickedForField, this,
            [this](int fieldCode, const QString &text) { setElementDialogField(fieldCode, text); });
}

void TForm1::createForm4()
{
    m_form4 = new TForm4(this);
    new toolwindows::WindowKeeper(this, m_form4);
}

// ---- Colour picker ---------------------------------------------------------

void TForm1::Barvu1Click()
{
    colorChoice()->showForDocument(this);
}

void TForm1::openColorPickerForField(int fieldCode)
{
    // Above the modal dialog whose "..." button was pressed.
    QWidget *modal = QApplication::activeModalWidget();
    colorChoice()->showForField(modal ? modal : this, fieldCode);
}

// ---- Quick inserts ---------------------------------------------------------

void TForm1::replaceSelectionInCurrent(const QString &text)
{
    Editor *editor = currentEditor();
    if (!editor)
        return;
    editor->setFocus();
    editor->replaceSelection(text);
}

void TForm1::Enterbr1Click()
{
    replaceSelectionInCurrent(QStringLiteral("<br>"));
}

void TForm1::Pevnoumezeru1Click()
{
    replaceSelectionInCurrent(QStringLiteral("&nbsp;"));
}

void TForm1::Datumaas1Click()
{
    // Every use starts with a sample in the default format, whatever format
    // the combo box kept from the last use.
    TForm4 *form = Form4();
    form->Label1->setText(form->sample(TForm4::defaultFormat()));
    form->Label1->adjustSize();
    if (form->ShowModal() == QDialog::Accepted)
        replaceSelectionInCurrent(form->Label1->text());
}
