#pragma once
// The date and time dialog "Vložit datum a čas": a format, a sample of the
// current moment in that format, "Vložit" and "Storno".

#include <QDateTime>
#include <QDialog>
#include <QLocale>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class TForm4 : public QDialog
{
    Q_OBJECT
public:
    // owner: the window to centre over the first time; the dialog has no parent.
    explicit TForm4(QWidget *owner);

    // The format the dialog starts with, also the one every use's first sample has.
    static QString defaultFormat() { return QStringLiteral("hh:nn - d. m. yy"); }

    // The sample of the current moment (clock(), QDateTime::currentDateTime
    // unless a test sets it) in format, in textLocale.
    QString sample(const QString &format) const;
    std::function<QDateTime()> clock;
    // The names of days and months and the separators of the inserted text:
    // the user's own locale, whatever the language of the interface.
    QLocale textLocale = QLocale::system();

    // Shows the dialog modally, centred over its owner the first time.
    int ShowModal();

    void ComboBox1Change();

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QComboBox *ComboBox1;
    QPushButton *Button1, *Button2;

private:
    QWidget *m_owner;
    bool m_placed = false;
};
