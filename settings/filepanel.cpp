/*
 * Creates the file panel's widgets late and keeps its state usable before that. Until build() has
 * run, the filter, the width and a request for the mask wait in members; build() hands them to the
 * widgets, which hold the state from then on. A null Panel1 marks the first phase: setShown(true)
 * and the widget accessors end it through built(), while the other settings and queries work in
 * either phase.
 */
#include "settings/filepanel.h"

#include "settings/leftpanel.h"
#include "settings/splitterbar.h"

#include "settings/filemask.h"

#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

FilePanel::FilePanel(QWidget *central, QHBoxLayout *layout, QWidget *window)
    : QObject(central), m_window(window), m_central(central), m_layout(layout),
      m_startFolder(QDir::currentPath())
{
}

// Runs once, through built(). The controls must exist before they are bound, and the filter must
// be selected before its mask is read.
void FilePanel::build()
{
    QWidget *central = m_central;
    Panel1 = new QWidget(central);
    Panel1->setFixedWidth(m_width);
    auto *column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel2 = new QWidget(Panel1);
    DriveComboBox1 = new DriveComboBox(Panel2);
    Panel2->setFixedHeight(qMax(26, 4 + DriveComboBox1->sizeHint().height() + 3));
    DirectoryListBox1 = new DirectoryListBox(Panel1);
    // The process's current folder may have changed since the constructor ran; the panel still
    // opens at the folder noted then.
    if (m_startFolder != QDir::currentPath())
        DirectoryListBox1->setDirectory(m_startFolder);
    DirectoryListBox1->setFixedHeight(153);
    Splitter2 = new SplitterBar(Qt::Horizontal, DirectoryListBox1, Panel1);
    Splitter2->setMinSize(30);
    Splitter2->setAutoSnap(true);
    FileListBox1 = new FileListBox(Panel1);
    Panel3 = new QWidget(Panel1);
    FilterComboBox1 = new FilterComboBox(Panel3);
    Panel3->setFixedHeight(qMax(26, 3 + FilterComboBox1->sizeHint().height() + 2));
    // The file list keeps at least the splitter's minimum.
    Splitter2->maxSize = [this] {
        // With a panel 600 high, two boxes of 26 and a splitter of 4, the folder list may grow to
        // 514.
        return Panel1->height() - Panel2->height() - Panel3->height() - Splitter2->height() - 30;
    };

    column->addWidget(Panel2);
    column->addWidget(DirectoryListBox1);
    column->addWidget(Splitter2);
    column->addWidget(FileListBox1, 1);
    column->addWidget(Panel3);

    DriveComboBox1->setDirList(DirectoryListBox1);
    DirectoryListBox1->setFileList(FileListBox1);
    // Given directly, because the folder list got its folder before it was bound to the file list.
    FileListBox1->setDirectory(DirectoryListBox1->directory());
    FilterComboBox1->setFileList(FileListBox1);
    connect(FileListBox1, &FileListBox::dblClick, this,
            [this] { Q_EMIT FileListBox1DblClick(FileListBox1->fileName()); });

    Splitter1 = new SplitterBar(Qt::Vertical, Panel1, central);
    Splitter1->setMinSize(50);
    Splitter1->canResize = [this](int newSize, bool &accept) {
        Splitter1CanResize(newSize, accept);
    };
    m_layout->insertWidget(0, Panel1);
    m_layout->insertWidget(1, Splitter1);
    Panel1->hide();
    Splitter1->hide();
    FilterComboBox1->setCurrentIndex(m_filter);
    // Selecting an entry from the program leaves the file list's mask alone, so an earlier
    // applyFileMask() is carried out here.
    if (m_maskApplied)
        FileListBox1->setMask(FilterComboBox1->mask());

    new ResizeWatcher(Panel1, [this] { Panel1Resize(); });
    new ResizeWatcher(Panel2, [this] { Panel2Resize(); });
    new ResizeWatcher(Panel3, [this] { Panel3Resize(); });
    Panel1Resize();
}

void FilePanel::setShown(bool shown)
{
    // Hiding a panel that was never made needs no widgets.
    if (!shown && !Panel1)
        return;
    built();
    Splitter1->setVisible(shown);
    Panel1->setVisible(shown);
}

void FilePanel::restore(int filter, int width)
{
    if (!Panel1) {
        m_filter = filter >= 0 && filter < filemask::filters().size() ? filter : -1;
        // A width out of range is ignored, not cut down: in a window 1000 wide, 333 is taken,
        // while 334 leaves the former width.
        if (width >= 0 && width <= m_window->frameGeometry().width() / 3)
            m_width = width;
        return;
    }
    FilterComboBox1->setCurrentIndex(filter >= 0 && filter < FilterComboBox1->count() ? filter
                                                                                      : -1);
    if (width >= 0 && width <= m_window->frameGeometry().width() / 3)
        Panel1->setFixedWidth(width);
}

void FilePanel::applyFileMask()
{
    if (!Panel1) {
        if (m_filter < 0)
            m_filter = int(filemask::filters().size()) - 1;
        m_maskApplied = true;
        return;
    }
    if (FilterComboBox1->currentIndex() < 0)
        FilterComboBox1->setCurrentIndex(FilterComboBox1->count() - 1);
    FileListBox1->setMask(FilterComboBox1->mask());
}

void FilePanel::refreshFileList()
{
    // A list not made yet reads its folder when it is made.
    if (Panel1)
        FileListBox1->reread();
}

int FilePanel::filterIndex() const
{
    return Panel1 ? FilterComboBox1->currentIndex() : m_filter;
}

int FilePanel::width() const
{
    return Panel1 ? Panel1->width() : m_width;
}

QString FilePanel::folder() const
{
    // Tests the list and not Panel1, which build() sets while the list is still null.
    return DirectoryListBox1 ? DirectoryListBox1->directory() : m_startFolder;
}

void FilePanel::Splitter1CanResize(int newSize, bool &accept)
{
    accept = newSize <= m_window->frameGeometry().width() / 3;
}

void FilePanel::Panel1Resize()
{
    Panel2Resize();
    Panel3Resize();
}

void FilePanel::Panel2Resize()
{
    // The least sizes agree with build(): 4 above, 19 for the box and 3 below make the 26 of
    // Panel2.
    DriveComboBox1->setGeometry(0, 4, Panel1->width(),
                                qMax(19, DriveComboBox1->sizeHint().height()));
}

void FilePanel::Panel3Resize()
{
    FilterComboBox1->setGeometry(0, 3, Panel1->width(),
                                 qMax(21, FilterComboBox1->sizeHint().height()));
}
