/*
 * Puts a document's bytes into a file with a fixed name, so that it can be opened from disk. On
 * Unix, write makes or accepts a per-user folder, checks it, opens the file without following a
 * link, checks what was opened, and only then empties and fills it; the order of these steps
 * matters. Elsewhere QSaveFile does the writing. The path is handed back only on success, an error
 * text only on failure.
 */
#include "tools/preview.h"

#include "platform/messagetexts.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace preview {

static const char fileName[] = "kaltotmp.htm";

QString tempFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

#ifdef Q_OS_UNIX

QString privateFolder(const QString &tempRoot)
{
    return tempRoot + QStringLiteral("/kalto-") + QString::number(geteuid());
}

static bool fail(QString &errorText, const QString &what, int error)
{
    errorText = texts::about(what, textfile::reasonText(error));
    return false;
}

bool write(const QString &tempRoot, const QByteArray &bytes, QString &path, QString &errorText)
{
    const QString folder = privateFolder(tempRoot);
    const QByteArray folderName = QFile::encodeName(folder);
    // An existing folder is no error, since an earlier preview leaves one behind; the checks below
    // decide whether it can be used.
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
        return fail(errorText, folder, errno);
    struct stat st;
    // lstat examines the entry itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(folderName.constData(), &st) != 0)
        return fail(errorText, folder, errno);
    // Any permission bit for group or others refuses the folder: 0755 masked with 0077 leaves
    // 0055, while 0700 leaves 0.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0077) != 0) {
        errorText = texts::about(folder, texts::PreviewFolderNotPrivate);
        return false;
    }

    const QString target = folder + QLatin1Char('/') + QLatin1String(fileName);
    const QByteArray targetName = QFile::encodeName(target);
    // O_TRUNC is left out on purpose: the old content must stay untouched until the opened file
    // has passed its checks.
    const int fd =
        ::open(targetName.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errorText, target, errno);
    // The error number is passed by value, so close cannot overwrite errno before the message is
    // built.
    auto closeFailing = [&](int error) {
        ::close(fd);
        return fail(errorText, target, error);
    };
    if (::fstat(fd, &st) != 0)
        return closeFailing(errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        ::close(fd);
        errorText = texts::about(target, texts::PreviewNotYourFile);
        return false;
    }
    if (::ftruncate(fd, 0) != 0)
        return closeFailing(errno);
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // One call may write fewer bytes than asked, so the loop advances by n; an interrupted
        // call is repeated with the same data.
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return closeFailing(errno);
        }
        data += n;
        left -= n;
    }
    // Some file systems report a failed write only at close, so success waits for it.
    if (::close(fd) != 0)
        return fail(errorText, target, errno);
    path = target;
    return true;
}

#else

// Elsewhere the temporary folder is the user's own already.
QString privateFolder(const QString &tempRoot)
{
    return tempRoot;
}

bool write(const QString &tempRoot, const QByteArray &bytes, QString &path, QString &errorText)
{
    const QString target = tempRoot + QLatin1Char('/') + QLatin1String(fileName);
    QSaveFile file(target);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errorText = texts::about(target, file.errorString());
        return false;
    }
    path = target;
    return true;
}

#endif

} // namespace preview
