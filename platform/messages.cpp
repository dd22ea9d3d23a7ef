/*
 * Shows modal message boxes and turns the button pressed into a plain answer. The public functions
 * differ in icon, caption, buttons and the button that stands for Esc; all of them end in one
 * helper, which normalizes line breaks, runs the box and returns the choice. Each call blocks
 * until the box is closed.
 */
#include "platform/messages.h"

#include "platform/messagetexts.h"

#include <QApplication>
#include <QMessageBox>

namespace messages {

static QString displayText(QString text)
{
    // The program's texts break lines with CR LF (and once with LF CR).
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n\n"));
    // CR LF pairs must be gone by now, or each would become two breaks; "a\r\n\rb" ends as
    // "a\n\nb".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

static QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton escape)
{
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(icon, title, displayText(text), buttons, parent);
    // Otherwise Qt guesses the format, and a path or message containing tags could be rendered as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escape);
    const int result = box.exec();
    // Any other result, Cancel included, comes back as escape, so callers must pass the harmless
    // choice there.
    return result == QMessageBox::Yes || result == QMessageBox::No || result == QMessageBox::Ok
               ? QMessageBox::StandardButton(result)
               : escape;
}

void error(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Critical, texts::ErrorCaption, text, QMessageBox::Ok,
         QMessageBox::Ok);
}

void information(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Information, texts::InformationCaption, text, QMessageBox::Ok,
         QMessageBox::Ok);
}

bool confirmYesNo(QWidget *parent, const QString &text)
{
    return show(parent, QMessageBox::Question, texts::ConfirmationCaption, text,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

Answer confirmYesNoCancel(QWidget *parent, const QString &text)
{
    switch (show(parent, QMessageBox::Question, texts::ConfirmationCaption, text,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Cancel arrives here as the escape button.
    default:
        return Answer::Cancel;
    }
}

void reportSystemError(QWidget *parent, const QString &systemText)
{
    error(parent, systemText);
}

} // namespace messages
