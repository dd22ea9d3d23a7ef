#pragma once
// The left panel's file list: the filter entries, mask matching and the listing
// of a folder.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace filemask {

struct Filter
{
    QString description;
    QString mask;
};

// The filter box's entries; main/filter stores an index into this list.
const QList<Filter> &filters();

// True when name matches one of the mask's patterns (separated by ";"), "*"
// and "?" being wildcards, letter case not counting; "*.*" matches every name,
// also one without a dot.
bool matches(const QString &name, const QString &mask);

// A mask read once, for matching many names; matches as matches() does.
class Matcher
{
public:
    explicit Matcher(const QString &mask);
    bool matches(const QString &name) const;

private:
    QList<QRegularExpression> m_patterns;
};

// The names of the files in folder that match mask, sorted by name without
// regard to case; folders, hidden files and special files (devices, sockets,
// pipes, broken links) are left out.
QStringList listFiles(const QString &folder, const QString &mask);

} // namespace filemask
