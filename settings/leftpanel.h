#pragma once
// The browsing controls of the left file panel. They are bound in a chain:
// the drive box drives the folder list, the folder list the file list, the
// filter box the file list's mask.

#include <QComboBox>
#include <QHash>
#include <QListView>
#include <QListWidget>
#include <QThreadPool>

class QStringListModel;

#include <functional>

class FileListBox;

// The files of one folder that match a mask, sorted by name without regard to
// case. Every re-read makes the folder the process's current folder.
//
// The folder is listed on a thread of its own and the list filled when the
// listing is done, so that a folder of many files does not hold the window;
// while the list is hidden the listing waits until it is shown.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    // The names listed, in their order.
    QStringList names() const;
    int count() const;

    const QString &directory() const { return m_directory; }
    void setDirectory(const QString &folder);
    const QString &mask() const { return m_mask; }
    // Re-reads the list only when the mask changes.
    void setMask(const QString &mask);
    // Re-reads the folder; the selected file stays selected while it is listed.
    void reread();
    // Full path of the selected file; empty when none is selected.
    QString fileName() const;
    // True from a re-read until the list shows its result.
    bool isRereading() const { return m_pending; }

Q_SIGNALS:
    // A double click anywhere in the list, on a file or not.
    void dblClick();
    // The list shows the files of the last re-read.
    void listed();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startListing();
    void takeListing(quint64 generation, const QStringList &names);
    QString selectedName() const;

    QString m_directory;
    QString m_mask = QStringLiteral("*.htm*");
    QStringListModel *m_names;
    QString m_selected;
    bool m_pending = false;
    bool m_waitingForShow = false;
    quint64 m_generation = 0;
    QThreadPool m_lister;
};

// The current folder, the folders above it and the folders in it. Opening one
// (double click or Enter) makes it the current folder; the file list follows.
class DirectoryListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget *parent = nullptr);

    void setFileList(FileListBox *list) { m_fileList = list; }
    const QString &directory() const { return m_directory; }
    // A folder that does not exist gives way to its nearest existing parent.
    // One that cannot be made the current folder is reported; the list then
    // stays as it was and false is returned.
    bool setDirectory(const QString &folder);

Q_SIGNALS:
    void directoryChanged(const QString &folder);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openItem(QListWidgetItem *item);

    QString m_directory;
    FileListBox *m_fileList = nullptr;
};

// The mounted volumes. Choosing one shows in the folder list the folder last
// visited on that volume, or its root.
class DriveComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget *parent = nullptr);

    void setDirList(DirectoryListBox *list);
    // Selects the volume that holds folder.
    void followDirectory(const QString &folder);

private:
    void chosen(int index);

    DirectoryListBox *m_dirList = nullptr;
    QHash<QString, QString> m_lastFolder;
};

// The filter descriptions. A choice by the user gives the file list the
// entry's mask at once; selecting an entry from the program does not.
class FilterComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FilterComboBox(QWidget *parent = nullptr);

    void setFileList(FileListBox *list) { m_fileList = list; }
    // The selected entry's mask; empty when none is selected.
    QString mask() const;

private:
    FileListBox *m_fileList = nullptr;
};

// Calls a function whenever the watched widget changes size.
class ResizeWatcher : public QObject
{
public:
    ResizeWatcher(QWidget *watched, std::function<void()> onResize);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onResize;
};
