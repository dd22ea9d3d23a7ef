#pragma once
// The local links of a page: every href, src, srcset entry, action, CSS url()
// and @import that points to a file of this computer, and those whose file
// is missing, with letter case compared exactly as a web server on Linux
// compares it. Addresses with a scheme ("https:", "mailto:") or a host
// ("//cdn...") are not looked at, nor values that PHP writes.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace checks {

struct LinkReference
{
    qsizetype offset = 0; // of the address in the text
    qsizetype length = 0;
    QString address; // as written, entities decoded
};

// The references in text; with css the whole text is a style sheet.
QList<LinkReference> findLinkReferences(const QString &text, bool css);

struct LinkProblem
{
    LinkReference reference;
    QString message;
};

class LinkChecker
{
public:
    // Relative addresses count from documentDir, those starting with "/" from
    // siteRoot; either may be empty, and its addresses are then not checked.
    LinkChecker(QString documentDir, QString siteRoot);

    // The file an address stands for, or an empty string when it is not
    // checked (not local, or its folder is not known).
    QString localPath(const QString &address) const;
    // Empty when the address is fine, else what is wrong in Czech.
    QString problem(const QString &address);
    QList<LinkProblem> check(const QList<LinkReference> &references);

private:
    // The names in folder, read once.
    const QSet<QString> &entries(const QString &folder);

    QString m_documentDir;
    QString m_siteRoot;
    QHash<QString, QSet<QString>> m_entries;
};

} // namespace checks
