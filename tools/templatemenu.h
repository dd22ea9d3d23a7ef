#pragma once
// The templates in the "Soubor" > "Nový" menu, and saving a document as a
// template.

#include "platform/textfile.h"

#include <QObject>
#include <QString>

class Editor;
class FileDialog;
class QAction;
class QMenu;
class QWidget;

class TemplateMenu : public QObject
{
    Q_OBJECT
public:
    // programDir is the folder beside the program; window is where the
    // messages appear.
    TemplateMenu(const QString &programDir, QWidget *window);

    // The templates beside the program, and those of the user's own data
    // folder (used where the program's folder cannot be written).
    QString templatesDir() const;
    QString userTemplatesDir() const;

    // One item per template at the end of menu, after a separator; nothing
    // when there is no template. A click of an item emits chosen.
    void build(QMenu *menu);

    // Reads the template file of an item: its text without the caret marker
    // and where the marker stood (caret -1: nowhere). A file that cannot be
    // read or decoded is reported, and false returned.
    bool read(const QAction *item, textfile::Decoded &decoded, int &caret) const;

    // After the user's confirmation and a file name from dialog, writes
    // editor's text as a template, the marker at the caret; the document
    // itself keeps its text and undo. False when cancelled or not written (a
    // failure has been reported).
    bool saveAs(Editor *editor, FileDialog *dialog) const;

Q_SIGNALS:
    void chosen(QAction *item);

private:
    QString m_programDir;
    QWidget *m_window;
};
