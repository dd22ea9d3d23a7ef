#include "platform/noticebar.h"

#include "platform/editor.h"
#include "platform/toolwindows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

NoticeBar::NoticeBar(Editor *editor) : QFrame(editor), m_editor(editor)
{
    // The window's font, not the editor's fixed-pitch one.
    setFont(toolwindows::uiFont(8));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xf1, 0xb8));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(6, 3, 6, 3);
    m_row->addWidget(m_label, 1);

    hide();
    editor->installEventFilter(this);
}

QPushButton *NoticeBar::addButton(const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    m_row->addWidget(button);
    return button;
}

void NoticeBar::showText(const QString &text)
{
    m_label->setText(text);
    show();
    placeAll();
}

void NoticeBar::dismiss()
{
    if (isHidden())
        return;
    hide();
    placeAll();
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden editor (a document in another tab) lays its text out only when
    // it shows; the text's place is known after its children have shown.
    if (watched == m_editor && !isHidden() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest))
        placeAll();
    return QFrame::eventFilter(watched, event);
}

void NoticeBar::placeAll()
{
    const QList<NoticeBar *> bars = m_editor->findChildren<NoticeBar *>(Qt::FindDirectChildrenOnly);
    int height = 0;
    for (const NoticeBar *bar : bars)
        height += bar->isHidden() ? 0 : bar->sizeHint().height();
    m_editor->setTopMargin(height);
    // The margin moves the text down at once, not at the next pass of the
    // event loop: the bars are placed against where the text now is.
    m_editor->layout()->activate();
    // As wide as the text below them; the scroll bar keeps its place at the side.
    const QRect text = m_editor->textRect();
    int y = text.y() - height;
    for (NoticeBar *bar : bars) {
        if (bar->isHidden())
            continue;
        const int h = bar->sizeHint().height();
        bar->setGeometry(text.x(), y, text.width(), h);
        bar->raise();
        y += h;
    }
}
