/*
 * Mirrors a list of file paths as actions in a menu, item i standing for path i. Loading or adding
 * changes the list and then rebuilds the items, which keeps the index stored in each one valid.
 * Captions relative to the current folder and the disabled state are set only by prepareMenu, so
 * it must run before each showing. A click turns the stored index back into a path and emits it.
 */
#include "settings/recentfiles.h"

#include "platform/displaytext.h"
#include "platform/paths.h"
#include "settings/history.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScreen>

RecentFiles::RecentFiles(QMenu *menu, std::function<bool(const QString &)> isOpen, QObject *parent)
    : QObject(parent), m_menu(menu), m_isOpen(std::move(isOpen))
{
}

void RecentFiles::load(const QStringList &paths)
{
    m_paths = paths;
    rebuildItems();
}

void RecentFiles::add(const QString &path)
{
    history::add(m_paths, path);
    rebuildItems();
}

void RecentFiles::rebuildItems()
{
    // An item may be the one whose click is being handled: it goes once that is over.
    while (!m_items.isEmpty()) {
        QAction *item = m_items.takeLast();
        m_menu->removeAction(item);
        item->deleteLater();
    }
    for (int i = 0; i < m_paths.size(); ++i) {
        auto *item = new QAction(history::menuCaption(m_paths.at(i)), m_menu);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item] { openItem(item); });
        m_menu->addAction(item);
        m_items.append(item);
    }
}

void RecentFiles::prepareMenu()
{
    QString base = QDir::currentPath();
    // The root folder already ends in a slash; "/home/a" becomes "/home/a/".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A very long name is cut in its middle, whole in the item's tooltip.
    const QFontMetrics fm(m_menu->font());
    const QScreen *screen = m_menu->screen();
    // In pixels: a screen 1920 wide leaves 960 for a name.
    const int room = screen ? screen->availableGeometry().width() / 2 : 600;
    m_menu->setToolTipsVisible(true);
    for (int i = 0; i < m_items.size() && i < m_paths.size(); ++i) {
        QAction *item = m_items.at(i);
        item->setText(history::relativeCaption(base, m_paths.at(i)));
        // Clears the tooltip of an earlier showing, when the name may have been too long relative
        // to another folder.
        item->setToolTip(QString());
        const QString shown = displaytext::visible(paths::relativePath(base, m_paths.at(i)));
        if (fm.horizontalAdvance(shown) > room) {
            item->setText(history::menuCaption(fm.elidedText(shown, Qt::ElideMiddle, room)));
            item->setToolTip(displaytext::wrapped(shown));
        }
        item->setEnabled(!m_isOpen(m_paths.at(i)));
    }
}

void RecentFiles::openItem(QAction *sender)
{
    const int i = sender->data().toInt();
    if (i < 0 || i >= m_paths.size())
        return;
    Q_EMIT chosen(m_paths.at(i));
}
