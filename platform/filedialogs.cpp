#include "platform/filedialogs.h"

#include "platform/messages.h"
#include "platform/messagetexts.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>

namespace {

// The sizes and dates of the file list in Czech: Qt writes them in the
// system's locale, whatever the program's language.
class CzechFileColumns : public QIdentityProxyModel
{
public:
    explicit CzechFileColumns(QObject *parent) : QIdentityProxyModel(parent) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale czech(QLocale::Czech, QLocale::Czechia);
        if (index.column() == 3)
            return czech.toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        const qint64 bytes = files->size(source);
        // "B" for bytes, which Qt's Czech data gives as "bajty" whatever the number.
        return bytes < 1024 ? czech.toString(bytes) + QStringLiteral(" B")
                            : czech.formattedDataSize(bytes);
    }
};

} // namespace

// Where a closed dialog's file list rests: a folder with few entries that
// seldom change. The list of a folder is read and watched by Qt on the window
// thread, and a closed dialog resting on a folder of many files would reread
// all of it whenever a file there changes, at every save.
static QString restingFolder()
{
    return QDir::rootPath();
}

FileDialog::FileDialog(Kind kind, const QList<QPair<QString, QString>> &filters, QWidget *parent)
    : QFileDialog(parent, QString(), restingFolder()), m_kind(kind),
      m_directory(QDir::currentPath())
{
    // Qt's own dialog speaks the program's language and behaves the same everywhere.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setSizeGripEnabled(true);
    resize(760, 480); // room for the side bar and the date column
    setProxyModel(new CzechFileColumns(this));
    // The places on the left wide enough for "Počítač" and the home folder.
    if (auto *splitter = findChild<QSplitter *>(QStringLiteral("splitter")))
        if (splitter->count() == 2)
            splitter->setSizes(
                {fontMetrics().horizontalAdvance(QStringLiteral("Počítač")) + 60, width()});
    // Size, type and date as wide as what they show; the name takes the rest.
    if (auto *view = findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    for (const auto &f : filters) {
        QString masks = f.second;
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        m_filterTexts.append(f.first + QStringLiteral(" (") + masks + QLatin1Char(')'));
    }
    setNameFilters(m_filterTexts);
    if (kind == Kind::Open) {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
    } else {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
    }
}

void FileDialog::setFilterIndex(int index)
{
    if (index >= 1 && index <= m_filterTexts.size())
        selectNameFilter(m_filterTexts.at(index - 1));
}

int FileDialog::filterIndex() const
{
    return int(m_filterTexts.indexOf(selectedNameFilter())) + 1;
}

void FileDialog::setFileName(const QString &name)
{
    m_fileName = name;
}

void FileDialog::setDirectory(const QString &folder)
{
    m_directory = folder;
    if (isVisible())
        QFileDialog::setDirectory(folder);
}

QDir FileDialog::directory() const
{
    return isVisible() ? QFileDialog::directory() : QDir(m_directory);
}

bool FileDialog::execute()
{
    const QString saved = QDir::currentPath();
    QFileDialog::setDirectory(m_directory);
    if (!m_fileName.isEmpty()) {
        const QFileInfo fi(m_fileName);
        if (fi.isAbsolute())
            QFileDialog::setDirectory(fi.absolutePath());
        selectFile(fi.fileName());
    }
    const bool accepted = exec() == QDialog::Accepted;
    const QStringList files = accepted ? selectedFiles() : QStringList();
    m_directory = QFileDialog::directory().absolutePath();
    QFileDialog::setDirectory(restingFolder());
    if (files.isEmpty())
        return false;
    m_fileName = files.first();
    if (m_keepCurrentFolder)
        QDir::setCurrent(saved);
    else
        QDir::setCurrent(QFileInfo(m_fileName).absolutePath());
    return true;
}

void FileDialog::accept()
{
    if (m_kind == Kind::Save) {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo fi(files.first());
            // A read-only file is refused here rather than failing at the save.
            if (fi.exists() && fi.isFile() && !fi.isWritable()) {
                messages::error(this, texts::about(fi.filePath(), texts::ReadOnlyFile));
                return;
            }
        }
    }
    QFileDialog::accept();
}

void FileDialog::done(int result)
{
    QFileDialog::done(result);
    endCompletions();
}

void FileDialog::endCompletions()
{
    // A completion still waiting for its folder to be read would show its
    // popup once the folder is read, after the dialog has closed, where it
    // takes the next key or click meant for the window below. Such a
    // completion resumes only for the prefix it waits with: with no prefix it
    // waits for nothing. The completers stay where they are: taking them off
    // their edit boxes and putting them back leaves Qt's completer filtering
    // events for objects that are gone.
    for (QCompleter *completer : findChildren<QCompleter *>()) {
        completer->popup()->hide();
        completer->setCompletionPrefix(QString());
    }
}
