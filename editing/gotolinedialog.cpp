/*
 * Asks its question through one set of widgets that can be used again: ask() fills them, runs the
 * dialog modally and hands back the result. The number travels through members, since the accept()
 * override takes the line count from m_lineCount and leaves the parsed line in m_chosen. Text that
 * gotoline::parseLineNumber turns down never reaches QDialog::accept().
 */
#include "editing/gotolinedialog.h"

#include "editing/gotoline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GoToLineDialog::GoToLineDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Přejít na řádek"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    m_prompt = new QLabel(this);
    m_field = new QLineEdit(this);
    m_prompt->setBuddy(m_field);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->hide();
    m_go = new QPushButton(QStringLiteral("Přejít"), this);
    m_go->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Storno"), this);
    // Without this, Storno would become the default button while it has the focus, and Enter would
    // press it instead of m_go.
    m_cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_go);
    buttons->addWidget(m_cancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_prompt);
    column->addWidget(m_field);
    column->addWidget(m_error);
    column->addLayout(buttons);
    // Keeps the dialog at the layout's size hint, so it grows and shrinks as m_error is shown and
    // hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for its title in a window manager's title bar.
    m_field->setMinimumWidth(fontMetrics().horizontalAdvance(u'9') * 40);

    connect(m_go, &QPushButton::clicked, this, &GoToLineDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &GoToLineDialog::reject);
}

qsizetype GoToLineDialog::ask(qsizetype current, qsizetype lineCount)
{
    // Both must be set before exec(), because accept() runs inside it.
    m_lineCount = lineCount;
    m_chosen = 0;
    m_prompt->setText(QStringLiteral("Číslo řádku (1 až %1):").arg(lineCount));
    m_field->setText(QString::number(current));
    m_field->selectAll();
    m_field->setFocus();
    m_error->hide();
    return exec() == QDialog::Accepted ? m_chosen : 0;
}

void GoToLineDialog::accept()
{
    const gotoline::LineNumberInput input = gotoline::parseLineNumber(m_field->text(), m_lineCount);
    if (!input.isValid()) {
        m_error->setText(input.error);
        m_error->show();
        m_field->setFocus();
        m_field->selectAll();
        // Returning without calling the base class keeps exec() running.
        return;
    }
    m_chosen = input.line;
    QDialog::accept();
}
