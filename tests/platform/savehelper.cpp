// A child process for the save tests: runs one readFile or saveFile under a file
// size limit, an injected fault or another user, which the test itself must not.
//   savehelper save <path> <size> <tag> [default-xfsz]   exit 0 saved, 1 refused
//   savehelper read <path>                               exit 0 read, 1 refused
// The error text goes to stderr.

#include "platform/textfile.h"
#include "tests/platform/savecontent.h"

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "read") == 0) {
        QByteArray bytes;
        QString error;
        const bool ok = textfile::readFile(QString::fromLocal8Bit(argv[2]), bytes, error);
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return ok ? 0 : 1;
    }
    if (argc < 5 || std::strcmp(argv[1], "save") != 0)
        return 2;
    // The test asks for either disposition; saveFile must cope with both.
    std::signal(SIGXFSZ, argc > 5 && std::strcmp(argv[5], "default-xfsz") == 0 ? SIG_DFL : SIG_IGN);
    const QByteArray bytes = savedContent(QByteArray(argv[3]).toLongLong(), argv[4][0]);
    QString error;
    const bool ok = textfile::saveFile(QString::fromLocal8Bit(argv[2]), bytes, error);
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return ok ? 0 : 1;
}
