#pragma once
// The open and save dialogs of a window. Each keeps its file name and filter
// choice from one use to the next. Confirming one makes the chosen file's
// folder the process's current folder.

#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

class FileDialog : public QFileDialog
{
    Q_OBJECT
public:
    enum class Kind { Open, Save };
    // filters: (description, masks separated by ";") pairs, in order.
    FileDialog(Kind kind, const QList<QPair<QString, QString>> &filters, QWidget *parent);

    // Filter entries are numbered from 1.
    void setFilterIndex(int index);
    int filterIndex() const;
    void setFileName(const QString &name);
    QString fileName() const { return m_fileName; }

    // The folder the dialog shows at its next use (while it is up, the folder
    // it shows). Between uses the dialog looks at no folder of the user's.
    void setDirectory(const QString &folder);
    QDir directory() const;

    // Shows the dialog modally; true when the user confirmed a file.
    bool execute();

    // Keep the current folder after the dialog (the chosen file's folder otherwise).
    void setKeepCurrentFolder(bool keep) { m_keepCurrentFolder = keep; }

protected:
    void accept() override;
    void done(int result) override;

private:
    // Ends every name completion of the dialog, shown or waiting for a folder.
    void endCompletions();

    Kind m_kind;
    QStringList m_filterTexts;
    QString m_fileName;
    QString m_directory;
    bool m_keepCurrentFolder = false;
};
