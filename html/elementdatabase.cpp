#include "html/elementdatabase.h"

#include "platform/datafiles.h"
#include "platform/inivalue.h"
#include "platform/textfile.h"

#include <QFileInfo>

// Texts reach SimpleIni as UTF-8 and leave it so; it converts nothing.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>

namespace {
// A database bigger than this is not a database; reading it would only stall
// the program (and a device file such as /dev/zero would never end).
constexpr qint64 maxFileSize = 64 * 1024 * 1024;
} // namespace

class ElementDatabaseCache
{
public:
    QByteArray bytes;
    bool parsed = false;
    CSimpleIniA ini{true, false, false};
};

ElementDatabase::ElementDatabase(const QString &path, QObject *parent)
    : QObject(parent), m_path(path), m_cache(std::make_unique<ElementDatabaseCache>())
{
}

ElementDatabase::~ElementDatabase() = default;

const ElementDatabaseCache &ElementDatabase::current() const
{
    // The file is read whole at every call; only when its bytes differ from
    // the ones parsed last is it parsed again. So every change is seen, and
    // the many reads of one dialog cost one file read each, not one parse.
    QByteArray bytes;
    const QFileInfo info(m_path);
    QString error;
    if (!info.isFile() || info.size() > maxFileSize || !textfile::readFile(m_path, bytes, error))
        bytes.clear();
    if (m_cache->parsed && bytes == m_cache->bytes)
        return *m_cache;

    m_cache->ini.Reset();
    m_cache->bytes = bytes;
    m_cache->parsed = true;
    if (!bytes.isEmpty()) {
        // UTF-8 when valid, else Windows-1250, as for documents; SimpleIni then
        // works on UTF-8 with plain line feeds.
        QString text = textfile::decode(bytes).text.toString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QByteArray utf8 = text.toUtf8();
        m_cache->ini.LoadData(utf8.constData(), size_t(utf8.size()));
    }
    return *m_cache;
}

static QStringList namesInFileOrder(CSimpleIniA::TNamesDepend &entries)
{
    entries.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (const auto &e : entries) {
        const QString name = QString::fromUtf8(e.pItem);
        // Keys before the first section belong to no element.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList ElementDatabase::readSections() const
{
    CSimpleIniA::TNamesDepend entries;
    current().ini.GetAllSections(entries);
    return fitNameList(namesInFileOrder(entries), nameListBuffer);
}

QStringList ElementDatabase::readSection(const QString &section) const
{
    if (section.isEmpty())
        return {};
    CSimpleIniA::TNamesDepend entries;
    current().ini.GetAllKeys(section.toUtf8().constData(), entries);
    return fitNameList(namesInFileOrder(entries), nameListBuffer);
}

QString ElementDatabase::readString(const QString &section, const QString &key,
                                    const QString &defaultValue) const
{
    if (section.isEmpty() || key.isEmpty())
        return defaultValue;
    const char *value =
        current().ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    if (!value)
        return defaultValue;
    return QString::fromUtf8(value).left(maxValueLength);
}

bool ElementDatabase::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return inivalue::readBool(readString(section, key, QString()), defaultValue);
}

QString elementDatabasePath(const QString &programDir)
{
    return datafiles::locate(programDir, QStringLiteral("syntaxe.snx"));
}

QStringList fitNameList(const QStringList &names, int bufferSize)
{
    QStringList fitted;
    qsizetype room = bufferSize - 1; // the list's own terminator
    for (const QString &name : names) {
        if (name.size() + 1 <= room) {
            fitted.append(name);
            room -= name.size() + 1;
            continue;
        }
        if (room > 1)
            fitted.append(name.left(room - 1));
        break;
    }
    return fitted;
}
