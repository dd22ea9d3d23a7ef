#include "recovery/journal.h"

#include <QCryptographicHash>
#include <QList>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace recovery {

namespace {

const QByteArray kMagic = QByteArrayLiteral("Kalto recovery journal ");
// The version written. A journal whose header a reader could take wrongly
// (a field it does not know, a value it has no name for) gets a new version,
// which an older program then calls a newer format instead of misreading it;
// every older version still reads (where a later version adds a field, an
// older journal without it takes the field's default).
constexpr int kVersion = 4;
constexpr int kOldestVersion = 2;
const QByteArray kCheck = QByteArrayLiteral("check ");
constexpr qsizetype kHashHex = 64;
// "\n" ending the text, "check ", the hash, "\n".
constexpr qsizetype kTrailer = 1 + 6 + kHashHex + 1;

QByteArray checkHash(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex();
}

// UTF-8 that also keeps an unpaired surrogate (as the three bytes its code
// unit would take), so that every QString survives the round trip.
class TextEncoder
{
public:
    explicit TextEncoder(QByteArray &out) : m_out(out) {}
    void add(QStringView chunk)
    {
        for (const QChar qc : chunk) {
            const char16_t c = qc.unicode();
            m_breaks += c == '\r';
            if (m_high) {
                const char16_t high = m_high;
                m_high = 0;
                if (c >= 0xDC00 && c <= 0xDFFF) {
                    putPair(high, c);
                    continue;
                }
                put3(high);
            }
            if (c < 0x80)
                m_out.append(char(c));
            else if (c < 0x800) {
                m_out.append(char(0xC0 | (c >> 6)));
                m_out.append(char(0x80 | (c & 0x3F)));
            } else if (c >= 0xD800 && c <= 0xDBFF)
                m_high = c;
            else
                put3(c);
        }
    }
    void finish()
    {
        if (m_high)
            put3(m_high);
        m_high = 0;
    }
    // The breaks (CR LF, each starting with its CR) added so far.
    qsizetype breaks() const { return m_breaks; }

private:
    void put3(char16_t c)
    {
        m_out.append(char(0xE0 | (c >> 12)));
        m_out.append(char(0x80 | ((c >> 6) & 0x3F)));
        m_out.append(char(0x80 | (c & 0x3F)));
    }
    void putPair(char16_t high, char16_t low)
    {
        // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600, written as F0
        // 9F 98 80.
        const char32_t cp = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (low - 0xDC00);
        m_out.append(char(0xF0 | (cp >> 18)));
        m_out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        m_out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        m_out.append(char(0x80 | (cp & 0x3F)));
    }

    QByteArray &m_out;
    char16_t m_high = 0;
    qsizetype m_breaks = 0;
};

constexpr char kKindLetters[] = {'u', 'l', 'c', 'r'}; // by textengine::BreakKind

// The kinds of a text's breaks as runs of one kind, gathered piece by piece.
class KindRuns
{
public:
    void add(const textengine::BreakKind *kinds, qsizetype count)
    {
        for (qsizetype i = 0; i < count; ++i)
            add(kinds ? kinds[i] : textengine::BreakKind::Usual, 1);
    }
    // Empty when every break is Usual.
    QByteArray text() const
    {
        if (!m_kept)
            return QByteArray();
        QList<QByteArray> parts;
        for (const auto &[kind, count] : m_runs)
            parts.append(kKindLetters[int(kind)] + QByteArray::number(count));
        return parts.join(' ');
    }

private:
    void add(textengine::BreakKind kind, qsizetype count)
    {
        m_kept = m_kept || kind != textengine::BreakKind::Usual;
        if (!m_runs.isEmpty() && m_runs.last().first == kind)
            m_runs.last().second += count;
        else
            m_runs.append({kind, count});
    }

    QList<std::pair<textengine::BreakKind, qsizetype>> m_runs;
    bool m_kept = false;
};

// The inverse of KindRuns::text, for a text of breaks breaks.
bool parseKinds(QByteArrayView v, qsizetype breaks, QByteArray &kinds)
{
    QByteArray out;
    for (const QByteArray &run : v.toByteArray().split(' ')) {
        const char *letter = run.isEmpty() ? nullptr
                                           : static_cast<const char *>(std::memchr(
                                                 kKindLetters, run.at(0), sizeof kKindLetters));
        bool ok = false;
        const qsizetype count = letter ? run.mid(1).toLongLong(&ok) : 0;
        if (!ok || count <= 0 || count > breaks - out.size())
            return false;
        out.append(count, char(letter - kKindLetters));
    }
    if (out.size() != breaks)
        return false;
    kinds = std::move(out);
    return true;
}

bool isCont(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// The inverse of TextEncoder; false on anything it would not have written.
bool decodeText(QByteArrayView bytes, QString &text)
{
    // Enough room for any input: one to three bytes give one unit and four give two, so there are
    // never more units than bytes.
    text.resize(bytes.size());
    char16_t *o = reinterpret_cast<char16_t *>(text.data());
    char16_t *const start = o;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    while (p < end) {
        const uchar b = *p;
        const qptrdiff left = end - p;
        if (b < 0x80) {
            *o++ = b;
            p += 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // The length is tested before p[1] is read, so a sequence cut off at the end fails
            // instead of being read past it.
            if (left < 2 || !isCont(p[1]))
                return false;
            *o++ = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // E0 followed by less than A0 is a character that fits in fewer bytes. Surrogates are
            // let through, unlike in strict UTF-8: ED A0 80 gives D800, as put3() wrote it.
            if (left < 3 || !isCont(p[1]) || !isCont(p[2]) || (b == 0xE0 && p[1] < 0xA0))
                return false;
            *o++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // Keeps to U+10000 up to U+10FFFF: F0 with a second byte below 90 lies under that
            // range, F4 with one above 8F over it.
            if (left < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3]) ||
                (b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
                return false;
            // 0xD7C0 is 0xD800 less 0x10000 >> 10. For U+1F600, cp >> 10 is 7D, which gives D83D,
            // and the low ten bits give DE00.
            const char32_t cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                                char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            *o++ = char16_t(0xD7C0 + (cp >> 10));
            *o++ = char16_t(0xDC00 | (cp & 0x3FF));
            p += 4;
        } else {
            return false;
        }
    }
    text.resize(o - start);
    return true;
}

// The names of a header field's values, each with the version that brought it.
template <typename T> struct Named
{
    T value;
    const char *name;
    int since;
};

// Every encoding the file reader keeps. A byte order mark of UTF-8 is the
// text's first character; UTF-16 always has one.
constexpr Named<textfile::Encoding> kEncodings[] = {
    {textfile::Encoding::Utf8, "utf-8", 2},
    {textfile::Encoding::Windows1250, "windows-1250", 2},
    {textfile::Encoding::Utf16Le, "utf-16le", 3},
    {textfile::Encoding::Utf16Be, "utf-16be", 3},
    {textfile::Encoding::Iso88592, "iso-8859-2", 4},
    {textfile::Encoding::Windows1252, "windows-1252", 4},
};

constexpr Named<textfile::LineBreak> kBreaks[] = {
    {textfile::LineBreak::Lf, "lf", 2},
    {textfile::LineBreak::CrLf, "crlf", 2},
    {textfile::LineBreak::Cr, "cr", 2},
};

template <typename T, size_t N> QByteArray nameOf(const Named<T> (&table)[N], T value)
{
    for (const Named<T> &entry : table)
        if (entry.value == value)
            return QByteArray(entry.name);
    // Every value has a row; a missing one must not write a journal that
    // restores as something else.
    Q_UNREACHABLE();
    return QByteArray();
}

template <typename T, size_t N>
bool parseName(const Named<T> (&table)[N], QByteArrayView v, int version, T &value)
{
    for (const Named<T> &entry : table) {
        if (v == entry.name && version >= entry.since) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// parseFile() reads these fields by position, so their order is part of the format. The hash goes
// in hex, as its raw bytes could hold a space or a line break.
QByteArray fileText(const FileIdentity &f)
{
    if (!f.exists)
        return QByteArrayLiteral("0");
    QList<QByteArray> parts = {"1",
                               QByteArray::number(f.device),
                               QByteArray::number(f.inode),
                               QByteArray::number(f.size),
                               QByteArray::number(f.mtimeNs),
                               QByteArray::number(f.ctimeNs),
                               QByteArray::number(f.observedNs),
                               f.hash.isEmpty() ? QByteArrayLiteral("-") : f.hash.toHex()};
    return parts.join(' ');
}

bool parseFile(QByteArrayView v, FileIdentity &f)
{
    f = FileIdentity();
    if (v == "0")
        return true;
    const QList<QByteArray> parts = v.toByteArray().split(' ');
    if (parts.size() != 8 || parts.at(0) != "1")
        return false;
    bool ok[6] = {};
    f.exists = true;
    f.device = parts.at(1).toULongLong(&ok[0]);
    f.inode = parts.at(2).toULongLong(&ok[1]);
    f.size = parts.at(3).toLongLong(&ok[2]);
    f.mtimeNs = parts.at(4).toLongLong(&ok[3]);
    f.ctimeNs = parts.at(5).toLongLong(&ok[4]);
    f.observedNs = parts.at(6).toLongLong(&ok[5]);
    for (const bool b : ok)
        if (!b)
            return false;
    if (parts.at(7) != "-") {
        const QByteArray &hex = parts.at(7);
        f.hash = QByteArray::fromHex(hex);
        // fromHex() skips characters that are not hex digits, so only a value that turns back into
        // the same text is taken.
        if (f.hash.toHex() != hex)
            return false;
    }
    return true;
}

} // namespace

TextSource snapshotSource(textengine::TextSnapshot snapshot)
{
    return [snapshot = std::move(snapshot)](const textengine::KindedChunkFunction &f) {
        snapshot.forEachKindedChunk(f);
    };
}

namespace {

// The text is encoded this many characters at a time, so that no more than a
// slice's bytes are ever held.
constexpr qsizetype kSliceChars = qsizetype(1) << 16;

using SliceFunction =
    std::function<bool(QByteArrayView bytes, const textengine::BreakKind *kinds, qsizetype breaks)>;

// Hands text to f encoded, slice by slice, with the kinds of each slice's
// breaks (null when all are Usual); f returns false to stop.
bool encodeSlices(const TextSource &text, QByteArray &scratch, const SliceFunction &f)
{
    TextEncoder encoder(scratch);
    bool going = true;
    text([&](QStringView chunk, const textengine::BreakKind *kinds) {
        for (qsizetype at = 0; at < chunk.size() && going;) {
            const qsizetype n = qMin(kSliceChars, chunk.size() - at);
            scratch.truncate(0);
            const qsizetype before = encoder.breaks();
            encoder.add(chunk.sliced(at, n));
            const qsizetype breaks = encoder.breaks() - before;
            going = f(scratch, kinds, breaks);
            if (kinds)
                kinds += breaks;
            at += n;
        }
        return going;
    });
    scratch.truncate(0);
    encoder.finish();
    if (going && !scratch.isEmpty())
        going = f(scratch, nullptr, 0);
    return going;
}

QByteArray headerBytes(const JournalHeader &header, const QByteArray &kinds, qsizetype textBytes)
{
    QByteArray out = kMagic + QByteArray::number(kVersion) + '\n';
    out += "path " + header.path.toUtf8().toPercentEncoding() + '\n';
    out += "encoding " + nameOf(kEncodings, header.format.encoding) + '\n';
    out += "breaks " + nameOf(kBreaks, header.format.lineBreak) + '\n';
    out += "changed " + QByteArray::number(header.changed.toMSecsSinceEpoch()) + '\n';
    out += "file " + fileText(header.file) + '\n';
    if (!header.file.linkTarget.isEmpty())
        out += "link " + header.file.linkTarget.toUtf8().toPercentEncoding() + '\n';
    if (!kinds.isEmpty())
        out += "kinds " + kinds + '\n';
    out += "text " + QByteArray::number(textBytes) + "\n\n";
    return out;
}

} // namespace

int writeJournal(const JournalHeader &header, const TextSource &text, const ByteSink &sink)
{
    // The header gives the text's size and its breaks' kinds, so the text is
    // measured first, then encoded again as it is written.
    QByteArray scratch;
    qsizetype size = 0;
    KindRuns runs;
    encodeSlices(text, scratch,
                 [&](QByteArrayView bytes, const textengine::BreakKind *kinds, qsizetype breaks) {
                     size += bytes.size();
                     // Breaks the user put in one style take the document's.
                     runs.add(header.format.ownBreaks ? kinds : nullptr, breaks);
                     return true;
                 });

    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    int error = 0;
    const auto put = [&](QByteArrayView bytes) {
        hash.addData(bytes);
        error = sink(bytes);
        return error == 0;
    };
    if (!put(headerBytes(header, runs.text(), size)))
        return error;
    qsizetype written = 0;
    encodeSlices(text, scratch,
                 [&](QByteArrayView bytes, const textengine::BreakKind *, qsizetype) {
                     written += bytes.size();
                     return put(bytes);
                 });
    if (error != 0)
        return error;
    // A source that gave another text the second time would make a journal
    // that never reads back.
    if (written != size)
        return EIO;
    if (!put("\n"))
        return error;
    return sink(QByteArray(kCheck + hash.result().toHex() + '\n'));
}

QByteArray serialize(const JournalHeader &header, const TextSource &text)
{
    QByteArray out;
    writeJournal(header, text, [&out](QByteArrayView bytes) {
        out += bytes;
        return 0;
    });
    return out;
}

ReadResult parse(QByteArrayView bytes, Journal &journal)
{
    const qsizetype firstEnd = bytes.indexOf('\n');
    if (firstEnd < 0 || !bytes.startsWith(kMagic))
        return ReadResult::Damaged;
    bool numeric = false;
    const int version = bytes.sliced(kMagic.size(), firstEnd - kMagic.size()).toInt(&numeric);
    if (!numeric)
        return ReadResult::Damaged;
    if (version > kVersion)
        return ReadResult::NewerFormat;
    if (version < kOldestVersion || bytes.size() < firstEnd + 1 + kTrailer)
        return ReadResult::Damaged;

    const qsizetype checked = bytes.size() - (kTrailer - 1);
    const QByteArrayView trailer = bytes.sliced(checked);
    if (bytes.at(checked - 1) != '\n' || !trailer.startsWith(kCheck) || !trailer.endsWith('\n') ||
        trailer.sliced(kCheck.size(), kHashHex) != checkHash(bytes.first(checked)))
        return ReadResult::Damaged;

    Journal j;
    bool has[7] = {};
    QString linkTarget;
    qsizetype textBytes = -1;
    QByteArrayView kinds;
    qsizetype pos = firstEnd + 1;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            return ReadResult::Damaged;
        const QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end + 1;
        if (line.isEmpty())
            break;
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            return ReadResult::Damaged;
        const QByteArrayView key = line.first(space);
        const QByteArrayView value = line.sliced(space + 1);
        bool ok = false;
        int slot = -1;
        if (key == "path") {
            slot = 0;
            j.header.path = QString::fromUtf8(QByteArray::fromPercentEncoding(value.toByteArray()));
            ok = true;
        } else if (key == "encoding") {
            slot = 1;
            ok = parseName(kEncodings, value, version, j.header.format.encoding);
        } else if (key == "breaks") {
            slot = 2;
            ok = parseName(kBreaks, value, version, j.header.format.lineBreak);
        } else if (key == "changed") {
            slot = 3;
            const qint64 ms = value.toLongLong(&ok);
            j.header.changed = QDateTime::fromMSecsSinceEpoch(ms);
        } else if (key == "file") {
            slot = 4;
            ok = parseFile(value, j.header.file);
        } else if (key == "link") {
            // Only for a file that was a symbolic link: where it led.
            slot = 6;
            linkTarget = QString::fromUtf8(QByteArray::fromPercentEncoding(value.toByteArray()));
            ok = version >= 3 && !linkTarget.isEmpty();
        } else if (key == "kinds") {
            // Checked against the text below.
            if (!kinds.isEmpty() || version < 4)
                return ReadResult::Damaged;
            kinds = value;
            continue;
        } else if (key == "text") {
            slot = 5;
            textBytes = value.toLongLong(&ok);
            ok = ok && textBytes >= 0;
        }
        if (slot < 0 || !ok || has[slot])
            return ReadResult::Damaged;
        has[slot] = true;
    }
    for (int slot = 0; slot < 6; ++slot)
        if (!has[slot])
            return ReadResult::Damaged;
    j.header.file.linkTarget = linkTarget;
    if (pos + textBytes != checked - 1)
        return ReadResult::Damaged;
    if (!decodeText(bytes.sliced(pos, textBytes), j.text))
        return ReadResult::Damaged;
    if (!kinds.isEmpty() && !parseKinds(kinds, j.text.count(u'\r'), j.breakKinds))
        return ReadResult::Damaged;
    journal = std::move(j);
    return ReadResult::Ok;
}

} // namespace recovery
