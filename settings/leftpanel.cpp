/*
 * Lets the user browse volumes, folders and files, with the process's current folder as shared
 * state. A pick in the drive box goes to the folder list's setDirectory(), which enters the
 * folder, rebuilds its rows, passes the folder to the file list and then emits directoryChanged(),
 * so that the drive box selects the matching volume. The file list reads names on a pool thread
 * and takes them back on its own thread, where a generation number drops results that a later
 * re-read has overtaken.
 */
#include "settings/leftpanel.h"

#include "platform/displaytext.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "settings/filemask.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int folderRole = Qt::UserRole;
// The row's depth below the root; a row without one reads as 0 and is not indented.
constexpr int levelRole = Qt::UserRole + 1;

// Rows of a fixed height, indented by their level (the folder list's tree look).
class RowDelegate : public QStyledItemDelegate
{
public:
    RowDelegate(int rowHeight, int indent, QObject *parent)
        : QStyledItemDelegate(parent), m_rowHeight(rowHeight), m_indent(indent)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The font wins over the fixed height: with 16 asked for and a font 19 high, the row is
        // 19. The width grows by the same indent that paint() shifts by.
        s.setHeight(qMax(m_rowHeight, option.fontMetrics.height()));
        s.rwidth() += m_indent * index.data(levelRole).toInt();
        return s;
    }
    // Names with control characters show them as symbols, on one line.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the painted text changes; the model keeps the real name, which selectedName()
        // returns.
        option->text = displaytext::visible(option->text);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        // Only the left edge moves: level 3 with an indent of 8 starts 24 pixels further right.
        o.rect.adjust(m_indent * index.data(levelRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    int m_rowHeight;
    int m_indent;
};

// Gives a folder one spelling, absolute and without "." or "..", so that folders can be compared
// as strings and used as hash keys. Symbolic links are not resolved.
QString cleanFolder(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

// ---- File list ---------------------------------------------------------------

FileListBox::FileListBox(QWidget *parent) : QListView(parent), m_names(new QStringListModel(this))
{
    setModel(m_names);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new RowDelegate(13, 0, this));
    setUniformItemSizes(true);
    // Only noted, not read: the list stays empty until the first re-read.
    m_directory = cleanFolder(QDir::currentPath());
    // With one thread listings run one after another, in the order they were started.
    m_lister.setMaxThreadCount(1);
}

FileListBox::~FileListBox()
{
    // A listing still running reports to this list when it ends.
    m_lister.waitForDone();
}

void FileListBox::setDirectory(const QString &folder)
{
    m_directory = cleanFolder(folder);
    reread();
}

void FileListBox::setMask(const QString &mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    reread();
}

QStringList FileListBox::names() const
{
    return m_names->stringList();
}

int FileListBox::count() const
{
    return m_names->rowCount();
}

QString FileListBox::selectedName() const
{
    // The current row can outlive its selection, so both are checked.
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.data().toString()
                                                                      : QString();
}

void FileListBox::reread()
{
    // Of several re-reads in a row only the first notes the selection; the name is then kept until
    // a listing is taken.
    if (!m_pending)
        m_selected = selectedName();
    m_pending = true;
    // Makes any listing still under way outdated, even if the new one has to wait for the list to
    // be shown.
    ++m_generation;
    QDir::setCurrent(m_directory);
    if (isVisible())
        startListing();
    else
        m_waitingForShow = true;
}

void FileListBox::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // However many re-reads came while the list was hidden, one listing with the latest folder and
    // mask serves them all.
    if (m_waitingForShow)
        startListing();
}

void FileListBox::startListing()
{
    m_waitingForShow = false;
    // The pool thread works on copies, as the members may change while it runs. The result is
    // queued back to this object's thread, the only one that may touch the model and the view.
    const QString folder = m_directory, mask = m_mask;
    const quint64 generation = m_generation;
    m_lister.start([this, folder, mask, generation] {
        const QStringList names = filemask::listFiles(folder, mask);
        QMetaObject::invokeMethod(
            this, [this, generation, names] { takeListing(generation, names); },
            Qt::QueuedConnection);
    });
}

// If re-read 5 begins while listing 4 runs, the result of 4 is dropped here and m_pending stays
// true until that of 5 arrives.
void FileListBox::takeListing(quint64 generation, const QStringList &names)
{
    // A later re-read has started: its own listing follows.
    if (generation != m_generation)
        return;
    m_pending = false;
    // One model reset: filling the list item by item held the window for
    // seconds with tens of thousands of files.
    m_names->setStringList(names);
    // The model reset has cleared the selection, so the row is looked up by name; a file that is
    // gone leaves nothing selected.
    if (!m_selected.isEmpty()) {
        const qsizetype row = names.indexOf(m_selected);
        if (row >= 0)
            setCurrentIndex(m_names->index(int(row)));
    }
    m_selected.clear();
    // Comes last, so that receivers find the new names and isRereading() false.
    Q_EMIT listed();
}

QString FileListBox::fileName() const
{
    const QString name = selectedName();
    return name.isEmpty() ? QString() : QDir(m_directory).filePath(name);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    Q_EMIT dblClick();
}

// ---- Folder list -------------------------------------------------------------

DirectoryListBox::DirectoryListBox(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new RowDelegate(16, 8, this));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::openItem);
    // No file list is bound yet, so this only fills the rows. setFileList() does not pass the
    // folder on either; the next setDirectory() does.
    setDirectory(QDir::currentPath());
}

bool DirectoryListBox::setDirectory(const QString &folder)
{
    QString dir = cleanFolder(folder);
    // With only "/a" existing, "/a/b/c" is tried, then "/a/b", then "/a". The loop also ends where
    // going up changes nothing.
    while (!QFileInfo(dir).isDir()) {
        const QString up = cleanFolder(dir + QStringLiteral("/.."));
        if (up == dir)
            break;
        dir = up;
    }
    // A folder that cannot be entered is reported, and the panel stays where
    // the process is.
    if (!QDir::setCurrent(dir)) {
        // Read at once, before another call can overwrite it.
        const int error = errno;
        messages::reportSystemError(
            window(), texts::about(QDir::toNativeSeparators(dir), qt_error_string(error)));
        return false;
    }
    // Set only after the folder was entered, so that after a failure m_directory and the rows
    // still belong together.
    m_directory = dir;

    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The chain from the root down to the current folder.
    QStringList chain;
    // cdUp() fails at the root and ends the loop. "/home/u" gives "/", "/home" and "/home/u" at
    // levels 0, 1 and 2; the folders inside it then get level 3.
    for (QDir d(dir);;) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp())
            break;
    }
    int level = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &path : chain) {
        // A root has no file name, so its whole path is shown.
        const QString name =
            QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
        auto *item = new QListWidgetItem(openIcon, name, this);
        item->setData(folderRole, path);
        item->setData(levelRole, level++);
        current = item;
    }
    QStringList children =
        QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : children) {
        auto *item = new QListWidgetItem(closedIcon, name, this);
        item->setData(folderRole, QDir(dir).filePath(name));
        item->setData(levelRole, level);
    }
    setCurrentItem(current);

    // The file list moves first, so that receivers of directoryChanged() find both lists on the
    // same folder.
    if (m_fileList)
        m_fileList->setDirectory(dir);
    Q_EMIT directoryChanged(dir);
    return true;
}

void DirectoryListBox::openItem(QListWidgetItem *item)
{
    // The path is a copy: setDirectory() clears the list and so deletes item, which must not be
    // used afterwards.
    if (item)
        setDirectory(item->data(folderRole).toString());
}

void DirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---- Drive box ---------------------------------------------------------------

DriveComboBox::DriveComboBox(QWidget *parent) : QComboBox(parent)
{
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo &a, const QStorageInfo &b) {
        return a.rootPath() < b.rootPath();
    });
    for (const QStorageInfo &v : volumes) {
        if (!v.isValid() || !v.isReady())
            continue;
        QString text = QDir::toNativeSeparators(v.rootPath());
        if (!v.name().isEmpty())
            text += QStringLiteral(" [") + v.name() + QLatin1Char(']');
        // The cleaned root is the item's data: followDirectory() matches folders against it, and
        // it is the key in m_lastFolder.
        addItem(text, cleanFolder(v.rootPath()));
    }
    // activated() comes from the user's choices only, so the setCurrentIndex() in
    // followDirectory() does not lead back into chosen().
    connect(this, &QComboBox::activated, this, &DriveComboBox::chosen);
}

void DriveComboBox::setDirList(DirectoryListBox *list)
{
    m_dirList = list;
    connect(list, &DirectoryListBox::directoryChanged, this, &DriveComboBox::followDirectory);
    // The list's present folder was announced before the connection existed, so it is fetched
    // here.
    followDirectory(list->directory());
}

static bool isInside(const QString &folder, const QString &root)
{
    if (folder == root)
        return true;
    // The slash keeps "/mnt/database" from counting as inside "/mnt/data"; the root "/" already
    // ends with one.
    return folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

void DriveComboBox::followDirectory(const QString &folder)
{
    // The longest matching root wins: with "/" and "/home" mounted, "/home/u" belongs to "/home".
    // Without a match the selection stays as it is.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        if (isInside(folder, root) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0) {
        m_lastFolder.insert(itemData(best).toString(), folder);
        setCurrentIndex(best);
    }
}

void DriveComboBox::chosen(int index)
{
    if (!m_dirList || index < 0)
        return;
    const QString root = itemData(index).toString();
    // A remembered folder that has since been deleted gives way to its nearest existing parent in
    // setDirectory().
    m_dirList->setDirectory(m_lastFolder.value(root, root));
}

// ---- Filter box --------------------------------------------------------------

FilterComboBox::FilterComboBox(QWidget *parent) : QComboBox(parent)
{
    // Entries stand in the order of filters(), so a row number is also an index into it.
    for (const filemask::Filter &f : filemask::filters())
        addItem(f.description);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (m_fileList && i >= 0)
            m_fileList->setMask(filemask::filters().at(i).mask);
    });
}

QString FilterComboBox::mask() const
{
    const int i = currentIndex();
    return i >= 0 && i < filemask::filters().size() ? filemask::filters().at(i).mask : QString();
}

// ---- Resize watcher ----------------------------------------------------------

ResizeWatcher::ResizeWatcher(QWidget *watched, std::function<void()> onResize)
    : QObject(watched), m_onResize(std::move(onResize))
{
    // The watcher is a child of the widget it watches and is deleted with it.
    watched->installEventFilter(this);
}

// Runs the callback before the widget handles the event itself, and lets the event through.
bool ResizeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        m_onResize();
    return QObject::eventFilter(watched, event);
}
