#pragma once
// The store over the settings file "kalto.ini": an INI file with sections and
// key=value lines, keys and section names compared without letter case,
// string values kept exactly as written (IniDocument gives the syntax).
//
// Nothing is held in memory between commands: outside a batch every read looks
// at the file and every write has replaced the file before it returns, so a
// read always sees earlier writes (also those of another running copy). A
// batch gathers one command's reads and writes into one look at the file and
// one replacement at its end, with the same result as the writes one by one.
// A write replaces the whole file in one step (textfile::saveFile), so the file
// is never half written, and it changes only the lines it concerns.
//
// A file is never rewritten when that would lose anything: when it holds a
// line that is no section, key, comment or blank line (a link to some other
// file, say), or cannot be read or decoded, every write fails and the file
// stays as it is. A value holding a line break cannot be written either.
// A missing file reads as empty; the first write creates it.
//
// Two copies of the program may share the file. A write re-reads it under a
// lock and applies its own changes to what is there, so the keys the other
// copy wrote stay; and where this store rewrites a list section (see
// setListSection), the entries the other copy added since this store last read
// that section are kept after its own.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class SettingsIni : public QObject
{
    Q_OBJECT
public:
    explicit SettingsIni(const QString &path, QObject *parent = nullptr);
    ~SettingsIni() override;

    // Where the settings of a program in programDir live: "kalto.ini" beside the
    // program when that file exists (also when it cannot be written: it is read,
    // and its writes fail), or when the folder can be written; otherwise
    // "kalto.ini" in the user's configuration folder.
    static QString locate(const QString &programDir);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    // All keys of a section with their values, in file order, from one look at the file.
    QList<QPair<QString, QString>> readSection(const QString &section) const;

    // Each returns false when the file could not be replaced (in a batch: when it
    // will not be); errorText() then says why.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    // Removes the section's header and all its keys.
    bool eraseSection(const QString &section);

    // Batches nest; only the outermost end looks at the file again and writes
    // it, when anything changed. endBatch returns false when that write failed.
    void beginBatch();
    bool endBatch();
    // Ends every open batch, writing what they gathered: the last step before the
    // store goes.
    bool finish();

    // A section holding a list: keys "file<k>" numbered from firstNumber and a
    // "count". emptyEntries says whether an empty value is an entry. The other
    // copy's entries kept at a rewrite stop where the list holds maxEntries
    // (0: no limit); a list this store writes longer itself stays as it is.
    void setListSection(const QString &section, int firstNumber, bool emptyEntries,
                        int maxEntries = 0);

    const QString &errorText() const { return m_errorText; }

    struct Snapshot;

private:
    struct Op
    {
        bool erase = false;
        QString section, key, value;
    };
    struct ListShape
    {
        int firstNumber = 1;
        bool emptyEntries = false;
        int maxEntries = 0;
    };

    const Snapshot &current() const;
    void noteRead(const QString &section, const Snapshot &s) const;
    void forgetRead() const;
    QStringList entries(const Snapshot &s, const QString &section) const;
    void apply(const Op &op);
    bool change(const Op &op);
    bool commit();

    QString m_path;
    QString m_errorText;
    int m_depth = 0;
    mutable std::unique_ptr<Snapshot> m_batch; // the file as the batch found it, with its writes
    mutable std::unique_ptr<Snapshot> m_once;  // a read outside a batch
    QList<Op> m_ops;
    QHash<QString, ListShape> m_lists; // by lower-case name
    // Per list section: its entries when this store last read or wrote it.
    mutable QHash<QString, QStringList> m_seen;
    mutable bool m_seenTaken = false;
    // Per list section erased in this batch: its entries just before.
    QHash<QString, QStringList> m_beforeErase;
};
