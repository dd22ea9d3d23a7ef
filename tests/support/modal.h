#pragma once
// Answers the program's real modal windows (message boxes, file dialogs,
// dialogs) from a test: each queued handler is run on the next modal window
// that comes up, while the code under test waits in its exec().

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class ModalAnswers
{
public:
    ModalAnswers();
    ~ModalAnswers();

    // Runs handler on the next modal window that is not yet answered.
    void then(std::function<void(QWidget *)> handler);
    // Presses button on the next message box; its text is recorded in texts().
    void thenMessage(QMessageBox::StandardButton button);
    // Chooses path in the next file dialog and confirms it.
    void thenFile(const QString &path);
    // Cancels the next file dialog.
    void thenCancelFile();

    // The texts of the message boxes answered so far.
    const QStringList &texts() const { return m_texts; }
    // True when every queued handler has run.
    bool done() const;

private:
    struct Private;
    Private *d;
    QStringList m_texts;
};
