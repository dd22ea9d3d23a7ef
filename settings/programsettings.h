#pragma once
// The program's settings as the main window's commands read and write them,
// kept in the settings file (see SettingsIni): the recent files, the reopen
// list, the left panel's state and the options of the Options dialog.
//
// It exists before the file is opened and after it is closed; then reads give
// their defaults and writes do nothing. A write that fails is reported once
// per run through writeFailed, and the settings are kept as they were.

#include <QObject>
#include <QString>
#include <QStringList>

class SettingsIni;

class ProgramSettings : public QObject
{
    Q_OBJECT
public:
    explicit ProgramSettings(QObject *parent = nullptr);
    ~ProgramSettings() override;

    // Opens the settings file of a program in programDir (SettingsIni::locate).
    void open(const QString &programDir);
    bool isOpen() const { return m_ini != nullptr; }
    // The settings file, or nullptr when it is not open.
    SettingsIni *file() const { return m_ini; }
    // Writes what open batches gathered and closes the file.
    void close();

    // One command's reads and writes: one look at the file, one write at the end.
    void beginBatch();
    void endBatch();
    // Reports a failed write (ok false) the first time in this run.
    void check(bool ok);

    // The options of the Options dialog, from [main].
    struct Options
    {
        bool keepPanel = false;  // the left panel keeps its state
        bool reopen = false;     // the documents of the last close are reopened
        bool smartEnter = false; // smart Enter
    };
    Options options() const;
    void setOptions(const Options &options);

    // The left panel's state, kept only while Options::keepPanel holds.
    struct PanelState
    {
        bool shown = false;
        int filter = 0;
        int width = 169;
    };
    PanelState panelState() const;
    void setPanelState(const PanelState &state);

    // The recent files, the most recent first: the entries up to the stored
    // count, up to the first one missing; complete when none was missing.
    struct RecentFiles
    {
        QStringList paths;
        bool complete = false;
    };
    RecentFiles recentFiles() const;
    // Replaces the stored list; paths that cannot stand in the file are left out.
    void setRecentFiles(const QStringList &paths);

    // The reopen list: the entries recorded below its count, in the order of
    // their numbers, a number missing between them as an empty entry (up to a
    // limit), none after the last recorded one whatever the count claims.
    QStringList reopenList() const;
    void resetReopenList();
    void appendToReopenList(const QString &path);

Q_SIGNALS:
    // The settings file at path cannot be written, for reason.
    void writeFailed(const QString &path, const QString &reason);

private:
    SettingsIni *m_ini = nullptr;
    bool m_failureReported = false;
};
