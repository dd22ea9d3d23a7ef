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
    // the panel may be at most a third of window wide. Its widgets are made
    // when it is first shown or looked at: most starts never show it.
    FilePanel(QWidget *central, QHBoxLayout *layout, QWidget *window);

    QWidget *panel() { return built().Panel1; }
    SplitterBar *splitter() { return built().Splitter1; }
    SplitterBar *folderSplitter() { return built().Splitter2; }
    DriveComboBox *driveBox() { return built().DriveComboBox1; }
    DirectoryListBox *folderList() { return built().DirectoryListBox1; }
    FileListBox *fileList() { return built().FileListBox1; }
    FilterComboBox *filterBox() { return built().FilterComboBox1; }

    void setShown(bool shown);
    // Selects the mask of index (one out of range selects none), and sets
    // the width when it is at most a third of the window's.
    void restore(int filter, int width);
    // The mask selected: none selects the last one ("all files").
    void applyFileMask();
    void refreshFileList();
    // What the panel holds, without making it.
    int filterIndex() const;
    int width() const;
    QString folder() const;

    void Splitter1CanResize(int newSize, bool &accept);
    void Panel1Resize();
    void Panel2Resize();
    void Panel3Resize();

Q_SIGNALS:
    // A file of the list was double-clicked.
    void FileListBox1DblClick(const QString &path);

private:
    FilePanel &built()
    {
        if (!Panel1)
            build();
        return *this;
    }
    void build();

    QWidget *m_window;
    QWidget *m_central;
    QHBoxLayout *m_layout;
    // Until the widgets are made: the folder at the start, the mask and the width.
    QString m_startFolder;
    int m_filter = 0;
    int m_width = 159;
    bool m_maskApplied = false;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr;
    SplitterBar *Splitter1 = nullptr, *Splitter2 = nullptr;
    DriveComboBox *DriveComboBox1 = nullptr;
    DirectoryListBox *DirectoryListBox1 = nullptr;
    FileListBox *FileListBox1 = nullptr;
    FilterComboBox *FilterComboBox1 = nullptr;
};
