/*
 * Builds a modal dialog of fixed size, with check boxes in two groups, and runs it through
 * execute(). It neither loads nor stores an option: the boxes are public, so a caller can set them
 * before execute() and read them when it returns true. The ticks live in the widgets, so they last
 * from one run to the next, after Storno too.
 */
#include "settings/tform5.h"

#include "platform/toolwindows.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

TForm5::TForm5()
{
    setWindowTitle(QStringLiteral("Nastavení"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(toolwindows::uiFont(8));

    // In tab order.
    GroupBox1 = new QGroupBox(QStringLiteral("Po spuštění ... "), this);
    CheckBox1 = new QCheckBox(QStringLiteral("&Uložit stav levého panelu"), GroupBox1);
    CheckBox2 =
        new QCheckBox(QStringLiteral("&Otevřít soubory otevřené při posledním zavření"), GroupBox1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Storno"), this);
    GroupBox2 = new QGroupBox(QStringLiteral("Při psaní"), this);
    enterjmp =
        new QCheckBox(QStringLiteral("&Inteligentní Enter a Backspace (idea by Brosk)"), GroupBox2);

    GroupBox1->setGeometry(8, 64, 281, 73);
    toolwindows::placeControl(CheckBox1, 16, 24, 153, 17);
    toolwindows::placeControl(CheckBox2, 16, 48, 249, 17);
    Button1->setGeometry(169, 144, 54, 25);
    Button2->setGeometry(230, 144, 57, 25);
    GroupBox2->setGeometry(8, 8, 281, 49);
    toolwindows::placeControl(enterjmp, 16, 22, 257, 17);
    // A caption wider than its box would be cut off: the dialog grows instead.
    const int right = toolwindows::widenForCaptions(295, {CheckBox1, CheckBox2, enterjmp},
                                                    {GroupBox1, GroupBox2}, {Button1, Button2});
    // The height leaves 8 pixels under the buttons, which end at 144 + 25 = 169.
    setFixedSize(right, 177);

    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, enterjmp);

    // Enter means OK even with the focus on Storno, which is not auto-default and so does not
    // become the default button.
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TForm5::execute(QWidget *owner)
{
    // A run without an owner leaves m_placed false, so the first run with one still centres the
    // dialog.
    if (!m_placed && owner) {
        toolwindows::centreOver(this, owner);
        m_placed = true;
    }
    CheckBox1->setFocus();
    return exec() == QDialog::Accepted;
}
