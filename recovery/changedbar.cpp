#include "recovery/changedbar.h"

#include "platform/editor.h"
#include "platform/messagetexts.h"
#include "platform/toolwindows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

FileChangedBar::FileChangedBar(Editor *editor) : QFrame(editor), m_editor(editor)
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
    m_reload = new QPushButton(QStringLiteral("Načíst znovu"), this);
    m_keep = new QPushButton(QStringLiteral("Ponechat"), this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(m_label, 1);
    row->addWidget(m_reload);
    row->addWidget(m_keep);
    connect(m_reload, &QPushButton::clicked, this, &FileChangedBar::reloadRequested);
    connect(m_keep, &QPushButton::clicked, this, &FileChangedBar::keepRequested);

    hide();
    editor->installEventFilter(this);
}

void FileChangedBar::showFor(Kind kind)
{
    m_kind = kind;
    m_label->setText(kind == Kind::Changed ? texts::FileChangedOutside : texts::FileGoneOutside);
    m_reload->setVisible(kind == Kind::Changed);
    show();
    place();
}

void FileChangedBar::dismiss()
{
    if (isHidden())
        return;
    hide();
    m_editor->setTopMargin(0);
}

bool FileChangedBar::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden editor (a document in another tab) lays its text out only when
    // it shows; the text's place is known after its children have shown.
    if (watched == m_editor && !isHidden() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest))
        place();
    return QFrame::eventFilter(watched, event);
}

void FileChangedBar::place()
{
    const int height = sizeHint().height();
    m_editor->setTopMargin(height);
    // The margin moves the text down at once, not at the next pass of the
    // event loop: the bar is placed against where the text now is.
    m_editor->layout()->activate();
    // As wide as the text below it; the scroll bar keeps its place at the side.
    const QRect text = m_editor->textRect();
    setGeometry(text.x(), text.y() - height, text.width(), height);
    raise();
}
