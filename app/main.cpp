#include "app/commandline.h"
#include "app/tform1.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/singleinstance.h"
#include "platform/uilanguage.h"
#include "recovery/documentsafety.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <memory>

static void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

int main(int argc, char *argv[])
{
    // Answered before any window system is touched, and a start that only hands
    // its files to the running program ends without one.
    QStringList undecodable;
    const commandline::Parsed command =
        commandline::parse(commandline::arguments(argc, argv, &undecodable), QDir::currentPath());
    for (const QString &name : std::as_const(undecodable))
        print(stderr, QStringLiteral("kalto: ") + texts::nameNotUtf8(name) + QLatin1Char('\n'));
    switch (command.action) {
    case commandline::Action::Help:
        print(stdout, commandline::helpText());
        return 0;
    case commandline::Action::Version:
        print(stdout, commandline::versionText());
        return 0;
    case commandline::Action::Error:
        print(stderr, commandline::errorText(command.error));
        return commandline::usageExitStatus;
    case commandline::Action::Run:
        break;
    }
    auto instance = std::make_unique<SingleInstance>(
        command.newInstance ? QString() : SingleInstance::sessionRuntimeFolder(),
        QStringLiteral(KALTO_APP_ID), SingleInstance::sessionDisplay());
    const SingleInstance::Role role = instance->start(command.files);
    if (!instance->problem().isEmpty())
        print(stderr, QStringLiteral("kalto: ") + instance->problem() + QLatin1Char('\n'));
    if (role == SingleInstance::Role::HandedOver)
        return 0;
    if (role == SingleInstance::Role::NoAnswer)
        return 1;

    // Qt sees no arguments of ours: a file named like one of its options stays a file.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // No display name: Qt would append it to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Kalto"));
    QGuiApplication::setDesktopFileName(QStringLiteral(KALTO_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kalto/icon.svg")));
    uilanguage::install(&app);

    TForm1 form1(QApplication::applicationDirPath());
    form1.show();
    QObject::connect(instance.get(), &SingleInstance::filesReceived, &form1,
                     &TForm1::openHandedOver);
    instance->serve();
    for (const QString &name : std::as_const(undecodable))
        messages::error(&form1, texts::nameNotUtf8(name));
    form1.openFromOutside(command.files);
    // After the start-up steps, the reopened documents and the files named
    // on the command line included.
    QTimer::singleShot(0, form1.documentSafety(), &DocumentSafety::offerRecovery);
    const int status = app.exec();
    // Its notifiers belong to the application's event loop.
    instance.reset();
    return status;
}
