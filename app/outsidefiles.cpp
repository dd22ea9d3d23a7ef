// Files that come from outside the program: its command line, a second start
// of the program, and files dropped on the main window.

#include "app/tform1.h"

#include "platform/messages.h"
#include "platform/messagetexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

void TForm1::openFromOutside(const QStringList &paths)
{
    // The tab strip follows each file; the page in front is changed once, at
    // the end: changing it per file costs the square of the count.
    bool shown = false;
    for (const QString &path : paths) {
        const int i = FindTab(path);
        if (i >= 0) {
            messages::information(this, texts::AlreadyOpen);
            setTabIndex(i);
        } else if (!otevri(path, QFileInfo::exists(path))) {
            // A folder or an unreadable file: otevri has said why. A path that
            // does not exist (a dangling link too) is a new document, made at
            // the first save.
            continue;
        }
        shown = true;
    }
    if (shown)
        TabControl1Change();
}

static void openWhenNoQuestionWaits(TForm1 *form, const QStringList &paths)
{
    // Opening while a question waits (the close sequence's prompt, a file
    // dialog) would change the current document under the question's feet.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(200, form, [form, paths] { openWhenNoQuestionWaits(form, paths); });
        return;
    }
    form->openFromOutside(paths);
}

void TForm1::openHandedOver(const QStringList &paths)
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    openWhenNoQuestionWaits(this, paths);
}
