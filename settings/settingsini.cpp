#include "settings/settingsini.h"

#include "platform/inivalue.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Text reaches the parser as UTF-8 and needs no conversion of its own.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace {

const QString fileName = QStringLiteral("kalto.ini");

// The file as parsed INI text plus the form it had on disk, so that a write
// keeps its encoding and line breaks.
struct Loaded
{
    CSimpleIniA ini;
    textfile::Format format;
    Loaded() : ini(/*unicode*/ true, /*multiKey*/ false, /*multiLine*/ false)
    {
        ini.SetSpaces(false);
    }
};

bool load(const QString &path, Loaded &loaded)
{
    QByteArray bytes;
    QString error;
    if (!QFileInfo(path).isFile() || !textfile::readFile(path, bytes, error))
        return false;
    const textfile::Decoded decoded = textfile::decode(bytes);
    loaded.format = decoded.format;
    QString text = decoded.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A NUL would end the parse early and lose every line after it.
    text.remove(QChar(0));
    const QByteArray utf8 = text.toUtf8();
    loaded.ini.LoadData(utf8.constData(), size_t(utf8.size()));
    return true;
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

} // namespace

SettingsIni::SettingsIni(const QString &path, QObject *parent) : QObject(parent), m_path(path) {}

static bool folderWritable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString SettingsIni::locate(const QString &programDir)
{
    const QString beside = QDir(programDir).filePath(fileName);
    const QFileInfo besideInfo(beside);
    if (folderWritable(programDir) &&
        (!besideInfo.exists() || (besideInfo.isFile() && besideInfo.isWritable())))
        return beside;
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString inConfig = QDir(configDir).filePath(fileName);
    const QFileInfo configInfo(inConfig);
    if (!configDir.isEmpty() && QDir().mkpath(configDir) && folderWritable(configDir) &&
        (!configInfo.exists() || (configInfo.isFile() && configInfo.isWritable())))
        return inConfig;
    return beside;
}

QString SettingsIni::readString(const QString &section, const QString &key,
                                const QString &defaultValue) const
{
    Loaded loaded;
    if (!load(m_path, loaded))
        return defaultValue;
    const char *value =
        loaded.ini.GetValue(utf8(section).constData(), utf8(key).constData(), nullptr);
    return value ? QString::fromUtf8(value) : defaultValue;
}

int SettingsIni::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = readString(section, key, QString());
    return inivalue::readInteger(text, defaultValue);
}

bool SettingsIni::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = readString(section, key, QString());
    return inivalue::readBool(text, defaultValue);
}

QList<QPair<QString, QString>> SettingsIni::readSection(const QString &section) const
{
    QList<QPair<QString, QString>> result;
    Loaded loaded;
    if (!load(m_path, loaded))
        return result;
    const QByteArray name = utf8(section);
    CSimpleIniA::TNamesDepend keys;
    if (!loaded.ini.GetAllKeys(name.constData(), keys))
        return result;
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const CSimpleIniA::Entry &key : keys) {
        const char *value = loaded.ini.GetValue(name.constData(), key.pItem, "");
        result.append({QString::fromUtf8(key.pItem), QString::fromUtf8(value)});
    }
    return result;
}

template <typename Change> bool SettingsIni::change(Change &&apply)
{
    Loaded loaded;
    if (!load(m_path, loaded))
        loaded.format.lineBreak = textfile::platformLineBreak();
    apply(loaded.ini);
    std::string saved;
    if (loaded.ini.Save(saved, /*addSignature*/ false) < 0) {
        m_errorText = QStringLiteral("Nedostatek paměti");
        return false;
    }
    QString raw = QString::fromUtf8(saved.data(), qsizetype(saved.size()));
    raw.remove(QLatin1Char('\r'));
    // A path recorded here may hold a character the file's 8-bit code page cannot:
    // the file then goes over to UTF-8 rather than losing the character.
    QByteArray bytes;
    QString problem;
    if (!textfile::encode(raw, loaded.format, bytes, problem)) {
        textfile::Format utf8Format = loaded.format;
        utf8Format.encoding = textfile::Encoding::Utf8;
        if (!textfile::encode(raw, utf8Format, bytes, problem)) {
            m_errorText = problem;
            return false;
        }
    }
    QString error;
    if (!textfile::saveFile(m_path, bytes, error)) {
        m_errorText = error;
        return false;
    }
    m_errorText.clear();
    return true;
}

bool SettingsIni::writeString(const QString &section, const QString &key, const QString &value)
{
    return change([&](CSimpleIniA &ini) {
        ini.SetValue(utf8(section).constData(), utf8(key).constData(), utf8(value).constData());
    });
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
    return change([&](CSimpleIniA &ini) { ini.Delete(utf8(section).constData(), nullptr); });
}
