// The recovery journal reader: any bytes are refused or read, never a crash;
// what is read writes back to bytes that read the same again.

#include "recovery/journal.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace recovery;
    Journal journal;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (parse(bytes, journal) != ReadResult::Ok)
        return 0;
    const QString text = journal.text;
    const QByteArray again =
        serialize(journal.header, [&text](const textengine::ChunkFunction &f) { f(text); });
    Journal back;
    if (parse(again, back) != ReadResult::Ok || back.text != journal.text ||
        back.header.path != journal.header.path ||
        back.header.format.encoding != journal.header.format.encoding ||
        back.header.format.lineBreak != journal.header.format.lineBreak ||
        back.header.file.linkTarget != journal.header.file.linkTarget)
        std::abort();
    return 0;
}
