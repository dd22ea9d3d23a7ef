#include "app/tform1.h"
#include "recovery/documentsafety.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalto"));

    // The program speaks Czech: the standard buttons and file dialogs too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    TForm1 form1(QApplication::applicationDirPath());
    form1.show();
    // After the start-up steps, the reopened documents included.
    QTimer::singleShot(0, form1.safety, &DocumentSafety::offerRecovery);
    return app.exec();
}
