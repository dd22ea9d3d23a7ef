#include "tests/support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>

namespace {

void closeWindow(QWidget *w)
{
    // A message box without an Escape button ignores close(); reject() always ends exec().
    if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->reject();
    else
        w->close();
}

QByteArray className(QWidget *w)
{
    return QByteArray(w->metaObject()->className());
}

QByteArray wrongWindow(const char *expected, QWidget *w)
{
    return QByteArray("expected ") + expected + ", got " + className(w);
}

} // namespace

struct ModalAnswers::Private
{
    std::deque<std::function<void(QWidget *)>> queue;
    QPointer<QWidget> lastMet;
    QTimer timer;
    QStringList texts;
    int unexpected = 0;
    bool busy = false;
    bool failed = false; // a handler's check failed: the rest of the queue is out of step

    void poll();
};

void ModalAnswers::Private::poll()
{
    if (busy)
        return;
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == lastMet)
        return;
    lastMet = w;
    if (auto *dialog = qobject_cast<QDialog *>(w)) {
        QPointer<QDialog> met(dialog);
        QObject::connect(
            dialog, &QDialog::finished, &timer,
            [this, met] {
                if (lastMet == met)
                    lastMet = nullptr;
            },
            Qt::SingleShotConnection);
    }
    auto *box = qobject_cast<QMessageBox *>(w);
    texts.append(box ? box->text() : QString::fromLatin1(className(w)));
    if (queue.empty()) {
        ++unexpected;
        closeWindow(w);
        return;
    }
    QPointer<QWidget> given(w);
    busy = true;
    // Keys and focus reach a window only once it is active, as for a user;
    // one that never gets active is answered all the same. (For a modal
    // dialog QTest::qWaitForWindowActive() returns while the main window is
    // still QApplication's active window.)
    (void)QTest::qWaitFor([&given] { return !given || given->isActiveWindow(); }, 5000);
    if (!given || !given->isVisible()) {
        // The program closed it meanwhile: nothing to answer.
        busy = false;
        return;
    }
    const auto handler = std::move(queue.front());
    queue.pop_front();
    const bool failedBefore = QTest::currentTestFailed();
    handler(w);
    busy = false;
    if (QTest::currentTestFailed() && !failedBefore) {
        // The handlers queued after this one were meant for windows that
        // now may never come, or come in another order: none of them runs.
        failed = true;
        queue.clear();
    }
    if (QTest::currentTestFailed() && given && given->isVisible())
        closeWindow(given);
}

ModalAnswers::ModalAnswers() : d(std::make_unique<Private>())
{
    d->timer.setInterval(5);
    QObject::connect(&d->timer, &QTimer::timeout, [this] { d->poll(); });
    d->timer.start();
}

ModalAnswers::~ModalAnswers() = default;

void ModalAnswers::then(std::function<void(QWidget *)> handler)
{
    if (!d->failed)
        d->queue.push_back(std::move(handler));
}

void ModalAnswers::thenMessage(QMessageBox::StandardButton button)
{
    then([button](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY2(box, wrongWindow("a message box", w).constData());
        QAbstractButton *b = box->button(button);
        QVERIFY2(b, qPrintable(QStringLiteral("the message box lacks the button to press: ") +
                               box->text()));
        b->click();
    });
}

void ModalAnswers::thenFile(const QString &path)
{
    then([path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY2(dialog, wrongWindow("a file dialog", w).constData());
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY2(edit && buttons, "not Qt's own file dialog");
        edit->setText(path);
        QAbstractButton *accept = nullptr;
        for (QAbstractButton *b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                accept = b;
        QVERIFY2(accept && accept->isEnabled(),
                 qPrintable(QStringLiteral("the file dialog refuses ") + path));
        // Queued: accepting may ask in a window of its own (replace the file?),
        // which is met after this handler, so the queue can answer it.
        QMetaObject::invokeMethod(accept, "click", Qt::QueuedConnection);
    });
}

void ModalAnswers::thenCancelFile()
{
    then([](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY2(dialog, wrongWindow("a file dialog", w).constData());
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY2(buttons && buttons->button(QDialogButtonBox::Cancel), "not Qt's own file dialog");
        buttons->button(QDialogButtonBox::Cancel)->click();
    });
}

const QStringList &ModalAnswers::texts() const
{
    return d->texts;
}

int ModalAnswers::unexpected() const
{
    return d->unexpected;
}

bool ModalAnswers::done() const
{
    return d->queue.empty() && !d->failed;
}
