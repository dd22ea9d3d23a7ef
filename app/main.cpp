#include "app/tform1.h"
#include "platform/uilanguage.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // No display name: Qt would append it to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Kalto"));
    uilanguage::install(&app);

    TForm1 form1(QApplication::applicationDirPath());
    form1.show();
    return app.exec();
}
