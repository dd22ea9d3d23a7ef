#pragma once
// Answers the modal windows a command shows, in order: each step waits for
// the next modal window and acts on it with its real buttons. A modal window
// that no step expects is closed and counted, so a test cannot hang on it.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(10);
    }

    int remaining() const { return int(m_steps.size()); }
    int unexpected() const { return m_unexpected; }
    QStringList texts() const { return m_texts; }

    // Presses a message box's standard button.
    static Step press(QMessageBox::StandardButton button)
    {
        return [button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->button(button))
                box->button(button)->click();
            else
                w->close();
        };
    }

    // Types name into a file dialog and presses its accept button (or cancels).
    static Step fileDialog(const QString &name, bool accept = true)
    {
        return [name, accept](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            auto *box = dialog->findChild<QDialogButtonBox *>();
            if (!accept) {
                box->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            const auto buttons = box->buttons();
            for (QAbstractButton *b : buttons)
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
                    b->click();
                    return;
                }
        };
    }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == m_last || !w->isVisible())
            return;
        m_last = w;
        if (auto *box = qobject_cast<QMessageBox *>(w))
            m_texts << box->text();
        else
            m_texts << QString::fromLatin1(w->metaObject()->className());
        if (m_steps.isEmpty()) {
            ++m_unexpected;
            w->close();
            return;
        }
        m_steps.takeFirst()(w);
    }

    QList<Step> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    QStringList m_texts;
    int m_unexpected = 0;
};
