/*
 * Builds a modal dialog of fixed size once, laid out in pixels, and lets it be shown again and
 * again. The constructor makes the controls and their connections; execute() fills them from the
 * options passed in, runs the dialog and reads them back into a new value after OK. A cancelled
 * run leaves nothing to undo, because the next execute() fills the controls afresh.
 */
#include "editing/editorsettingsdialog.h"

#include "platform/toolwindows.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

EditorSettingsDialog::EditorSettingsDialog()
{
    setWindowTitle(QStringLiteral("Nastavení editoru"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(toolwindows::uiFont(8));

    // In tab order.
    typingBox = new QGroupBox(QStringLiteral("Při psaní"), this);
    multiUndoBox =
        new QCheckBox(QStringLiteral("&Vracet úpravy po krocích (Zpět a Znovu)"), typingBox);
    tabIndentBox =
        new QCheckBox(QStringLiteral("&Tabulátor vkládá odsazení a odsazuje řádky"), typingBox);
    closeTagsBox =
        new QCheckBox(QStringLiteral("&Doplňovat koncové značky a párové závorky"), typingBox);
    indentBox = new QGroupBox(QStringLiteral("Odsazení"), this);
    widthLabel = new QLabel(QStringLiteral("Počet &mezer:"), indentBox);
    widthBox = new QSpinBox(indentBox);
    // QSpinBox pulls a value outside its range to the nearest bound, so a width out of range
    // passed to execute() comes back as that bound after OK.
    widthBox->setRange(editoroptions::minIndentWidth, editoroptions::maxIndentWidth);
    widthLabel->setBuddy(widthBox);
    indentTabsBox = new QCheckBox(QStringLiteral("&Odsazovat tabulátory"), indentBox);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    cancelButton = new QPushButton(QStringLiteral("Storno"), this);

    typingBox->setGeometry(8, 8, 281, 97);
    toolwindows::placeControl(multiUndoBox, 16, 22, 257, 17);
    toolwindows::placeControl(tabIndentBox, 16, 46, 257, 17);
    toolwindows::placeControl(closeTagsBox, 16, 70, 257, 17);
    indentBox->setGeometry(8, 112, 281, 73);
    toolwindows::placeControl(widthLabel, 16, 26, 89, 17);
    // Starts from the label's real edge. QRect::right() is x + width - 1, so a label at 16 that is
    // 89 wide gives 104 + 8 = 112.
    toolwindows::placeControl(widthBox, widthLabel->geometry().right() + 8, 22, 49, 21);
    toolwindows::placeControl(indentTabsBox, 16, 48, 249, 17);
    okButton->setGeometry(169, 192, 54, 25);
    cancelButton->setGeometry(230, 192, 57, 25);
    // A caption wider than its box would be cut off: the dialog grows instead.
    const int right = toolwindows::widenForCaptions(
        295, {multiUndoBox, tabIndentBox, closeTagsBox, widthBox, indentTabsBox},
        {typingBox, indentBox}, {okButton, cancelButton});
    // The buttons end at 192 + 25 = 217, which leaves 8 pixels below them.
    setFixedSize(right, 225);

    setTabOrder(multiUndoBox, tabIndentBox);
    setTabOrder(tabIndentBox, closeTagsBox);
    setTabOrder(closeTagsBox, widthBox);
    setTabOrder(widthBox, indentTabsBox);
    setTabOrder(indentTabsBox, okButton);
    setTabOrder(okButton, cancelButton);

    // Spaces are counted only where a level is made of spaces.
    connect(indentTabsBox, &QCheckBox::toggled, this, [this](bool tabs) {
        widthLabel->setEnabled(!tabs);
        widthBox->setEnabled(!tabs);
    });
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    cancelButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<editoroptions::EditorOptions>
EditorSettingsDialog::execute(QWidget *owner, const editoroptions::EditorOptions &options)
{
    multiUndoBox->setChecked(options.multiUndo);
    tabIndentBox->setChecked(options.tabIndent);
    closeTagsBox->setChecked(options.closeTags);
    widthBox->setValue(options.indentWidth);
    indentTabsBox->setChecked(options.indentTabs);
    // setChecked() emits toggled only when the state changes, so the enabled state is set here
    // too, whatever the box held from the run before.
    widthLabel->setEnabled(!options.indentTabs);
    widthBox->setEnabled(!options.indentTabs);
    // m_placed stays false while no owner is given, so the first call with one still centres the
    // dialog; later calls leave its position alone.
    if (!m_placed && owner) {
        toolwindows::centreOver(this, owner);
        m_placed = true;
    }
    multiUndoBox->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Starts from the defaults, not from options: a field added to EditorOptions needs a line here
    // and one in the filling above, or the value passed in is lost after OK.
    editoroptions::EditorOptions chosen;
    chosen.multiUndo = multiUndoBox->isChecked();
    chosen.tabIndent = tabIndentBox->isChecked();
    chosen.closeTags = closeTagsBox->isChecked();
    chosen.indentWidth = widthBox->value();
    chosen.indentTabs = indentTabsBox->isChecked();
    return chosen;
}
