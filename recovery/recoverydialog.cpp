/*
 * Shows the rows as ticked list items and turns clicks into signals that carry the indexes of the
 * ticked rows. The dialog handles no document itself: whoever receives restoreRequested or
 * discardRequested does the work, and removeRows() then shortens the list or closes the dialog.
 * Each item keeps its index from the constructor's list, so indexes stay valid while rows
 * disappear.
 */
#include "recovery/recoverydialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

RecoveryDialog::RecoveryDialog(const QList<Row> &rows, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Obnova neuložených dokumentů"));
    auto *intro = new QLabel(QStringLiteral("Program minule skončil dřív, než byly tyto dokumenty "
                                            "uloženy. Zaškrtnuté dokumenty můžete obnovit, nebo "
                                            "zahodit; ostatní počkají na příští spuštění."),
                             this);
    intro->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("Dokument"), QStringLiteral("Složka"),
                             QStringLiteral("Poslední změna"), QStringLiteral("Poznámka")});
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        auto *item = new QTreeWidgetItem(m_list, {r.name, r.folder, r.changed, r.note});
        // With rows 0, 1 and 2, removing row 1 leaves the last item at position 1, yet it still
        // reports 2.
        item->setData(0, Qt::UserRole, i);
        item->setCheckState(0, Qt::Checked);
        item->setToolTip(1, r.folder);
    }
    for (int c = 0; c < 4; ++c)
        m_list->resizeColumnToContents(c);
    // Connected only after the items are filled in: setCheckState() above emits itemChanged, and
    // updateButtons() uses buttons that are not created until further down.
    connect(m_list, &QTreeWidget::itemChanged, this, &RecoveryDialog::updateButtons);

    auto *buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(QStringLiteral("Obnovit vybrané"), QDialogButtonBox::AcceptRole);
    m_discard =
        buttons->addButton(QStringLiteral("Zahodit vybrané"), QDialogButtonBox::DestructiveRole);
    m_later = buttons->addButton(QStringLiteral("Později"), QDialogButtonBox::RejectRole);
    m_restore->setDefault(true);
    // The roles only place the buttons: none of them closes the dialog by itself.
    connect(m_restore, &QPushButton::clicked, this,
            [this] { Q_EMIT restoreRequested(tickedRows()); });
    connect(m_discard, &QPushButton::clicked, this,
            [this] { Q_EMIT discardRequested(tickedRows()); });
    connect(m_later, &QPushButton::clicked, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->addWidget(intro);
    column->addWidget(m_list, 1);
    column->addWidget(buttons);
    resize(qMax(560, m_list->header()->length() + 40), 300);
    // The first ticks were set before the connection, so the buttons are brought in line once by
    // hand; an empty list disables both.
    updateButtons();
}

QList<int> RecoveryDialog::tickedRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            rows.append(item->data(0, Qt::UserRole).toInt());
    }
    return rows;
}

void RecoveryDialog::removeRows(const QList<int> &rows)
{
    // Goes backwards, because taking an item out moves those after it up by one.
    // takeTopLevelItem() hands over ownership, hence the delete.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i) {
        if (rows.contains(m_list->topLevelItem(i)->data(0, Qt::UserRole).toInt()))
            delete m_list->takeTopLevelItem(i);
    }
    // Removing an item emits no itemChanged, so the buttons are updated here.
    if (m_list->topLevelItemCount() == 0)
        accept();
    else
        updateButtons();
}

void RecoveryDialog::updateButtons()
{
    const bool any = !tickedRows().isEmpty();
    m_restore->setEnabled(any);
    m_discard->setEnabled(any);
}
