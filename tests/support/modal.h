#pragma once
// Answers the program's real modal windows (message boxes, file dialogs,
// dialogs) from a window test, while the code under test waits in exec().
//
// Contract:
// - While the object lives it polls QApplication::activeModalWidget(). Each
//   visible modal window it has not met yet is "met" once: it is recorded in
//   texts() and, once it is the active window (so focus and keys work as for a
//   user), handed to the next queued handler, in queue order.
// - A modal window met with nothing queued is closed (rejected) and counted in
//   unexpected(), so a test cannot hang on a question nobody expected.
// - A dialog shown again after it finished (dialogs are reused) is met anew;
//   so is a dialog that comes back to the front after a window above it closed.
// - While a handler runs, windows that its own actions bring up are left to it
//   (a handler may open a nested picker and wait for it). A handler whose answer
//   leads to another modal window from inside the dialog (an overwrite question
//   from a file dialog's accept) must press that button queued, as thenFile does.
// - When a check in a handler fails, the window it was given is closed, so the
//   code under test returns instead of hanging; no handler runs after it (every
//   later window is closed as unexpected), and done() stays false, so the test
//   ends at its next QVERIFY(answers.done()) instead of going on with a
//   program that took the closed window for an answer. Check done() after
//   every command that is answered.
// Keep the object alive until the last command it answers has returned.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

class ModalAnswers
{
public:
    ModalAnswers();
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers &) = delete;
    ModalAnswers &operator=(const ModalAnswers &) = delete;

    // Runs handler on the next modal window met; it answers with real buttons or keys.
    void then(std::function<void(QWidget *)> handler);
    // Presses button on the next window, which must be a message box having it.
    void thenMessage(QMessageBox::StandardButton button);
    // Types path (absolute, or relative to the dialog's folder) into the next
    // window, which must be a QFileDialog, and presses its Open/Save button.
    void thenFile(const QString &path);
    // Presses Cancel in the next window, which must be a QFileDialog.
    void thenCancelFile();

    // One entry per modal window met, in order: a message box's text, for any
    // other window its class name (e.g. "FileDialog"). Unexpected ones included.
    const QStringList &texts() const;
    // How many modal windows came up with no handler queued (they were closed).
    int unexpected() const;
    // True when every queued handler has run, and none of them failed.
    bool done() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
