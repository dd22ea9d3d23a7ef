/*
 * Builds a centred column with two grids of rows, each a flat button with a greyed note: one for
 * commands, one for recent files. Command rows are added once and follow their actions, while the
 * recent rows are thrown away and built anew from the stored source whenever the widget is shown.
 * Both kinds go through addRow, which registers its note in m_quiet, the list that
 * colourQuietLabels recolours after a rebuild or a palette change. A label must therefore leave
 * m_quiet before it is destroyed.
 */
#include "platform/starthint.h"

#include "platform/displaytext.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A name shown as it is: an "&" is no access key.
QString buttonText(QString text)
{
    // Qt draws "&&" as one "&", so "R&D.txt" becomes "R&&D.txt" here and reads "R&D.txt" on the
    // button.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QGridLayout *newGrid(QWidget *parent = nullptr)
{
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(0);
    return grid;
}

// The widest a folder beside a recent file is shown, in average characters.
constexpr int folderColumns = 60;

} // namespace

StartHint::StartHint(QWidget *parent) : QWidget(parent)
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(quietLabel(QStringLiteral("Není otevřen žádný dokument.")));
    column->addSpacing(6);
    m_commandGrid = newGrid();
    // Gives the grid its parent widget, content, which addRow then uses as the owner of the
    // command buttons.
    column->addLayout(m_commandGrid);
    column->addSpacing(12);
    m_recentHeading = quietLabel(QStringLiteral("Naposledy otevřené soubory"));
    column->addWidget(m_recentHeading);
    m_recentColumn = column;
    m_recentHeading->hide();

    auto *outer = new QVBoxLayout(this);
    // Spare height is split 1 to 2 above and below, so the column sits higher than the middle.
    outer->addStretch(1);
    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    colourQuietLabels();
}

void StartHint::addCommand(const QString &caption, QAction *action)
{
    QToolButton *button =
        addRow(m_commandGrid, caption, action->shortcut().toString(QKeySequence::NativeText));
    button->setEnabled(action->isEnabled());
    // With the button as context object the connection ends with it, so the lambda never touches a
    // destroyed button.
    connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    m_commands.append(button);
}

void StartHint::setRecentFiles(std::function<QStringList()> source)
{
    m_recentSource = std::move(source);
    // While hidden nothing needs building: showEvent asks the source later.
    if (isVisible())
        rebuildRecent();
}

void StartHint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuildRecent();
}

void StartHint::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourQuietLabels();
}

void StartHint::rebuildRecent()
{
    if (m_recentBox) {
        // The labels die with the box; left in m_quiet, they would be dangling pointers at the
        // next colourQuietLabels.
        for (QLabel *label : m_recentBox->findChildren<QLabel *>())
            m_quiet.removeOne(label);
        // A button of it may be the one whose click is being handled.
        m_recentBox->hide();
        m_recentBox->deleteLater();
        m_recentBox = nullptr;
    }
    m_recent.clear();
    const QStringList paths = m_recentSource ? m_recentSource() : QStringList();
    m_recentHeading->setVisible(!paths.isEmpty());
    if (paths.isEmpty())
        return;
    m_recentBox = new QWidget(this);
    QGridLayout *grid = newGrid(m_recentBox);
    for (const QString &path : paths) {
        const QFileInfo info(path);
        QLabel *note = nullptr;
        // The note starts empty because its text can be cut to width only once the label, and so
        // its font, exists.
        QToolButton *button = addRow(grid, displaytext::visible(info.fileName()), QString(), &note);
        button->setToolTip(displaytext::wrapped(displaytext::visible(path)));
        const QString folder = displaytext::visible(info.path());
        const QFontMetrics fm(note->font());
        note->setText(
            fm.elidedText(folder, Qt::ElideMiddle, fm.averageCharWidth() * folderColumns));
        // The signal carries the path as the source gave it, not the converted or shortened text
        // on show.
        connect(button, &QToolButton::clicked, this, [this, path] { Q_EMIT recentChosen(path); });
        m_recent.append(button);
    }
    m_recentColumn->addWidget(m_recentBox);
    colourQuietLabels();
}

QToolButton *StartHint::addRow(QGridLayout *grid, const QString &text, const QString &note,
                               QLabel **noteLabel)
{
    QWidget *owner = grid->parentWidget() ? grid->parentWidget() : this;
    auto *button = new QToolButton(owner);
    button->setText(buttonText(text));
    button->setAutoRaise(true); // lights up under the mouse, flat otherwise
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    // Each row adds exactly two items, a button and a label, even when the note is empty: with 4
    // items in the grid the next row is 2.
    const int row = grid->count() / 2;
    grid->addWidget(button, row, 0, Qt::AlignLeft);
    QLabel *label = quietLabel(note, owner);
    grid->addWidget(label, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    if (noteLabel)
        *noteLabel = label;
    return button;
}

QLabel *StartHint::quietLabel(const QString &text, QWidget *owner)
{
    auto *label = new QLabel(text, owner ? owner : this);
    // Keeps a folder name that looks like markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    m_quiet.append(label);
    return label;
}

void StartHint::colourQuietLabels()
{
    // Halfway between the text and the background: present, but in the back.
    const QColor text = palette().color(QPalette::WindowText);
    const QColor back = palette().color(QPalette::Window);
    const QColor quiet =
        QColor::fromRgbF((text.redF() + back.redF()) / 2, (text.greenF() + back.greenF()) / 2,
                         (text.blueF() + back.blueF()) / 2);
    for (QLabel *label : std::as_const(m_quiet)) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, quiet);
        label->setPalette(p);
    }
}
