/*
 * Keeps a row of wrapping tab buttons above a stack of pages, with captions, buttons and pages
 * held in the same order so that one index serves all three. A click moves the highlight and emits
 * changed, but the page in front is switched separately through bringToFront. After the tabs or
 * the index change, highlight brings the checked buttons and the visible widgets in line with
 * them. Captions are kept whole in m_captions and fitted to the strip's width again on each
 * resize.
 */
#include "platform/tabstrip.h"

#include "platform/displaytext.h"

#include <QLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A caption shows a file name as it is: an "&" is no access key.
QString buttonText(QString caption)
{
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Room left around a tab button's text by the layout's margins (FlowLayout).
constexpr int rowMargins = 4;

// Lays its items out left to right and wraps them into new rows.
class FlowLayout : public QLayout
{
public:
    // The left and right margins add up to rowMargins, which showCaption subtracts; change them
    // together.
    explicit FlowLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(2, 2, 2, 2); }
    ~FlowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // Gives null past the end, which is how Qt's walk over a layout's items knows to stop.
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override
    {
        return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run: the rows are worked out for this width without moving an item.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        // The largest single item is enough, since at the narrowest each button can have a row of
        // its own.
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Places the items, or only measures when apply is false, and returns the height used
    // including margins. In a width of 100 the area spans 2 to 98: items 40 wide go to x = 2 and
    // 44, and a third at 86 would end at 126, so it wraps.
    int arrange(const QRect &rect, bool apply) const
    {
        const QMargins m = contentsMargins();
        const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        const int gap = 2;
        int x = area.x(), y = area.y(), rowHeight = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            // QRect::right() is one less than the true edge, hence the + 1. A rowHeight of 0 marks
            // the start of a row, where an item stays even if it is too wide, as wrapping would
            // gain nothing.
            if (x + hint.width() > area.right() + 1 && rowHeight > 0) {
                x = area.x();
                y += rowHeight + gap;
                rowHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap;
            rowHeight = qMax(rowHeight, hint.height());
        }
        if (m_items.isEmpty())
            return 0;
        return y + rowHeight - rect.y() + m.bottom();
    }

    QList<QLayoutItem *> m_items;
};

} // namespace

TabStrip::TabStrip(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabRow = new QWidget(this);
    new FlowLayout(m_tabRow);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_tabRow);
    column->addWidget(m_pages, 1);
}

void TabStrip::addTab(const QString &caption, QWidget *page)
{
    auto *button = new QToolButton(m_tabRow);
    button->setCheckable(true);
    button->setAutoRaise(true);          // lights up under the mouse
    button->setFocusPolicy(Qt::NoFocus); // the Tab key does not stop on the strip
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(button, &QToolButton::clicked, this, [this, button] {
        // Looked up at the time of the click, because removing tabs shifts the positions.
        const int i = int(m_buttons.indexOf(button));
        // A click toggles a checkable button, so clicking the selected tab unchecks it; highlight,
        // called from here, checks it again.
        setTabIndex(i);
        Q_EMIT changed();
    });
    m_tabRow->layout()->addWidget(button);
    m_captions.append(caption);
    m_buttons.append(button);
    // Needs the caption and the button both in their lists already, as it reads them by index.
    showCaption(count() - 1);
    m_pages->addWidget(page);
    highlight();
}

void TabStrip::removeTab(int i)
{
    if (i < 0 || i >= count())
        return;
    QWidget *page = m_pages->widget(i);
    m_pages->removeWidget(page);
    delete m_buttons.takeAt(i);
    m_captions.removeAt(i);
    // Removing the last of three tabs while it is selected moves the index from 2 to 1; removing
    // the only tab gives -1.
    if (m_index >= count())
        m_index = count() - 1;
    highlight();
}

void TabStrip::setCaption(int i, const QString &caption)
{
    if (i < 0 || i >= count())
        return;
    m_captions[i] = caption;
    showCaption(i);
}

void TabStrip::setTabIndex(int i)
{
    // An index out of range leaves the selection as it is, or sets -1 when there are no tabs.
    m_index = (i >= 0 && i < count()) ? i : (count() == 0 ? -1 : m_index);
    highlight();
}

void TabStrip::bringToFront(QWidget *page)
{
    m_pages->setCurrentWidget(page);
}

QWidget *TabStrip::pageInFront() const
{
    return m_pages->currentWidget();
}

QAbstractButton *TabStrip::tabButton(int i) const
{
    return m_buttons.value(i);
}

void TabStrip::showCaption(int i)
{
    // Control characters show as symbols; a caption wider than the strip is
    // cut in the middle, keeping its start and its extension.
    QAbstractButton *button = m_buttons.at(i);
    const QString shown = displaytext::visible(m_captions.at(i));
    button->setText(buttonText(shown));
    button->setToolTip(displaytext::wrapped(shown));
    const QFontMetrics fm(button->font());
    // What the style adds around the text, measured while the button still holds the whole
    // caption.
    const int frame = button->sizeHint().width() - fm.horizontalAdvance(shown);
    // A strip 300 wide with a frame of 12 leaves 300 - 4 - 12 = 284 for text; a very narrow strip
    // still grants eight average characters.
    const int room = qMax(fm.averageCharWidth() * 8, width() - rowMargins - frame);
    if (fm.horizontalAdvance(shown) > room)
        button->setText(buttonText(fm.elidedText(shown, Qt::ElideMiddle, room)));
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Starts from the full captions, so a shortened one grows back when the strip widens.
    for (int i = 0; i < count(); ++i)
        showCaption(i);
}

void TabStrip::setBottomBar(QWidget *bar)
{
    bar->setParent(this);
    layout()->addWidget(bar);
}

void TabStrip::setEmptyPage(QWidget *page)
{
    m_emptyPage = page;
    page->setParent(this);
    // In the page area's place, before anything below it.
    static_cast<QVBoxLayout *>(layout())->insertWidget(2, page, 1);
    highlight();
}

void TabStrip::highlight()
{
    // setChecked does not emit clicked, so this never leads to changed being emitted.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == m_index);
    m_tabRow->setVisible(!m_buttons.isEmpty());
    // Without an empty page the page area stays visible even when there are no tabs.
    if (m_emptyPage) {
        m_pages->setVisible(!m_buttons.isEmpty());
        m_emptyPage->setVisible(m_buttons.isEmpty());
    }
}
