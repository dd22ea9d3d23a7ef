// Round trips of files nobody here wrote: every text file found under the
// given folders, and generated binary files, are read as a document is
// opened, put in the text model and written back as a save writes them. A
// text file must come back byte for byte; a binary file must come back byte
// for byte, also after a small edit (changed only there), unless it was
// refused or flagged as binary. Prints the counts.
// Usage: bench_corpus [--binary N] [--seed S] [folder...]
//   (default: 5000 binary files, /usr/share and /usr/include)

#include "platform/textfile.h"
#include "textengine/textdocument.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 kLargestTextFile = 8 << 20;
constexpr int kMostTextFiles = 20000;

QByteArray saved(const textengine::TextDocument &doc, const textfile::Format &format, bool &ok)
{
    textfile::Encoder encoder(format);
    QByteArray out;
    ok = true;
    doc.forEachKindedChunk([&](QStringView chunk, const textengine::BreakKind *kinds) {
        encoder.setBreakKinds(kinds);
        ok = encoder.add(chunk, out);
        return ok;
    });
    ok = ok && encoder.finish(out);
    return out;
}

bool isTextName(const QString &name)
{
    static const QStringList suffixes =
        QStringLiteral("html htm xhtml css js mjs php xml svg json h hpp c cc cpp py po pl sh "
                       "conf txt md ini desktop")
            .split(u' ');
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

// The byte where line `line` (0-based) starts, breaks counted as the reader counts them.
qsizetype lineStartByte(const QByteArray &bytes, qsizetype line)
{
    qsizetype i = 0;
    for (qsizetype n = 0; n < line && i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            ++n;
        }
    }
    return i;
}

QByteArray randomBinary(QRandomGenerator &random)
{
    const int size = int(random.bounded(1, 64 * 1024));
    QByteArray b(size, Qt::Uninitialized);
    const int kind = int(random.bounded(6));
    for (int i = 0; i < size; ++i) {
        switch (kind) {
        case 0: // anything
            b[i] = char(random.bounded(256));
            break;
        case 1: // many breaks of every kind
            b[i] = "\r\n\r\nab\0\xFF"[random.bounded(8)];
            break;
        case 2: // mostly zeros, as in tables of numbers
            b[i] = random.bounded(4) == 0 ? char(random.bounded(256)) : '\0';
            break;
        case 3: // text with a few NULs and high bytes
            b[i] = random.bounded(50) == 0 ? '\0' : char(random.bounded(32, 256));
            break;
        default: // a header of ASCII, then anything
            b[i] = i < 64 ? char(random.bounded(32, 127)) : char(random.bounded(256));
            break;
        }
    }
    if (kind == 5 && size >= 2) // a UTF-16 byte order mark before anything
        b.replace(0, 2, random.bounded(2) ? "\xFF\xFE" : "\xFE\xFF");
    return b;
}

struct Counts
{
    int files = 0, refused = 0, flagged = 0, changed = 0, editChanged = 0, mixed = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int binaryFiles = 5000;
    quint32 seed = QRandomGenerator::system()->generate();
    QStringList folders;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--binary") && i + 1 < args.size())
            binaryFiles = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
        else
            folders << args[i];
    }
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/share"), QStringLiteral("/usr/include")};

    Counts text;
    for (const QString &folder : std::as_const(folders)) {
        QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext() && text.files < kMostTextFiles) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (!isTextName(path) || info.size() > kLargestTextFile || !info.isReadable())
                continue;
            QByteArray bytes;
            QString error;
            if (!textfile::readFile(path, bytes, error))
                continue;
            ++text.files;
            textfile::Decoded d;
            if (!textfile::readDocument(path, d, error)) {
                ++text.refused;
                continue;
            }
            text.flagged += d.binary;
            text.mixed += !d.breakKinds.isEmpty();
            textengine::TextDocument doc;
            doc.setText(std::move(d.text), std::move(d.breakKinds));
            bool ok = false;
            if (saved(doc, d.format, ok) != bytes || !ok) {
                ++text.changed;
                std::printf("changed: %s\n", qPrintable(path));
            }
        }
    }
    std::printf("text files: %d, refused %d, flagged binary %d, with mixed breaks %d, "
                "changed %d\n",
                text.files, text.refused, text.flagged, text.mixed, text.changed);

    // Mixed breaks made here: every pair of kinds, in runs, a break at the
    // edge of a read piece, Czech text in UTF-8 and in Windows-1250.
    Counts crafted;
    {
        QTemporaryDir craftDir;
        const QByteArray kinds[] = {"\n", "\r\n", "\r"};
        const QByteArray words[] = {
            "<p>P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD</p>",
            "<p>P\xF8\xEDli\xB9 \x9Elu\x9Dou\xE8k\xFD</p>"};
        for (int n = 0; n < 40; ++n) {
            QByteArray bytes;
            const qsizetype size = n % 4 == 0 ? textfile::readPieceSize + 64 : 200 + 37 * n;
            for (int line = 0; bytes.size() < size; ++line) {
                bytes += words[n % 2];
                bytes += kinds[(line / (1 + n % 3) + n) % 3 == 0 ? n % 3 : (n / 3) % 3];
            }
            if (n % 4 == 0) // a CR LF across the first piece's end
                bytes.insert(textfile::readPieceSize - 1, "\r\n");
            const QString file = craftDir.filePath(QString::number(n));
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return 1;
            f.close();
            ++crafted.files;
            textfile::Decoded d;
            QString error;
            if (!textfile::readDocument(file, d, error)) {
                ++crafted.refused;
                continue;
            }
            crafted.mixed += !d.breakKinds.isEmpty();
            textengine::TextDocument doc;
            doc.setText(std::move(d.text), std::move(d.breakKinds));
            bool ok = false;
            crafted.changed += saved(doc, d.format, ok) != bytes || !ok;
        }
    }
    std::printf("crafted files: %d, refused %d, with mixed breaks %d, changed %d\n", crafted.files,
                crafted.refused, crafted.mixed, crafted.changed);

    std::printf("binary files: seed %u\n", seed);
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    Counts bin;
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    for (int n = 0; n < binaryFiles; ++n) {
        const QByteArray bytes = randomBinary(random);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 1;
        f.close();
        ++bin.files;
        textfile::Decoded d;
        QString error;
        if (!textfile::readDocument(path, d, error)) {
            ++bin.refused;
            continue;
        }
        bin.flagged += d.binary;
        const textfile::Format format = d.format;
        textengine::TextDocument doc;
        doc.setText(std::move(d.text), std::move(d.breakKinds));
        bool ok = false;
        const bool same = saved(doc, format, ok) == bytes && ok;
        bin.changed += !same;
        if (!same && !d.binary)
            std::printf("changed without a word: file %d\n", n);
        // A small edit: an "x" at the start of the middle line.
        const bool wide = format.encoding == textfile::Encoding::Utf16Le ||
                          format.encoding == textfile::Encoding::Utf16Be;
        if (wide)
            continue;
        const qsizetype line = doc.lineCount() / 2;
        doc.insert(doc.lineStart(line), QStringLiteral("x"));
        QByteArray expected = bytes;
        expected.insert(lineStartByte(bytes, line), 'x');
        bin.editChanged += saved(doc, format, ok) != expected || !ok;
    }
    std::printf("binary files: %d, refused %d, flagged binary %d, changed when saved unchanged "
                "%d, changed beyond a small edit %d\n",
                bin.files, bin.refused, bin.flagged, bin.changed, bin.editChanged);
    return text.changed == 0 && crafted.changed == 0 && bin.changed == 0 && bin.editChanged == 0
               ? 0
               : 1;
}
