#pragma once
// The Options dialog ("Nastavení"): three check boxes, OK and Storno.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TForm5 : public QDialog
{
    Q_OBJECT
public:
    // A top-level window of its own: disabling the main window must not disable it.
    TForm5();

    QGroupBox *GroupBox1, *GroupBox2;
    QCheckBox *CheckBox1, *CheckBox2, *enterjmp;
    QPushButton *Button1, *Button2;

    // Shows the dialog modally, centred over owner the first time; true for OK.
    bool execute(QWidget *owner);

private:
    bool m_placed = false;
};
