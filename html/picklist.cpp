#include "html/picklist.h"

#include "html/elementdatabase.h"
#include "html/tform2.h"
#include "platform/editor.h"
#include "platform/keychars.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Hands the list's Enter, Esc and Space to ListBox1KeyPress before the list
// acts on them itself.
class PickListKeys : public QObject
{
public:
    explicit PickListKeys(PickList *pickList) : QObject(pickList), m_pickList(pickList) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        QChar c;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            c = QChar(keychar::Enter);
        else if (key->key() == Qt::Key_Escape)
            c = QChar(keychar::Escape);
        else if (key->text().size() == 1)
            c = key->text().at(0);
        return !c.isNull() && m_pickList->ListBox1KeyPress(c);
    }

private:
    PickList *m_pickList;
};

// The element names in the order the list shows them: alphabetical without
// regard to case, names differing only in case in a fixed order.
QStringList sortedNames(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

PickList::PickList(QWidget *listParent, PickListHost &host)
    : QObject(listParent), m_host(host), ListBox1(new QListWidget(listParent)),
      Timer1(new QTimer(this))
{
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &PickList::Timer1Timer);

    ListBox1->setFixedWidth(91);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->hide();
    ListBox1->installEventFilter(new PickListKeys(this));
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &PickList::ListBox1DblClick);
    // The list hides when the focus moves elsewhere in its window; the
    // element dialog or another program taking the activation leaves it up.
    // Bound to the list, not to this object: focus moves while the window is
    // being destroyed.
    connect(qApp, &QApplication::focusChanged, ListBox1,
            [list = ListBox1](QWidget *, QWidget *now) {
                if (list->isVisible() && now && now != list && now->window() == list->window())
                    list->hide(); // ListBox1Exit
            });
}

void PickList::setDelay(int ms)
{
    Timer1->setInterval(ms);
}

bool PickList::delayRunning() const
{
    return Timer1->isActive();
}

void PickList::keyTyped(QChar key)
{
    Timer1->stop();
    ListBox1->hide();
    if (key == QLatin1Char('<'))
        Timer1->start();
}

void PickList::show(Mode mode)
{
    ListBox1->clear();
    ListBox1->addItems(sortedNames(m_database->readSections()));
    for (int i = 0; i < ListBox1->count(); ++i)
        ListBox1->item(i)->setSizeHint(QSize(0, 13));
    ListBox1->show();
    ListBox1Tag = mode;
    ListBox1->setFocus(Qt::OtherFocusReason);
    // A hidden list keeps the scroll position of its last showing.
    ListBox1->scrollToTop();
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
        ListBox1->scrollToItem(ListBox1->item(0));
    }
}

void PickList::Timer1Timer()
{
    Timer1->stop();
    // With no document left, or while a modal dialog is up, there is nowhere
    // the list could insert, so it stays hidden.
    if (!m_host.currentEditor() || QApplication::activeModalWidget())
        return;
    show(Mode::Typed);
}

bool PickList::ListBox1KeyPress(QChar key)
{
    switch (key.unicode()) {
    case keychar::Enter: {
        const QString name = selectedName();
        Editor *editor = m_host.currentEditor();
        if (name.isEmpty() || !editor) {
            ListBox1Exit();
            return true;
        }
        const bool endTag = m_database->readBool(name, QStringLiteral("endtag"), false);
        const QString endText = QStringLiteral("</") + name + QLatin1Char('>');
        if (ListBox1Tag == Mode::Typed) {
            if (endTag)
                m_host.InsertText(name + QLatin1Char('>') + endText, int(endText.size()));
            else
                m_host.InsertText(name + QLatin1Char('>'), 0);
        } else {
            const int selected = editor->selLength();
            editor->setSelLength(0);
            m_host.InsertText(QLatin1Char('<') + name + QLatin1Char('>'), 0);
            editor->setSelStart(editor->selStart() + selected);
            if (endTag)
                m_host.InsertText(endText, int(endText.size()));
        }
        return true;
    }
    case keychar::Escape:
        if (Editor *editor = m_host.currentEditor())
            editor->setFocus(Qt::OtherFocusReason);
        else
            ListBox1Exit();
        return true;
    case keychar::Space:
        ListBox1DblClick();
        return true;
    default:
        return false;
    }
}

void PickList::ListBox1DblClick()
{
    const QString name = selectedName();
    if (name.isEmpty() || !m_host.currentEditor()) {
        ListBox1Exit();
        return;
    }
    m_dialog->otevriseznam(name);
    const int result = m_dialog->exec();
    // Closing the dialog handed the focus to the editor.
    if (QApplication::focusWidget() != ListBox1)
        ListBox1Exit();
    Editor *editor = m_host.currentEditor();
    if (result != QDialog::Accepted || !editor)
        return;
    const QString text = m_dialog->ElementText;
    if (ListBox1Tag == Mode::Typed) {
        m_host.InsertText(text, m_dialog->CaretBack);
        return;
    }
    const int selected = editor->selLength();
    editor->setSelLength(0);
    const qsizetype cut = text.indexOf(QLatin1Char('>')) + 1;
    const QString start = text.left(cut), rest = text.mid(cut);
    m_host.InsertText(QLatin1Char('<') + start, 0);
    if (!rest.isEmpty()) {
        editor->setSelStart(editor->selStart() + selected);
        m_host.InsertText(rest, int(rest.size()));
    }
}

void PickList::ListBox1Exit()
{
    ListBox1->hide();
}

QString PickList::selectedName() const
{
    const QListWidgetItem *item = ListBox1->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}
