#include "tests/support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <deque>

struct ModalAnswers::Private
{
    std::deque<std::function<void(QWidget *)>> queue;
    QPointer<QWidget> lastAnswered;
    QTimer timer;
};

ModalAnswers::ModalAnswers() : d(new Private)
{
    d->timer.setInterval(5);
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || d->queue.empty())
            return;
        if (w == d->lastAnswered)
            return; // still closing from the previous answer
        d->lastAnswered = w;
        // A dialog that is shown again later (they are reused) is a new question.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            QObject::connect(
                dialog, &QDialog::finished, dialog, [this] { d->lastAnswered = nullptr; },
                Qt::SingleShotConnection);
        auto handler = d->queue.front();
        d->queue.pop_front();
        handler(w);
    });
    d->timer.start();
}

ModalAnswers::~ModalAnswers()
{
    delete d;
}

void ModalAnswers::then(std::function<void(QWidget *)> handler)
{
    d->queue.push_back(std::move(handler));
}

void ModalAnswers::thenMessage(QMessageBox::StandardButton button)
{
    then([this, button](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            m_texts.append(QStringLiteral("<not a message box: %1>").arg(QLatin1String(w->metaObject()->className())));
            w->close();
            return;
        }
        m_texts.append(box->text());
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    });
}

void ModalAnswers::thenFile(const QString &path)
{
    then([this, path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            m_texts.append(QStringLiteral("<not a file dialog>"));
            w->close();
            return;
        }
        const QFileInfo fi(path);
        dialog->setDirectory(fi.absolutePath());
        dialog->selectFile(fi.fileName());
        if (auto *edit = dialog->findChild<QLineEdit *>())
            edit->setText(fi.fileName());
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

void ModalAnswers::thenCancelFile()
{
    then([](QWidget *w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); });
}

bool ModalAnswers::done() const
{
    return d->queue.empty();
}
