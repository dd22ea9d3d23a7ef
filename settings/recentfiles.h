#pragma once
// The recent files: full paths, the most recent first, and one item each in
// the "Otevřít poslední" menu.

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

class RecentFiles : public QObject
{
    Q_OBJECT
public:
    // isOpen tells a file open in a document: its item is disabled.
    RecentFiles(QMenu *menu, std::function<bool(const QString &)> isOpen, QObject *parent);

    const QStringList &list() const { return m_paths; }
    // The list as the settings file keeps it, with its items.
    void load(const QStringList &paths);

    void add(const QString &path);
    // Before the menu shows (the window calls it): captions relative to the
    // current folder, items of open files disabled.
    void prepareMenu();

Q_SIGNALS:
    // An item was clicked: the file to open.
    void chosen(const QString &path);

private:
    void rebuildItems();
    void openItem(QAction *sender);

    QMenu *m_menu;
    std::function<bool(const QString &)> m_isOpen;
    QStringList m_paths;
    QList<QAction *> m_items;
};
