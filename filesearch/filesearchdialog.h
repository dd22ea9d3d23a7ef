#pragma once
// The window that asks what to look for and where: the search text, the
// folder, the file mask (the file panel's filters offered), the find bar's
// options and whether sub-folders count. Enter searches; a search text that
// is no valid regular expression, or a folder that does not exist, is said in
// the window, which then stays open.

#include "filesearch/filesearch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class FileSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FileSearchDialog(QWidget *parent = nullptr);

    // Fills the fields from query, with the focus in the search text, all of
    // it selected.
    void setQuery(const filesearch::Query &query);
    filesearch::Query query() const;

    QLineEdit *patternField() const { return m_pattern; }
    QLineEdit *folderField() const { return m_folder; }
    QComboBox *maskBox() const { return m_mask; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }
    QCheckBox *wholeWordsBox() const { return m_wholeWords; }
    QCheckBox *regularExpressionBox() const { return m_regularExpression; }
    QCheckBox *subfoldersBox() const { return m_subfolders; }
    QPushButton *searchButton() const { return m_search; }
    QLabel *messageLabel() const { return m_message; }

    void accept() override;

private:
    void chooseFolder();
    void update();

    QLineEdit *m_pattern;
    QLineEdit *m_folder;
    QPushButton *m_browse;
    QComboBox *m_mask;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeWords;
    QCheckBox *m_regularExpression;
    QCheckBox *m_subfolders;
    QLabel *m_message;
    QPushButton *m_search;
};
