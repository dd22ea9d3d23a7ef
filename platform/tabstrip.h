#pragma once
// The tab strip of the main window: tabs drawn as buttons that wrap into
// several rows when they do not fit in one and light up under the mouse, and
// one page area below them in which the pages (the editors) lie, one in front.
//
// Setting the tab index from the program only moves the highlighted tab; the
// page in front changes through bringToFront. The strip emits changed only
// when the user selects a tab.

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QStackedWidget;

class TabStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    int count() const { return int(m_captions.size()); }
    const QStringList &tabs() const { return m_captions; }
    void addTab(const QString &caption, QWidget *page);
    // Removes tab i; its page is taken out of the page area, not destroyed.
    void removeTab(int i);
    void setCaption(int i, const QString &caption);

    int tabIndex() const { return m_index; }
    void setTabIndex(int i);

    void bringToFront(QWidget *page);
    QWidget *pageInFront() const;
    QAbstractButton *tabButton(int i) const;
    // A bar below the page area, as wide as it (shown and hidden by its owner).
    void setBottomBar(QWidget *bar);
    // What stands in the page area while there is no tab.
    void setEmptyPage(QWidget *page);

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void highlight();
    void showCaption(int i);

    QStringList m_captions;
    QList<QAbstractButton *> m_buttons;
    int m_index = -1;
    QWidget *m_tabRow;
    QStackedWidget *m_pages;
    QWidget *m_emptyPage = nullptr;
};
