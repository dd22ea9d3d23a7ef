#include "settings/settingsini.h"

#include "platform/datafiles.h"
#include "platform/inivalue.h"
#include "platform/messagetexts.h"
#include "platform/textfile.h"
#include "settings/inidocument.h"
#include "settings/settingskeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds an exclusive lock on a folder while a write re-reads and replaces a
// file in it, so that two copies of the program never interleave their writes.
class FolderLock
{
public:
    explicit FolderLock(const QString &file)
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
        m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

// The file as one look found it.
struct SettingsIni::Snapshot
{
    bool exists = false;
    // Why the file must not be rewritten; empty when it may be.
    QString refusal;
    IniDocument doc;
    textfile::Encoding encoding = textfile::Encoding::Utf8;
    // What tells a later look whether the file has been replaced or changed since.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};

    bool sameFileAs(const Snapshot &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

namespace {

// Fills in what identifies the file; false when it cannot be looked at.
bool identify(const QString &path, SettingsIni::Snapshot &s)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno != ENOENT)
            s.refusal = texts::settingsUnreadable(textfile::reasonText(errno));
        return false;
    }
    s.exists = true;
    // Settings are a regular file of the user's own; anything else (another
    // user's file behind a link, a device) is read but never rewritten.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        s.refusal = texts::SettingsNotOwnFile;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    return true;
}

SettingsIni::Snapshot load(const QString &path)
{
    SettingsIni::Snapshot s;
    if (!identify(path, s))
        return s;
    QByteArray bytes;
    QString error;
    if (!textfile::readFile(path, bytes, error)) {
        s.refusal = texts::settingsUnreadable(error);
        return s;
    }
    textfile::PlainText text = textfile::decodePlain(bytes);
    bytes = QByteArray();
    if (!text.problem.isEmpty()) {
        s.refusal = texts::settingsUnreadable(text.problem);
        return s;
    }
    s.encoding = text.encoding;
    s.doc = IniDocument(text.text);
    // A stray line among settings is written around; a file mostly of such
    // lines is some other file that kalto.ini was made to point at.
    if (s.refusal.isEmpty() && s.doc.mostlyForeign()) {
        QString line = s.doc.foreignText();
        if (line.size() > 60)
            line = line.left(60) + QChar(0x2026);
        s.refusal = texts::settingsForeignLine(s.doc.foreignLine(), line);
    }
    return s;
}

bool holdsBreak(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

} // namespace

SettingsIni::SettingsIni(const QString &path, QObject *parent) : QObject(parent), m_path(path) {}

SettingsIni::~SettingsIni() = default;

static bool folderWritable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString SettingsIni::locate(const QString &programDir)
{
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString inConfig = QDir(configDir).filePath(settingskeys::FileName);
    // An installed program's folder is the system's, writable for root only
    // and cleaned by the package manager: nothing of a user's goes there.
    const bool installed = datafiles::runsInstalled(programDir);
    const QString beside = QDir(programDir).filePath(settingskeys::FileName);
    const QFileInfo besideInfo(beside);
    // A file that is there is the one to read, whether or not it can be written.
    if (!installed && ((besideInfo.exists() && !besideInfo.isDir()) || besideInfo.isSymLink() ||
                       (!besideInfo.exists() && folderWritable(programDir))))
        return beside;
    const QFileInfo configInfo(inConfig);
    if (!configDir.isEmpty() && QDir().mkpath(configDir) && folderWritable(configDir) &&
        (!configInfo.exists() || (configInfo.isFile() && configInfo.isWritable())))
        return inConfig;
    // Where the file cannot be kept, its writes fail and say so, naming it.
    return installed && !configDir.isEmpty() ? inConfig : beside;
}

void SettingsIni::setListSection(const QString &section, int firstNumber, bool emptyEntries,
                                 int maxEntries)
{
    m_lists.insert(section.toLower(), ListShape{firstNumber, emptyEntries, maxEntries});
}

QStringList SettingsIni::entries(const Snapshot &s, const QString &section) const
{
    QStringList result;
    const auto shape = m_lists.constFind(section.toLower());
    if (shape == m_lists.constEnd())
        return result;
    QHash<QString, QString> keys;
    for (const auto &entry : s.doc.section(section))
        keys.insert(entry.first.toLower(), entry.second);
    const int count = inivalue::readInteger(keys.value(settingskeys::Count), 0);
    const qint64 end = qint64(shape->firstNumber) + count;
    if (!shape->emptyEntries) {
        // As the recent files load: up to the first entry that is missing or empty
        // (so never more steps than the section has keys, whatever the count says).
        for (qint64 k = shape->firstNumber; k < end; ++k) {
            const QString value = keys.value(settingskeys::fileKey(k));
            if (value.isEmpty())
                break;
            result.append(value);
        }
        return result;
    }
    // As the reopen list loads: every entry recorded below the count, by number.
    QMap<qint64, QString> byNumber;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QString &key = it.key();
        if (!key.startsWith(QLatin1String("file")) || key.size() < 5 || key.size() > 22 ||
            (key.size() > 5 && key.at(4) == QLatin1Char('0')))
            continue;
        bool ok = false;
        const qint64 k = QStringView(key).mid(4).toLongLong(&ok);
        if (ok && k >= shape->firstNumber && k < end && QStringView(key).mid(4).front().isDigit())
            byNumber.insert(k, it.value());
    }
    result = byNumber.values();
    return result;
}

const SettingsIni::Snapshot &SettingsIni::current() const
{
    std::unique_ptr<Snapshot> &slot = m_depth > 0 ? m_batch : m_once;
    if (!slot || m_depth == 0) {
        slot = std::make_unique<Snapshot>(load(m_path));
        // The lists as this store first found them: what it knows of them.
        for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it)
            if (!m_seen.contains(it.key()))
                m_seen.insert(it.key(), entries(*slot, it.key()));
    }
    return *slot;
}

void SettingsIni::noteRead(const QString &section, const Snapshot &s) const
{
    const QString name = section.toLower();
    if (!m_lists.contains(name))
        return;
    // A section this batch has changed shows our writes, not what the file holds.
    for (const Op &op : m_ops)
        if (op.section.toLower() == name)
            return;
    m_seen.insert(name, entries(s, section));
}

QString SettingsIni::readString(const QString &section, const QString &key,
                                const QString &defaultValue) const
{
    QString value;
    const Snapshot &s = current();
    const bool found = s.doc.value(section, key, value);
    noteRead(section, s);
    forgetRead();
    return found ? value : defaultValue;
}

int SettingsIni::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    return inivalue::readInteger(readString(section, key, QString()), defaultValue);
}

bool SettingsIni::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return inivalue::readBool(readString(section, key, QString()), defaultValue);
}

QList<QPair<QString, QString>> SettingsIni::readSection(const QString &section) const
{
    const Snapshot &s = current();
    const QList<QPair<QString, QString>> result = s.doc.section(section);
    noteRead(section, s);
    forgetRead();
    return result;
}

void SettingsIni::forgetRead() const
{
    // Outside a batch nothing is held between reads, the file's text least of all.
    m_once.reset();
}

void SettingsIni::beginBatch()
{
    ++m_depth;
}

bool SettingsIni::endBatch()
{
    if (m_depth == 0 || --m_depth > 0)
        return true;
    const bool ok = m_ops.isEmpty() || commit();
    m_batch.reset();
    m_ops.clear();
    m_beforeErase.clear();
    return ok;
}

bool SettingsIni::finish()
{
    if (m_depth == 0)
        return true;
    m_depth = 1;
    return endBatch();
}

void SettingsIni::apply(const Op &op)
{
    Snapshot &s = *m_batch;
    if (op.erase) {
        const QString name = op.section.toLower();
        if (m_lists.contains(name) && !m_beforeErase.contains(name))
            m_beforeErase.insert(name, entries(s, op.section));
        s.doc.eraseSection(op.section);
    } else {
        s.doc.setValue(op.section, op.key, op.value);
    }
}

bool SettingsIni::change(const Op &op)
{
    if (!op.erase && holdsBreak(op.value)) {
        m_errorText = texts::settingsValueWithBreak(op.section, op.key);
        return false;
    }
    beginBatch();
    const Snapshot &s = current();
    bool ok = s.refusal.isEmpty();
    if (ok) {
        m_ops.append(op);
        apply(op);
    } else {
        m_errorText = s.refusal;
    }
    const bool written = endBatch();
    return ok && written;
}

bool SettingsIni::commit()
{
    const FolderLock lock(m_path);
    // Unchanged since the batch looked: its document already holds the writes.
    // Otherwise the writes go again onto what is there now.
    Snapshot fresh;
    identify(m_path, fresh);
    QHash<QString, QStringList> before;
    if (fresh.refusal.isEmpty() && fresh.sameFileAs(*m_batch)) {
        fresh = std::move(*m_batch);
        before = m_beforeErase;
    } else {
        fresh = load(m_path);
        if (!fresh.refusal.isEmpty()) {
            m_errorText = fresh.refusal;
            return false;
        }
        for (const Op &op : std::as_const(m_ops)) {
            const QString name = op.section.toLower();
            if (op.erase && m_lists.contains(name) && !before.contains(name))
                before.insert(name, entries(fresh, op.section));
            if (op.erase)
                fresh.doc.eraseSection(op.section);
            else
                fresh.doc.setValue(op.section, op.key, op.value);
        }
    }
    // A list rewritten here keeps, after its own, the entries another copy of the
    // program added since this store last read it.
    QHash<QString, QStringList> ownEntries;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const ListShape shape = m_lists.value(it.key());
        QStringList others = it.value();
        for (const QString &known : m_seen.value(it.key()))
            others.removeOne(known);
        const QStringList ours = entries(fresh, it.key());
        ownEntries.insert(it.key(), ours);
        QString countText;
        fresh.doc.value(it.key(), settingskeys::Count, countText);
        int n = inivalue::readInteger(countText, int(ours.size()));
        bool added = false;
        for (const QString &entry : std::as_const(others)) {
            if (shape.maxEntries > 0 && n >= shape.maxEntries)
                break;
            if ((entry.isEmpty() && !shape.emptyEntries) ||
                (!entry.isEmpty() && ours.contains(entry)))
                continue;
            fresh.doc.setValue(it.key(), settingskeys::fileKey(qint64(shape.firstNumber) + n),
                               entry);
            ++n;
            added = true;
        }
        if (added)
            fresh.doc.setValue(it.key(), settingskeys::Count, QString::number(n));
    }

    const QString text = fresh.doc.text();
    const textfile::Encoding encoding = fresh.exists ? fresh.encoding : textfile::Encoding::Utf8;
    QByteArray bytes;
    QString problem;
    // A path recorded here may hold a character the file's 8-bit code page cannot:
    // the file then goes over to UTF-8 rather than losing the character.
    if (!textfile::encodePlain(text, encoding, bytes, problem) &&
        !textfile::encodePlain(text, textfile::Encoding::Utf8, bytes, problem)) {
        m_errorText = problem;
        return false;
    }
    QString error;
    if (!textfile::saveFile(m_path, bytes, error)) {
        m_errorText = error;
        return false;
    }
    // What this store knows of a list now is what it wrote itself: the entries it
    // carried over for another copy are still that copy's.
    for (const Op &op : std::as_const(m_ops)) {
        const QString name = op.section.toLower();
        if (m_lists.contains(name))
            m_seen.insert(name, ownEntries.contains(name) ? ownEntries.value(name)
                                                          : entries(fresh, op.section));
    }
    m_errorText.clear();
    return true;
}

bool SettingsIni::writeString(const QString &section, const QString &key, const QString &value)
{
    return change(Op{false, section, key, value});
}

bool SettingsIni::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool SettingsIni::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SettingsIni::eraseSection(const QString &section)
{
    return change(Op{true, section, QString(), QString()});
}
