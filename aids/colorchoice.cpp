/*
 * Fills the picker window with its swatches and preview bar and sends a picked colour out as a
 * signal. The show methods record where the colour is to go, and barva() reads that when a swatch
 * is clicked. The colour itself travels as the preview bar's text: hovering over a swatch writes
 * it there and a click sends that text on, so a hover has to come before the click.
 */
#include "aids/colorchoice.h"

#include "aids/colorpicker.h"
#include "aids/colortext.h"
#include "platform/toolwindows.h"

#include <QLabel>

ColorChoice::ColorChoice(QWidget *owner)
    : QObject(owner), ColorPicker(new ColorWindow(owner)), ColorPreview(new QLabel(ColorPicker))
{
    new toolwindows::WindowKeeper(owner, ColorPicker);
    // Swatches count from 1, as swatchColor() and swatchPosition() expect.
    for (int n = 1; n <= colortext::swatchCount; ++n) {
        auto *swatch =
            new ColorSwatch(n, colortext::colorValue(colortext::swatchColor(n)), ColorPicker);
        swatch->setGeometry(QRect(colortext::swatchPosition(n),
                                  QSize(colortext::swatchSize, colortext::swatchSize)));
        connect(swatch, &ColorSwatch::hovered, this, &ColorChoice::barva_move);
        connect(swatch, &ColorSwatch::clicked, this, &ColorChoice::barva);
    }
    // As wide as the designed outer window width (278) less 15.
    ColorPreview->setGeometry(5, 185, 263, 25);
    QFont font = ColorPreview->font();
    font.setPointSize(10);
    ColorPreview->setFont(font);
    ColorPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ColorPreview->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour that barva_move() sets.
    ColorPreview->setAutoFillBackground(true);
    connect(ColorPicker, &ColorWindow::deactivated, this, &ColorChoice::color_exit);
}

void ColorChoice::showForDocument(QWidget *over)
{
    ColorPicker->showFor(over);
    ColorToEditor = true;
}

void ColorChoice::showForField(QWidget *over, int fieldCode)
{
    ColorPicker->showFor(over);
    ColorToEditor = false;
    ColorTarget = fieldCode;
}

void ColorChoice::barva_move(ColorSwatch *Sender)
{
    const quint32 v = Sender->color();
    const colortext::Rgb rgb = colortext::fromValue(v);
    QPalette p = ColorPreview->palette();
    p.setColor(QPalette::Window, QColor(rgb.red, rgb.green, rgb.blue));
    p.setColor(QPalette::WindowText, colortext::previewTextIsBlack(v) ? Qt::black : Qt::white);
    ColorPreview->setPalette(p);
    ColorPreview->setText(colortext::previewText(v));
}

void ColorChoice::barva()
{
    ColorPicker->hide();
    const QString text = ColorPreview->text();
    if (ColorToEditor)
        Q_EMIT pickedForDocument(text);
    else
        Q_EMIT pickedForField(ColorTarget, text);
}

void ColorChoice::color_exit()
{
    // After a pick the window may already be hidden, and hide() then changes nothing.
    ColorPicker->hide();
}
