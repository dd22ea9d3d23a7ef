// Files that come from outside the program: its command line, a second start
// of the program, and files dropped on the main window.

#include "app/tform1.h"

#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/textfile.h"

#include <QApplication>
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
        } else {
            // A path where nothing is (a dangling link too) is a new document,
            // made at the first save; one that cannot name a file at all (a
            // name too long, a file where a folder should be) is refused now,
            // not at that save.
            QString problem;
            const textfile::PathState state = textfile::pathState(path, problem);
            if (state == textfile::PathState::Unusable) {
                messages::reportSystemError(this, texts::about(path, problem));
                continue;
            }
            // A folder or an unreadable file: otevri says why.
            if (!otevri(path, state == textfile::PathState::Exists))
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
