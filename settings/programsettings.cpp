#include "settings/programsettings.h"

#include "platform/inivalue.h"
#include "settings/history.h"
#include "settings/settingsini.h"
#include "settings/settingskeys.h"

#include <QHash>
#include <QMap>

#include <climits>

namespace {

// A path with a line break cannot stand on a line of the settings file; such a
// file is simply not recorded there.
bool recordable(const QString &path)
{
    return !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r'));
}

// A section's keys (lower case, as keys do not depend on case) with their values.
QHash<QString, QString> keyTable(const QList<QPair<QString, QString>> &section)
{
    // Lookups in the table have to use lower-case keys.
    QHash<QString, QString> table;
    for (const auto &entry : section)
        table.insert(entry.first.toLower(), entry.second);
    return table;
}

// The number k of a key "file<k>" (decimal, no leading zeros), or -1.
qint64 fileKeyNumber(const QString &lowerKey)
{
    if (!lowerKey.startsWith(settingskeys::FilePrefix))
        return -1;
    const QString digits = lowerKey.mid(settingskeys::FilePrefix.size());
    // Eighteen digits always fit a qint64, so the conversion cannot overflow. Refusing leading
    // zeros gives each number one key: "file0" is 0, while "file07" and "file" are -1.
    if (digits.isEmpty() || digits.size() > 18 ||
        (digits.size() > 1 && digits.at(0) == QLatin1Char('0')))
        return -1;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return digits.toLongLong();
}

} // namespace

ProgramSettings::ProgramSettings(QObject *parent) : QObject(parent) {}

ProgramSettings::~ProgramSettings() = default;

void ProgramSettings::open(const QString &programDir)
{
    delete m_ini;
    m_ini = new SettingsIni(SettingsIni::locate(programDir), this);
    // Where another copy of the program runs too, its recent files and reopen
    // entries survive the rewrites of these lists at our close.
    m_ini->setListSection(settingskeys::AutoFiles, 0, true);
    m_ini->setListSection(settingskeys::History, 1, false, history::maxEntries);
}

void ProgramSettings::close()
{
    if (!m_ini)
        return;
    // check() takes the path and the reason from m_ini, so it has to run before the deletion.
    check(m_ini->finish());
    delete m_ini;
    m_ini = nullptr;
}

void ProgramSettings::beginBatch()
{
    if (m_ini)
        m_ini->beginBatch();
}

void ProgramSettings::endBatch()
{
    if (m_ini)
        check(m_ini->endBatch());
}

void ProgramSettings::check(bool ok)
{
    if (ok || m_failureReported || !m_ini)
        return;
    // Set before the signal, so that a failed write caused by a receiver is not reported again. It
    // is never reset, not even by another open().
    m_failureReported = true;
    Q_EMIT writeFailed(m_ini->path(), m_ini->errorText());
}

ProgramSettings::Options ProgramSettings::options() const
{
    Options o;
    if (!m_ini)
        return o;
    o.keepPanel = m_ini->readBool(settingskeys::Main, settingskeys::Panel, false);
    o.reopen = m_ini->readBool(settingskeys::Main, settingskeys::AutoOpen, false);
    o.smartEnter = m_ini->readBool(settingskeys::Main, settingskeys::EnterJump, false);
    return o;
}

void ProgramSettings::setOptions(const Options &options)
{
    if (!m_ini)
        return;
    check(m_ini->writeBool(settingskeys::Main, settingskeys::Panel, options.keepPanel));
    check(m_ini->writeBool(settingskeys::Main, settingskeys::AutoOpen, options.reopen));
    check(m_ini->writeBool(settingskeys::Main, settingskeys::EnterJump, options.smartEnter));
}

ProgramSettings::PanelState ProgramSettings::panelState() const
{
    PanelState s;
    if (!m_ini)
        return s;
    // The defaults come from PanelState itself, so they are kept in one place.
    s.shown = m_ini->readBool(settingskeys::Main, settingskeys::PanelShown, s.shown);
    s.filter = m_ini->readInteger(settingskeys::Main, settingskeys::Filter, s.filter);
    s.width = m_ini->readInteger(settingskeys::Main, settingskeys::PanelSize, s.width);
    return s;
}

void ProgramSettings::setPanelState(const PanelState &state)
{
    if (!m_ini)
        return;
    check(m_ini->writeBool(settingskeys::Main, settingskeys::PanelShown, state.shown));
    check(m_ini->writeInteger(settingskeys::Main, settingskeys::PanelSize, state.width));
    check(m_ini->writeInteger(settingskeys::Main, settingskeys::Filter, state.filter));
}

ProgramSettings::RecentFiles ProgramSettings::recentFiles() const
{
    RecentFiles recent;
    if (!m_ini)
        return recent;
    // One look at the file: a corrupt count cannot make the loop read on and on,
    // as it stops at the first entry that is missing.
    const QHash<QString, QString> keys = keyTable(m_ini->readSection(settingskeys::History));
    const int n = inivalue::readInteger(keys.value(settingskeys::Count), 0);
    // With a count of 5 and only file1, file2 and file4 present, two paths come back and complete
    // stays false. A count of 0 gives an empty, complete list. The 64-bit k can pass the largest
    // int count without overflowing.
    for (qint64 k = 1; k <= n; ++k) {
        const QString v = keys.value(settingskeys::fileKey(k));
        if (v.isEmpty())
            return recent;
        recent.paths.append(v);
    }
    recent.complete = true;
    return recent;
}

void ProgramSettings::setRecentFiles(const QStringList &paths)
{
    if (!m_ini)
        return;
    // Without the erasure, entries of a longer old list would remain beyond the new ones.
    check(m_ini->eraseSection(settingskeys::History));
    // Counts only the paths written, so a path left out leaves no gap at which recentFiles() would
    // stop: of three paths with the second refused, the others become file1 and file2.
    int written = 0;
    for (const QString &path : paths) {
        if (recordable(path))
            check(
                m_ini->writeString(settingskeys::History, settingskeys::fileKey(++written), path));
    }
    check(m_ini->writeInteger(settingskeys::History, settingskeys::Count, written));
}

QStringList ProgramSettings::reopenList() const
{
    if (!m_ini)
        return {};
    const QHash<QString, QString> keys = keyTable(m_ini->readSection(settingskeys::AutoFiles));
    const int n = inivalue::readInteger(keys.value(settingskeys::Count), 0);
    QMap<qint64, QString> entries;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const qint64 k = fileKeyNumber(it.key());
        if (k >= 0 && k < n)
            entries.insert(k, it.value());
    }
    // A number missing between recorded entries is an empty entry, a blank
    // document in its place. A corrupt count or number cannot make thousands
    // of blank documents: past a limit the holes are skipped, and after the
    // last entry there are none.
    constexpr qint64 maxHoles = 100;
    QStringList list;
    qint64 next = 0, holes = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        for (; next < it.key() && holes < maxHoles; ++next, ++holes)
            list.append(QString());
        list.append(it.value());
        next = it.key() + 1;
    }
    return list;
}

void ProgramSettings::resetReopenList()
{
    if (!m_ini)
        return;
    check(m_ini->eraseSection(settingskeys::AutoFiles));
    // The next appendToReopenList() then starts again at file0.
    check(m_ini->writeInteger(settingskeys::AutoFiles, settingskeys::Count, 0));
}

void ProgramSettings::appendToReopenList(const QString &path)
{
    if (!m_ini || !recordable(path))
        return;
    // A negative count is taken as 0, and the upper bound keeps c + 1 within int. Within a batch
    // the read sees the batch's earlier writes, so repeated calls number their entries onwards.
    const int c =
        qBound(0, m_ini->readInteger(settingskeys::AutoFiles, settingskeys::Count, 0), INT_MAX - 1);
    // The entry goes before the count: if the second write fails, the entry lies beyond the count
    // and reopenList() ignores it.
    check(m_ini->writeString(settingskeys::AutoFiles, settingskeys::fileKey(c), path));
    check(m_ini->writeInteger(settingskeys::AutoFiles, settingskeys::Count, c + 1));
}
