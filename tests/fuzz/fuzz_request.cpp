// The single-instance request reader: any bytes from the socket are refused
// or give absolute paths that encode back to a request with the same paths.

#include "platform/singleinstance.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList paths;
    if (!SingleInstance::decodeRequest(bytes, paths))
        return 0;
    for (const QString &path : std::as_const(paths))
        if (!path.startsWith(QLatin1Char('/')))
            std::abort();
    QStringList back;
    if (!SingleInstance::decodeRequest(SingleInstance::encodeRequest(paths), back) || back != paths)
        std::abort();
    return 0;
}
