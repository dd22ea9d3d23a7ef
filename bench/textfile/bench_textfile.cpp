// How fast documents load and save: a 60 MB, one-million-line Czech file in
// UTF-8 and in Windows-1250, read + decode (which also splits the lines), whole
// and in pieces as documents are opened, against a plain read of the same
// file, and encode + save.
// Usage: bench_textfile [folder for the files, default a temporary one]

#include "bench/support/benchtexts.h"
#include "platform/textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Passed to czechText and also printed as the line count; nothing here counts the lines of the
// text.
constexpr int kLines = 1000000;
constexpr int kRuns = 5;

// Best time of several runs, in seconds.
double bestOf(const std::function<void()> &work)
{
    // Starts above any run time to be expected, so the first run replaces it. The minimum is kept
    // rather than a mean because other work on the machine only makes a run slower.
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = qMin(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

void line(const char *what, qsizetype bytes, double seconds)
{
    // For example, 60,000,000 bytes in 0.03 s print as 30.0 ms and 2000 MB/s.
    std::printf("  %-34s %8.1f ms %9.0f MB/s\n", what, seconds * 1e3, bytes / 1e6 / seconds);
}

// Writes the file first, since the timed reads below need it. False means that it could not be
// written or that a decoded text or encoding differed from what went in.
bool measure(const QString &path, const char *name, const QString &text,
             textfile::Encoding encoding)
{
    textfile::Format format;
    format.encoding = encoding;
    format.lineBreak = textfile::LineBreak::CrLf;
    QByteArray bytes;
    QString error;
    if (!textfile::encode(text, format, bytes, error) || !textfile::saveFile(path, bytes, error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    const qsizetype size = bytes.size();
    std::printf("%s: %.1f MB, %d lines, CR LF\n", name, size / 1e6, kLines);

    const double plain = bestOf([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        Q_ASSERT(all.size() == size);
    });
    const double read = bestOf([&] {
        QByteArray b;
        textfile::readFile(path, b, error);
    });
    // Kept outside the timed work so that the last run's result is there to compare. The result it
    // replaces is also freed within the timed span.
    textfile::Decoded decoded;
    const double readDecode = bestOf([&] {
        QByteArray b;
        textfile::readFile(path, b, error);
        decoded = textfile::decode(b);
    });
    // Must come before readDocument, which puts its own result into decoded.
    bool same = decoded.text.toString() == text && decoded.format.encoding == encoding;
    const double readDocument = bestOf([&] { textfile::readDocument(path, decoded, error); });
    // A mismatch found earlier stays, even if the pieces decode correctly.
    same = same && decoded.text.toString() == text && decoded.format.encoding == encoding;
    const double decodeOnly = bestOf([&] { decoded = textfile::decode(bytes); });
    const double encodeSave = bestOf([&] {
        QByteArray b;
        textfile::encode(text, format, b, error);
        textfile::saveFile(path, b, error);
    });
    line("plain read (QFile::readAll)", size, plain);
    line("readFile", size, read);
    line("decode (+ line split) alone", size, decodeOnly);
    line("readFile + decode (+ line split)", size, readDecode);
    line("readDocument (the same in pieces)", size, readDocument);
    line("encode + saveFile (with fdatasync)", size, encodeSave);
    // With 30 ms for the plain read and 75 ms for read and decode this shows 2.50 x.
    std::printf("  read+decode / plain read: %.2f x%s\n\n", readDecode / plain,
                same ? "" : "   DECODED TEXT DIFFERS");
    return same;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    // The temporary folder goes with temp at the end of main; files written to a folder given by
    // the user stay there.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString text = benchtexts::czechText(kLines);
    std::printf("best of %d runs, MB = 10^6 bytes\n\n", kRuns);
    // If the UTF-8 round fails, the Windows-1250 one is not run.
    const bool ok = measure(folder + QStringLiteral("/bench-utf8.html"), "UTF-8", text,
                            textfile::Encoding::Utf8) &&
                    measure(folder + QStringLiteral("/bench-1250.html"), "Windows-1250", text,
                            textfile::Encoding::Windows1250);
    return ok ? 0 : 1;
}
