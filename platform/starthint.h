#pragma once
// What the page area shows while no document is open: a quiet column of the
// commands that start work (each a button with its shortcut) and the recent
// files, each of which opens with a click. Its colours are the palette's, so
// it reads in light and dark palettes alike.

#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

class StartHint : public QWidget
{
    Q_OBJECT
public:
    explicit StartHint(QWidget *parent = nullptr);

    // A button captioned caption that triggers action, with the action's
    // shortcut beside it; it is enabled while the action is.
    void addCommand(const QString &caption, QAction *action);
    // Where the recent files come from, most recent first; asked each time the
    // hint shows.
    void setRecentFiles(std::function<QStringList()> source);

    QList<QToolButton *> commandButtons() const { return m_commands; }
    QList<QToolButton *> recentButtons() const { return m_recent; }

Q_SIGNALS:
    void recentChosen(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildRecent();
    // A row of grid: a button captioned text and a quiet note beside it.
    QToolButton *addRow(QGridLayout *grid, const QString &text, const QString &note,
                        QLabel **noteLabel = nullptr);
    QLabel *quietLabel(const QString &text, QWidget *owner = nullptr);
    void colourQuietLabels();

    QGridLayout *m_commandGrid;
    QVBoxLayout *m_recentColumn;
    QWidget *m_recentBox = nullptr; // rebuilt with the list
    QLabel *m_recentHeading;
    QList<QToolButton *> m_commands;
    QList<QToolButton *> m_recent;
    QList<QLabel *> m_quiet;
    std::function<QStringList()> m_recentSource;
};
