// File names from the command line: a name is taken only when it decodes
// exactly (it encodes back to the same bytes); every name can be shown.

#include "platform/textfile.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray name(reinterpret_cast<const char *>(data), qsizetype(size));
    QString path;
    if (textfile::decodeFileName(name, path) && QFile::encodeName(path) != name)
        std::abort();
    (void)textfile::shownFileName(name);
    return 0;
}
