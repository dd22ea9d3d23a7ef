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

// Hands the list's Enter, Esc and Space to handleKey before the list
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
        return !c.isNull() && m_pickList->handleKey(c);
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
    : QObject(listParent), m_host(host), m_list(new QListWidget(listParent)),
      m_delay(new QTimer(this))
{
    m_delay->setInterval(1000);
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &PickList::delayElapsed);

    m_list->setFixedWidth(91);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->hide();
    m_list->installEventFilter(new PickListKeys(this));
    connect(m_list, &QListWidget::itemDoubleClicked, this, &PickList::openElementDialog);
    // The list hides when the focus moves elsewhere in its window; the
    // element dialog or another program taking the activation leaves it up.
    // Bound to the list, not to this object: focus moves while the window is
    // being destroyed.
    connect(qApp, &QApplication::focusChanged, m_list, [list = m_list](QWidget *, QWidget *now) {
        if (list->isVisible() && now && now != list && now->window() == list->window())
            list->hide(); // as hideList does
    });
}

void PickList::setDelay(int ms)
{
    m_delay->setInterval(ms);
}

bool PickList::delayRunning() const
{
    return m_delay->isActive();
}

void PickList::keyTyped(QChar key)
{
    m_delay->stop();
    m_list->hide();
    if (key == QLatin1Char('<'))
        m_delay->start();
}

void PickList::show(Mode mode)
{
    m_list->clear();
    m_list->addItems(sortedNames(m_database->readSections()));
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setSizeHint(QSize(0, 13));
    m_list->show();
    m_mode = mode;
    m_list->setFocus(Qt::OtherFocusReason);
    // A hidden list keeps the scroll position of its last showing.
    m_list->scrollToTop();
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        m_list->scrollToItem(m_list->item(0));
    }
}

void PickList::delayElapsed()
{
    m_delay->stop();
    // With no document left, or while a modal dialog is up, there is nowhere
    // the list could insert, so it stays hidden.
    if (!m_host.currentEditor() || QApplication::activeModalWidget())
        return;
    show(Mode::Typed);
}

bool PickList::handleKey(QChar key)
{
    switch (key.unicode()) {
    case keychar::Enter: {
        const QString name = selectedName();
        Editor *editor = m_host.currentEditor();
        if (name.isEmpty() || !editor) {
            hideList();
            return true;
        }
        const bool endTag = m_database->readBool(name, QStringLiteral("endtag"), false);
        const QString endText = QStringLiteral("</") + name + QLatin1Char('>');
        if (m_mode == Mode::Typed) {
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
            hideList();
        return true;
    case keychar::Space:
        openElementDialog();
        return true;
    default:
        return false;
    }
}

void PickList::openElementDialog()
{
    const QString name = selectedName();
    if (name.isEmpty() || !m_host.currentEditor()) {
        hideList();
        return;
    }
    m_dialog->otevriseznam(name);
    const int result = m_dialog->exec();
    // Closing the dialog handed the focus to the editor.
    if (QApplication::focusWidget() != m_list)
        hideList();
    Editor *editor = m_host.currentEditor();
    if (result != QDialog::Accepted || !editor)
        return;
    const QString text = m_dialog->ElementText;
    if (m_mode == Mode::Typed) {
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

void PickList::hideList()
{
    m_list->hide();
}

QString PickList::selectedName() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}
