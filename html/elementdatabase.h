#pragma once
// The element database "syntaxe.snx": a read-only INI file, one section per
// element. Every read consults the file as it is at that moment; nothing read
// earlier is trusted. Section and key names match without regard to (ASCII)
// case; sections and keys are listed in file order.
//
// Parsing is done by SimpleIni. Its rules hold where the file format leaves
// room: ";" and "#" start comment lines, lines without "=" are ignored, a key
// that occurs twice keeps its first place and takes its last value, a section
// that occurs twice is one section at its first place. A missing, unreadable
// or non-regular file reads as an empty database.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ElementDatabaseCache;

class ElementDatabase : public QObject
{
public:
    explicit ElementDatabase(const QString &path, QObject *parent = nullptr);
    ~ElementDatabase() override;

    const QString &path() const { return m_path; }

    // Every section name, in file order (the pick list sorts them itself).
    QStringList readSections() const;
    // Every key name of section, in file order; empty when there is no such section.
    QStringList readSection(const QString &section) const;
    // The value of key, cut to 2047 characters, or defaultValue when not found.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // The value read as an integer (decimal, "$" or "0x" hex); true when not 0.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // How long a value may be, and the size of the buffer a name list is read into.
    static constexpr int maxValueLength = 2047;
    static constexpr int nameListBuffer = 16384;

private:
    // Reads the file and parses it again when its bytes are not the ones parsed last.
    const ElementDatabaseCache &current() const;

    QString m_path;
    std::unique_ptr<ElementDatabaseCache> m_cache;
};

// The database file beside the program, or else in the data folder of the
// installed program (see datafiles::locate).
QString elementDatabasePath(const QString &programDir);

// Cuts a name list as a buffer of bufferSize characters holds it: every name
// takes its length plus one, the list one more; names that do not fit are
// left out and the last listed one may be cut short.
QStringList fitNameList(const QStringList &names, int bufferSize);
