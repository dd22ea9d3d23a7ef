/*
 * Keeps the list of recent paths and the menu's items in step: the item at position i stands for
 * the path at position i and carries i as its data. Each change of the list rebuilds all items,
 * while captions and the enabled state are refreshed whenever the menu is about to show. A click
 * leads through history_open() to the chosen() signal; opening the file is left to its receiver.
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
    : QObject(parent), Otevtposledn1(menu), m_isOpen(std::move(isOpen))
{
    // Captions depend on the current folder and on the open documents, both of which can change
    // between two showings.
    connect(Otevtposledn1, &QMenu::aboutToShow, this, &RecentFiles::Otevtposledn1Click);
}

void RecentFiles::load(const QStringList &paths)
{
    HistoryList = paths;
    rebuildHistoryItems();
}

void RecentFiles::HistoryAdd(const QString &path)
{
    history::add(HistoryList, path);
    rebuildHistoryItems();
}

void RecentFiles::rebuildHistoryItems()
{
    // An item may be the one whose click is being handled: it goes once that is over.
    while (!HistoryItems.isEmpty()) {
        QAction *item = HistoryItems.takeLast();
        // Takes the item off the menu at once, though the object lives on until the event loop
        // deletes it.
        Otevtposledn1->removeAction(item);
        item->deleteLater();
    }
    for (int i = 0; i < HistoryList.size(); ++i) {
        auto *item = new QAction(history::menuCaption(HistoryList.at(i)), Otevtposledn1);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item] { history_open(item); });
        Otevtposledn1->addAction(item);
        HistoryItems.append(item);
    }
}

void RecentFiles::Otevtposledn1Click()
{
    QString base = QDir::currentPath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A very long name is cut in its middle, whole in the item's tooltip.
    const QFontMetrics fm(Otevtposledn1->font());
    const QScreen *screen = Otevtposledn1->screen();
    // A screen 1920 pixels wide leaves 960 for a name.
    const int room = screen ? screen->availableGeometry().width() / 2 : 600;
    Otevtposledn1->setToolTipsVisible(true);
    for (int i = 0; i < HistoryItems.size() && i < HistoryList.size(); ++i) {
        QAction *item = HistoryItems.at(i);
        item->setText(history::relativeCaption(base, HistoryList.at(i)));
        // Clears the tooltip of an earlier showing, as the name may fit now that the base folder
        // differs.
        item->setToolTip(QString());
        const QString shown = displaytext::visible(paths::relativePath(base, HistoryList.at(i)));
        if (fm.horizontalAdvance(shown) > room) {
            item->setText(history::menuCaption(fm.elidedText(shown, Qt::ElideMiddle, room)));
            item->setToolTip(displaytext::wrapped(shown));
        }
        item->setEnabled(!m_isOpen(HistoryList.at(i)));
    }
}

void RecentFiles::history_open(QAction *sender)
{
    const int i = sender->data().toInt();
    // The index is checked against the list as it is now, which may be shorter than when the item
    // was made.
    if (i < 0 || i >= HistoryList.size())
        return;
    Q_EMIT chosen(HistoryList.at(i));
}
