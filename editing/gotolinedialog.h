#pragma once
// "Přejít na řádek": asks for a line number as the gutter counts lines, from
// 1. Input that is no line of the document is said in the dialog, which then
// stays open for another try.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class GoToLineDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GoToLineDialog(QWidget *parent);

    // Asks for a line of a document of lineCount lines, offering current
    // (both from 1); the chosen line from 1, or 0 when the dialog was cancelled.
    qsizetype ask(qsizetype current, qsizetype lineCount);

    QLineEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *goButton() const { return m_go; }

    void accept() override;

private:
    QLabel *m_prompt;
    QLineEdit *m_field;
    QLabel *m_error;
    QPushButton *m_go;
    QPushButton *m_cancel;
    qsizetype m_lineCount = 1;
    qsizetype m_chosen = 0;
};
