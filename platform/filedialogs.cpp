#include "platform/filedialogs.h"

#include "platform/messages.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>

FileDialog::FileDialog(Kind kind, const QList<QPair<QString, QString>> &filters, QWidget *parent)
    : QFileDialog(parent), m_kind(kind)
{
    // Qt's own dialog speaks the program's language and behaves the same everywhere.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setSizeGripEnabled(true);
    resize(760, 480); // room for the side bar and the date column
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

bool FileDialog::execute()
{
    const QString saved = QDir::currentPath();
    if (!m_fileName.isEmpty()) {
        const QFileInfo fi(m_fileName);
        if (fi.isAbsolute())
            setDirectory(fi.absolutePath());
        selectFile(fi.fileName());
    }
    attachCompleters();
    if (exec() != QDialog::Accepted)
        return false;
    const QStringList files = selectedFiles();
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
                messages::error(this, fi.filePath() +
                                          QStringLiteral("\r\nSoubor je určen jen pro čtení."));
                return;
            }
        }
    }
    QFileDialog::accept();
}

void FileDialog::done(int result)
{
    QFileDialog::done(result);
    detachCompleters();
}

void FileDialog::detachCompleters()
{
    // A completion still waiting for its folder to be read would show its popup
    // after the dialog has closed, where it takes the next key or click meant
    // for the window below.
    const QList<QLineEdit *> edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        QCompleter *completer = edit->completer();
        if (!completer)
            continue;
        completer->popup()->hide();
        edit->setCompleter(nullptr);
        m_completers.append({edit, completer});
    }
}

void FileDialog::attachCompleters()
{
    for (const auto &pair : std::as_const(m_completers))
        if (pair.first && pair.second)
            pair.first->setCompleter(pair.second);
    m_completers.clear();
}
