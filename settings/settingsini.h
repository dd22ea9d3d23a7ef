#pragma once
// The store over the settings file "kalto.ini": an INI file with sections and
// key=value lines, keys and section names compared without letter case.
//
// Nothing is held in memory: every read looks at the file and every write has
// replaced the file before it returns, so a read always sees earlier writes
// (also those of another running copy). A write replaces the whole file in one
// step (a new copy renamed over the old one), so the file is never half written.
// A missing file reads as empty; the first write creates it.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class SettingsIni : public QObject
{
    Q_OBJECT
public:
    explicit SettingsIni(const QString &path, QObject *parent = nullptr);

    // Where the settings of a program in programDir live: "kalto.ini" beside the
    // program when that file exists and can be replaced, or when it does not
    // exist and the folder can be written; otherwise "kalto.ini" in the user's
    // configuration folder. When neither can be written, an existing file beside
    // the program is still read (its writes then fail).
    static QString locate(const QString &programDir);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    // All keys of a section with their values, in file order, from one look at the file.
    QList<QPair<QString, QString>> readSection(const QString &section) const;

    // Each returns false when the file could not be replaced; errorText() then says why.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    // Removes the section's header and all its keys.
    bool eraseSection(const QString &section);

    const QString &errorText() const { return m_errorText; }

private:
    template <typename Change> bool change(Change &&apply);

    QString m_path;
    QString m_errorText;
};
