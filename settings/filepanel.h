#pragma once
// The left file panel of the main window: drive box, folder tree, file list
// and file mask, with the splitter that sets its width. Hidden until shown.

#include <QObject>
#include <QString>

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FilterComboBox;
class QHBoxLayout;
class QWidget;
class SplitterBar;

class FilePanel : public QObject
{
    Q_OBJECT
public:
    // Puts the panel and its splitter at the start of layout, in central;
    // the panel may be at most a third of window wide.
    FilePanel(QWidget *central, QHBoxLayout *layout, QWidget *window);

    QWidget *panel() const { return Panel1; }
    SplitterBar *splitter() const { return Splitter1; }
    SplitterBar *folderSplitter() const { return Splitter2; }
    DriveComboBox *driveBox() const { return DriveComboBox1; }
    DirectoryListBox *folderList() const { return DirectoryListBox1; }
    FileListBox *fileList() const { return FileListBox1; }
    FilterComboBox *filterBox() const { return FilterComboBox1; }

    void setShown(bool shown);
    // Selects the mask of index (one out of range selects none), and sets
    // the width when it is at most a third of the window's.
    void restore(int filter, int width);
    // The mask selected: none selects the last one ("all files").
    void applyFileMask();
    void refreshFileList();

    void Splitter1CanResize(int newSize, bool &accept);
    void Panel1Resize();
    void Panel2Resize();
    void Panel3Resize();

Q_SIGNALS:
    // A file of the list was double-clicked.
    void FileListBox1DblClick(const QString &path);

private:
    QWidget *m_window;
    QWidget *Panel1, *Panel2, *Panel3;
    SplitterBar *Splitter1, *Splitter2;
    DriveComboBox *DriveComboBox1;
    DirectoryListBox *DirectoryListBox1;
    FileListBox *FileListBox1;
    FilterComboBox *FilterComboBox1;
};
