/*
 * Shows a growing list of results in a flat tree view and turns clicks and keys on it into
 * signals; acting on them is left to whoever listens. Rows enter through addRows(), which appends
 * them to the model and then lets updateColumns() reveal the columns that have something to say.
 * The model and the delegate both take the text column from shownText(), so the text measured by
 * the view and the text painted with its mark are cut alike. The panel filters the view's key
 * presses, and what Esc means there depends on the busy state.
 */
#include "platform/resultspanel.h"

#include "platform/displaytext.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The order here is the order on screen. ColumnCount must stay last, as the model returns it as
// the number of columns.
enum Column { Place, Line, ColumnNumber, Kind, Text, ColumnCount };

// How much of a long line is shown before its mark: a minified page has lines
// of megabytes, and the row only has to show where the match stands.
constexpr int ContextBefore = 60;
// Counted from where the shown part starts; the ellipses come on top of it.
constexpr int ShownLength = 300;

// The mark is counted in the shortened text, a leading ellipsis included, and not in the row's
// full text.
struct ShownText
{
    QString text;
    int markStart = -1;
    int markLength = 0;
};

// Drops the indentation, cuts a long line around its mark and moves the mark along. A mark at 1000
// in an unindented line makes the text start at 940; with the ellipsis in front, the mark then
// stands at 1 + 1000 - 940 = 61. These offsets hold as long as displaytext::visible() keeps the
// number of characters.
ShownText shownText(const ResultRow &row)
{
    int start = 0;
    while (start < row.text.size() && (row.text[start] == u' ' || row.text[start] == u'\t'))
        ++start;
    bool cutBefore = false;
    // The distance is taken from the first character after the indentation, so deep indentation
    // alone does not cause a cut.
    if (row.markStart >= 0 && row.markStart - start > ContextBefore) {
        start = row.markStart - ContextBefore;
        cutBefore = true;
    }
    if (start > row.text.size())
        start = int(row.text.size());
    const bool cutAfter = row.text.size() - start > ShownLength;
    const QString prefix = cutBefore ? QStringLiteral("…") : QString();
    ShownText shown;
    shown.text = prefix + displaytext::visible(row.text.mid(start, ShownLength)) +
                 (cutAfter ? QStringLiteral("…") : QString());
    // A mark that begins within the dropped indentation is left out, and the row is then drawn
    // plain.
    if (row.markStart >= start) {
        shown.markStart = int(prefix.size()) + row.markStart - start;
        // The mark ends before the closing ellipsis. In the example above, a mark of 5000 in a
        // line cut at both ends is limited to 302 - 61 - 1 = 240.
        shown.markLength = qBound(0, row.markLength,
                                  int(shown.text.size()) - shown.markStart - (cutAfter ? 1 : 0));
    }
    return shown;
}

} // namespace

// Keeps the rows in full; shortening happens only when they are shown. The panel and the delegate
// read rows directly, but changes must go through append() and reset(), which tell the view about
// them.
class ResultsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    QList<ResultRow> rows;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent is a row, and rows have no children; without this the tree view would
        // find the whole list again under each row.
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const ResultRow &row = rows[index.row()];
        if (role == Qt::TextAlignmentRole &&
            (index.column() == Line || index.column() == ColumnNumber))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole && index.column() == Place && !row.filePath.isEmpty())
            return displaytext::wrapped(displaytext::visible(row.filePath));
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case Place:
            return displaytext::visible(row.place);
        case Line:
            // An unknown line or column is 0 and stays blank.
            return row.line > 0 ? QString::number(row.line) : QString();
        case ColumnNumber:
            return row.column > 0 ? QString::number(row.column) : QString();
        case Kind:
            return row.kind;
        case Text:
            return shownText(row).text;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case Place:
            return QStringLiteral("Soubor");
        case Line:
            return QStringLiteral("Řádek");
        case ColumnNumber:
            return QStringLiteral("Sloupec");
        case Kind:
            return QStringLiteral("Druh");
        case Text:
            return QStringLiteral("Text");
        }
        return {};
    }
    void append(const QList<ResultRow> &more)
    {
        // An empty batch must stop here, since its last index would come before its first. The
        // range is inclusive: 5 rows added to 10 are announced as 10 to 14.
        if (more.isEmpty())
            return;
        beginInsertRows({}, int(rows.size()), int(rows.size() + more.size() - 1));
        rows.append(more);
        endInsertRows();
    }
    void reset()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }
};

namespace {

// Draws the text column with its marked part in bold on a faint grey,
// readable in light and dark palettes alike.
class MarkedTextDelegate : public QStyledItemDelegate
{
public:
    // The model is held by reference, because painting needs the row's mark, which data() does not
    // hand out.
    MarkedTextDelegate(const ResultsModel &model, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    // Cells of other columns and rows without a mark go to the base class; just the marked text is
    // put together by hand.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (index.column() != Text || index.row() >= m_model.rows.size()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const ShownText shown = shownText(m_model.rows[index.row()]);
        if (shown.markStart < 0 || shown.markLength <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With its text removed, the style draws the cell's background, selection and focus; the
        // three pieces of text follow on top.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const bool selected = opt.state & QStyle::State_Selected;
        const QColor textColour =
            opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QRect rect = opt.rect.adjusted(4, 0, -2, 0);
        const QString before = shown.text.left(shown.markStart);
        const QString marked = shown.text.mid(shown.markStart, shown.markLength);
        const QString after = shown.text.mid(shown.markStart + shown.markLength);
        QFont bold = opt.font;
        bold.setBold(true);

        painter->save();
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        painter->setPen(textColour);
        const int beforeWidth = opt.fontMetrics.horizontalAdvance(before);
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, before);
        // Each piece starts where the one before it ended, so each must be measured in the font it
        // is drawn with: the marked one in bold, which may be wider.
        rect.setLeft(rect.left() + beforeWidth);
        const QFontMetrics boldMetrics(bold);
        const int markedWidth = boldMetrics.horizontalAdvance(marked);
        // A grey of the text's own colour: a tint of the selection colour made
        // a row whose whole text is marked look selected.
        QColor tint = opt.palette.color(QPalette::Text);
        // On a selected row the tint is fully transparent, leaving the selection colour as it is
        // and only the bold type to show the mark.
        tint.setAlpha(selected ? 0 : 28);
        painter->fillRect(
            QRect(rect.left(), opt.rect.top() + 1, markedWidth, opt.rect.height() - 2), tint);
        painter->setFont(bold);
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, marked);
        rect.setLeft(rect.left() + markedWidth);
        painter->setFont(opt.font);
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, after);
        painter->restore();
    }

private:
    const ResultsModel &m_model;
};

} // namespace

ResultsPanel::ResultsPanel(QWidget *parent) : QWidget(parent)
{
    m_model = new ResultsModel(this);
    m_view = new QTreeView(this);
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true); // keeps 100,000 rows quick to add and scroll
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the view is given as its parent too.
    m_view->setItemDelegate(new MarkedTextDelegate(*m_model, m_view));
    m_view->header()->setStretchLastSection(true);
    m_view->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The view has the keyboard focus, so its keys reach the panel only through this filter.
    m_view->installEventFilter(this);
    connect(m_view, &QTreeView::activated, this,
            [this](const QModelIndex &index) { Q_EMIT activated(index.row()); });

    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_status = new QLabel(this);
    // Anything in the status that looks like markup is shown as written.
    m_status->setTextFormat(Qt::PlainText);
    m_stop = new QToolButton(this);
    m_stop->setText(QStringLiteral("Zastavit"));
    m_stop->setToolTip(QStringLiteral("Zastavit (Esc)"));
    m_stop->hide();
    connect(m_stop, &QToolButton::clicked, this, &ResultsPanel::stopRequested);
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("×"));
    m_close->setToolTip(QStringLiteral("Zavřít"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &ResultsPanel::closeRequested);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 2, 2);
    bar->addWidget(m_title);
    bar->addSpacing(8);
    bar->addWidget(m_status, 1);
    bar->addWidget(m_stop);
    bar->addWidget(m_close);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(m_view, 1);
    setFocusProxy(m_view);
    // With no rows yet, this hides every column but the text.
    updateColumns({});
}

void ResultsPanel::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString ResultsPanel::title() const
{
    return m_title->text();
}

// Title, status and busy state are left alone. The flags must go back with the rows, or columns of
// the former results would stay shown over the new ones.
void ResultsPanel::clear()
{
    m_model->reset();
    m_anyPlace = m_anyLine = m_anyColumn = m_anyKind = false;
    updateColumns({});
}

void ResultsPanel::addRows(const QList<ResultRow> &rows)
{
    // Asked before the append, after which the list would no longer look empty.
    const bool wasEmpty = m_model->rows.isEmpty();
    m_model->append(rows);
    // This must come before the widths are set, as hidden columns are not measured.
    updateColumns(rows);
    // Only the first rows decide the column widths: measuring every row that
    // arrives would cost more than the search that found them.
    if (wasEmpty && !rows.isEmpty()) {
        for (int c : {Place, Line, ColumnNumber, Kind})
            if (!m_view->isColumnHidden(c))
                m_view->resizeColumnToContents(c);
    }
}

void ResultsPanel::setStatus(const QString &text)
{
    m_status->setText(text);
}

QString ResultsPanel::status() const
{
    return m_status->text();
}

// Besides showing the button, this decides whether Esc asks to stop or to leave.
void ResultsPanel::setBusy(bool busy)
{
    m_busy = busy;
    m_stop->setVisible(busy);
}

int ResultsPanel::rowCount() const
{
    return int(m_model->rows.size());
}

// index must lie between 0 and rowCount() - 1. The reference is good only until rows are added or
// cleared.
const ResultRow &ResultsPanel::row(int index) const
{
    return m_model->rows.at(index);
}

int ResultsPanel::currentRow() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void ResultsPanel::focusFirstRow()
{
    if (m_model->rows.isEmpty()) {
        // An empty list takes the focus as well, so that Esc works there.
        m_view->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A column that stays shown: keys move the selection from a current index
    // only when it stands in a shown column.
    const QModelIndex first = m_model->index(0, Text);
    m_view->setCurrentIndex(first);
    m_view->scrollTo(first);
    m_view->setFocus(Qt::OtherFocusReason);
}

bool ResultsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (m_busy)
                Q_EMIT stopRequested();
            else
                Q_EMIT leaveRequested();
            // Handled here, so the view does not get the key as well. Esc with a modifier passes
            // through.
            return true;
        }
        // Enter on the current row, also where the style would not activate on it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Taken even without a current row. Since the view never sees the key, one press
            // cannot activate the row a second time through the view's own signal.
            if (const int current = currentRow(); current >= 0)
                Q_EMIT activated(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ResultsPanel::updateColumns(const QList<ResultRow> &added)
{
    for (const ResultRow &row : added) {
        m_anyPlace |= !row.place.isEmpty();
        m_anyLine |= row.line > 0;
        m_anyColumn |= row.column > 0;
        m_anyKind |= !row.kind.isEmpty();
    }
    m_view->setColumnHidden(Place, !m_anyPlace);
    m_view->setColumnHidden(Line, !m_anyLine);
    m_view->setColumnHidden(ColumnNumber, !m_anyColumn);
    m_view->setColumnHidden(Kind, !m_anyKind);
}
