#pragma once
// The list of unsaved documents that a program which ended without closing
// left behind, offered at start: the user ticks documents and restores or
// discards them; those left undecided wait for the next start.

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTreeWidget;

class RecoveryDialog : public QDialog
{
    Q_OBJECT
public:
    struct Row
    {
        QString name;    // the file name, or "Nový"
        QString folder;  // empty for a new document
        QString changed; // when the document was last changed
        QString note;    // what became of its file since, or empty
    };
    // Every row starts ticked.
    explicit RecoveryDialog(const QList<Row> &rows, QWidget *parent = nullptr);

    // The indexes (into the rows given) of the rows still listed and ticked.
    QList<int> tickedRows() const;
    // Takes handled rows off the list; the dialog closes when none is left.
    void removeRows(const QList<int> &rows);

    QTreeWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *laterButton() const { return m_later; }

Q_SIGNALS:
    void restoreRequested(const QList<int> &rows);
    void discardRequested(const QList<int> &rows);

private:
    void updateButtons();

    QTreeWidget *m_list;
    QPushButton *m_restore;
    QPushButton *m_discard;
    QPushButton *m_later;
};
