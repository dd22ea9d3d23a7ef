#pragma once
// The element dialog: one row per attribute of an element of the element
// database (label, field, "..." wizard button), an end tag check box, and
// "Vložit" building the element's text. The rows exist from otevriseznam to
// the closing of the dialog.
//
// The dialog has no Qt parent: the main window is disabled while it is up,
// and a disabled window would disable its child windows too.

#include "html/elementdef.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class Editor;
class ElementDatabase;
class FileDialog;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

// What the element dialog needs of the window it serves.
class ElementDialogHost
{
public:
    // The current document's editor, or nullptr when none is open.
    virtual Editor *currentEditor() const = 0;
    // The current document's file; empty for a new document or none.
    virtual QString currentPath() const = 0;
    // Shows the colour picker for the dialog's field named by fieldCode.
    virtual void openColorPickerForField(int fieldCode) = 0;

protected:
    ~ElementDialogHost() = default;
};

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    // owner is the window the dialog is centred over and that is disabled
    // while the dialog is up; the database stays for the dialog's life.
    TForm2(QWidget *owner, ElementDialogHost &host, const ElementDatabase &database);
    ~TForm2() override;

    // Fills the dialog for the element name from the database.
    void otevriseznam(const QString &name);

    // Replaces the text of the field named by a field code and focuses it;
    // false when the code names no field.
    bool setField(int fieldCode, const QString &text);

    QLabel *Label1, *Label2, *Label3, *Label4;
    QScrollArea *ScrollBox1;
    QWidget *rowsPanel; // the scroll box's content
    QPushButton *Button1, *Button2;
    QListWidget *ListBox1;
    FileDialog *OpenDialog1 = nullptr;

    QList<QLabel *> ParamLabels;
    QList<QLineEdit *> ParamEdits;
    QList<QComboBox *> ParamCombos;
    QList<QCheckBox *> ParamChecks;
    QList<QPushButton *> WizardButtons;
    QCheckBox *EndTagCheck = nullptr;
    bool HasEndTag = false;
    QWidget *FirstControl = nullptr;

    QString ElementText;
    int CaretBack = 0;
    // The attributes in list order with their field types, and what the
    // fields held when "Vložit" was pressed (kept after the rows are gone).
    QList<elementdef::FilledAttribute> FilledAttributes;
    elementdef::Fields FilledFields;

    // The attributes of the element filled in, in list order, with their field types.
    QList<elementdef::FilledAttribute> attributes() const;
    // Puts values into the fields, per kind in field order (after otevriseznam).
    void fillFields(const elementdef::Fields &fields);

    void FormShow();
    void Button1Click();
    void Button2Click();
    void FormClose();
    void wiz_barva(int fieldCode);
    void wiz_picture(int fieldCode);
    void wiz_file(int fieldCode);

    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *fieldOfCode(int fieldCode) const;
    QPushButton *addWizardButton(QWidget *field, int fieldCode, elementdef::Wizard wizard);
    void runFileWizard(int fieldCode, int filterIndex);
    // Fills the empty width and height of an img from the picture at path.
    void fillImageSize(const QString &path);

    QWidget *m_owner;
    ElementDialogHost &m_host;
    const ElementDatabase &m_database;
    // The fields and their buttons in creation order: the tab order of the rows.
    QList<QWidget *> m_tabChain;
    // The edit or combo box of each attribute, by its name in lower case.
    QHash<QString, QWidget *> m_fieldByName;
    bool m_placed = false;
};
