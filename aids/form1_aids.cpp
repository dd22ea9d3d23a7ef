// Main-window handlers of the editing aids: the colour picker, the quick
// inserts and the date and time dialog.

#include "app/tform1.h"

#include "aids/colorpicker.h"
#include "aids/colortext.h"
#include "aids/tform4.h"
#include "platform/editor.h"
#include "platform/toolwindows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

// The colour and date handlers use ColorPicker and Form4 directly, so buildColorPicker() and
// createForm4() have to run before these actions can fire.
void TForm1::setupAids()
{
    connect(Barvu1, &QAction::triggered, this, &TForm1::Barvu1Click);
    connect(Enterbr1, &QAction::triggered, this, &TForm1::Enterbr1Click);
    connect(Pevnoumezeru1, &QAction::triggered, this, &TForm1::Pevnoumezeru1Click);
    connect(Datumaas1, &QAction::triggered, this, &TForm1::Datumaas1Click);
}

void TForm1::createForm4()
{
    Form4 = new TForm4(this);
    new toolwindows::WindowKeeper(this, Form4);
}

// ---- Colour picker ---------------------------------------------------------

void TForm1::buildColorPicker()
{
    ColorPicker = new ColorWindow(this);
    new toolwindows::WindowKeeper(this, ColorPicker);
    for (int n = 1; n <= colortext::swatchCount; ++n) {
        // For n = 109 the index 108 gives red 51 * 3 = 153 with no green or blue, and the position
        // (2, 92), the top left of the second block.
        auto *swatch =
            new ColorSwatch(n, colortext::colorValue(colortext::swatchColor(n)), ColorPicker);
        swatch->setGeometry(QRect(colortext::swatchPosition(n),
                                  QSize(colortext::swatchSize, colortext::swatchSize)));
        connect(swatch, &ColorSwatch::hovered, this, &TForm1::barva_move);
        connect(swatch, &ColorSwatch::clicked, this, &TForm1::barva);
    }
    ColorPreview = new QLabel(ColorPicker);
    // As wide as the designed outer window width (278) less 15.
    ColorPreview->setGeometry(5, 185, 263, 25);
    QFont font = ColorPreview->font();
    font.setPointSize(10);
    ColorPreview->setFont(font);
    ColorPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ColorPreview->setAlignment(Qt::AlignCenter);
    ColorPreview->setAutoFillBackground(true);
    // A click in another window deactivates the picker, and color_exit() then hides it.
    connect(ColorPicker, &ColorWindow::deactivated, this, &TForm1::color_exit);
}

void TForm1::Barvu1Click()
{
    ColorPicker->showFor(this);
    // showFor() does not block, so the flag is kept for barva(), which reads it when a swatch is
    // clicked.
    ColorToEditor = true;
}

void TForm1::openColorPickerForField(int fieldCode)
{
    // Above the modal dialog whose "..." button was pressed.
    QWidget *modal = QApplication::activeModalWidget();
    // activeModalWidget() is null when no modal dialog is open; the main window then takes its
    // place.
    ColorPicker->showFor(modal ? modal : this);
    ColorToEditor = false;
    ColorTarget = fieldCode;
}

void TForm1::barva_move(ColorSwatch *Sender)
{
    const quint32 v = Sender->color();
    const colortext::Rgb rgb = colortext::fromValue(v);
    QPalette p = ColorPreview->palette();
    p.setColor(QPalette::Window, QColor(rgb.red, rgb.green, rgb.blue));
    // A sum of 255 + 153 + 0 = 408 is over 400 and gets black text; 204 + 102 + 51 = 357 gets
    // white.
    p.setColor(QPalette::WindowText, colortext::previewTextIsBlack(v) ? Qt::black : Qt::white);
    ColorPreview->setPalette(p);
    // barva() passes on this very text, so changing its form changes what is inserted.
    ColorPreview->setText(colortext::previewText(v));
}

void TForm1::barva()
{
    ColorPicker->hide();
    // Pressing a swatch emits hovered before the release emits clicked, so the bar already holds
    // the clicked colour.
    const QString text = ColorPreview->text();
    if (ColorToEditor)
        replaceSelectionInCurrent(text);
    else
        setElementDialogField(ColorTarget, text);
}

void TForm1::color_exit()
{
    ColorPicker->hide();
}

// ---- Quick inserts ---------------------------------------------------------

void TForm1::replaceSelectionInCurrent(const QString &text)
{
    Editor *editor = currentEditor();
    // Without a current editor the text is dropped.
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
    Form4->Label1->setText(Form4->sample(TForm4::defaultFormat()));
    Form4->Label1->adjustSize();
    // ShowModal() returns only once the dialog is closed. What goes in is the sample as last
    // formatted: opened at 10:05 and accepted at 10:07 with the format untouched, it inserts
    // 10:05.
    if (Form4->ShowModal() == QDialog::Accepted)
        replaceSelectionInCurrent(Form4->Label1->text());
}
