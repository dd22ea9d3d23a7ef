/*
 * Shows one of two notices about a document's file and passes button clicks on as signals, leaving
 * the action to whoever connects.
 */
#include "recovery/changedbar.h"

#include "platform/messagetexts.h"

#include <QPushButton>

FileChangedBar::FileChangedBar(Editor *editor) : NoticeBar(editor)
{
    m_reload = addButton(QStringLiteral("Načíst znovu"));
    m_keep = addButton(QStringLiteral("Ponechat"));
    connect(m_reload, &QPushButton::clicked, this, &FileChangedBar::reloadRequested);
    connect(m_keep, &QPushButton::clicked, this, &FileChangedBar::keepRequested);
}

void FileChangedBar::showFor(Kind kind)
{
    m_kind = kind;
    // A removed file leaves nothing to reload.
    m_reload->setVisible(kind == Kind::Changed);
    showText(kind == Kind::Changed ? texts::FileChangedOutside : texts::FileGoneOutside);
}
