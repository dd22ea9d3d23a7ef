// Main-window handlers of the HTML element assistance: the element database,
// the tag pick list and the element dialog.

#include "app/tform1.h"
#include "html/elementdatabase.h"
#include "html/tform2.h"
#include "platform/editor.h"
#include "platform/toolwindows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Hands the pick list's Enter, Esc and Space to the main window before the
// list acts on them itself.
class PickListKeys : public QObject
{
public:
    explicit PickListKeys(TForm1 *form1) : QObject(form1), m_form1(form1) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        QChar c;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            c = QChar(13);
        else if (key->key() == Qt::Key_Escape)
            c = QChar(27);
        else if (key->text().size() == 1)
            c = key->text().at(0);
        return !c.isNull() && m_form1->ListBox1KeyPress(c);
    }

private:
    TForm1 *m_form1;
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

QString selectedName(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

} // namespace

void TForm1::setupHtml()
{
    ListBox1 = new QListWidget(centralWidget());
    ListBox1->setFixedWidth(91);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->hide();
    centralLayout->addWidget(ListBox1);
    ListBox1->installEventFilter(new PickListKeys(this));

    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(HTMLtag1, &QAction::triggered, this, &TForm1::HTMLtag1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm1::ListBox1DblClick);
    // The list hides when the focus moves elsewhere in this window; the
    // element dialog or another program taking the activation leaves it up.
    // Bound to the list, not to this window: focus moves while the window is
    // being destroyed, when its TForm1 part is already gone.
    connect(qApp, &QApplication::focusChanged, ListBox1,
            [list = ListBox1, self = static_cast<QWidget *>(this)](QWidget *, QWidget *now) {
                if (list->isVisible() && now && now != list && now->window() == self)
                    list->hide(); // ListBox1Exit
            });
}

void TForm1::createForm2()
{
    Form2 = new TForm2(this);
    // The dialog has no Qt parent (see TForm2), so it goes with this window.
    new toolwindows::WindowKeeper(this, Form2);
}

void TForm1::openElementDatabase()
{
    SyntaxIni = new ElementDatabase(elementDatabasePath(programDir()), this);
}

void TForm1::klavesaPickList(QChar key)
{
    Timer1->stop();
    ListBox1->hide();
    if (key == QLatin1Char('<'))
        Timer1->start();
}

void TForm1::showPickList(int mode)
{
    ListBox1->clear();
    ListBox1->addItems(sortedNames(SyntaxIni->readSections()));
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

void TForm1::Timer1Timer()
{
    Timer1->stop();
    // With no document left, or while a modal dialog is up, there is nowhere
    // the list could insert, so it stays hidden.
    if (!currentEditor() || QApplication::activeModalWidget())
        return;
    showPickList(0);
}

void TForm1::HTMLtag1Click()
{
    showPickList(1);
}

bool TForm1::ListBox1KeyPress(QChar key)
{
    switch (key.unicode()) {
    case 13: {
        const QString name = selectedName(ListBox1);
        Editor *editor = currentEditor();
        if (name.isEmpty() || !editor) {
            ListBox1Exit();
            return true;
        }
        const bool endTag = SyntaxIni->readBool(name, QStringLiteral("endtag"), false);
        const QString endText = QStringLiteral("</") + name + QLatin1Char('>');
        if (ListBox1Tag == 0) {
            if (endTag)
                InsertText(name + QLatin1Char('>') + endText, int(endText.size()));
            else
                InsertText(name + QLatin1Char('>'), 0);
        } else {
            const int selected = editor->selLength();
            editor->setSelLength(0);
            InsertText(QLatin1Char('<') + name + QLatin1Char('>'), 0);
            editor->setSelStart(editor->selStart() + selected);
            if (endTag)
                InsertText(endText, int(endText.size()));
        }
        return true;
    }
    case 27:
        if (Editor *editor = currentEditor())
            editor->setFocus(Qt::OtherFocusReason);
        else
            ListBox1Exit();
        return true;
    case 32:
        ListBox1DblClick();
        return true;
    default:
        return false;
    }
}

void TForm1::ListBox1DblClick()
{
    const QString name = selectedName(ListBox1);
    if (name.isEmpty() || !currentEditor()) {
        ListBox1Exit();
        return;
    }
    Form2->otevriseznam(name);
    const int result = Form2->exec();
    // Closing the dialog handed the focus to the editor.
    if (QApplication::focusWidget() != ListBox1)
        ListBox1Exit();
    Editor *editor = currentEditor();
    if (result != QDialog::Accepted || !editor)
        return;
    const QString text = Form2->ElementText;
    if (ListBox1Tag == 0) {
        InsertText(text, Form2->CaretBack);
        return;
    }
    const int selected = editor->selLength();
    editor->setSelLength(0);
    const qsizetype cut = text.indexOf(QLatin1Char('>')) + 1;
    const QString start = text.left(cut), rest = text.mid(cut);
    InsertText(QLatin1Char('<') + start, 0);
    if (!rest.isEmpty()) {
        editor->setSelStart(editor->selStart() + selected);
        InsertText(rest, int(rest.size()));
    }
}

void TForm1::ListBox1Exit()
{
    ListBox1->hide();
}

bool TForm1::setElementDialogField(int fieldCode, const QString &text)
{
    return Form2 && Form2->setField(fieldCode, text);
}
