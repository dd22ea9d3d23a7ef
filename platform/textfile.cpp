// Decoding and encoding of document files (contract in textfile.h).
//
// Both directions run in one pass over the text: deciding UTF-8, turning every
// line break into U+2029 and noting the break style all happen while the bytes
// are converted, because doing the break work separately (QString::replace) cost
// more than everything else together on large files.
//
// Windows-1250 is our own table rather than a system converter, so that every
// byte, also the five the code page leaves undefined, has a character that
// encodes back to it.

#include "platform/textfile.h"

#include "platform/posixio.h"

#include <QFile>

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace textfile {

namespace {

// Bytes 0x80..0xFF; 0x00..0x7F are ASCII. The undefined bytes 0x81, 0x83, 0x88,
// 0x90 and 0x98 map to the C1 control with the same number.
constexpr std::array<char16_t, 128> kWin1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// Character -> byte + 1 for Windows-1250; 0 = the code page has no such character.
const std::array<quint16, 0x10000> &win1250Reverse()
{
    static const auto table = [] {
        auto *t = new std::array<quint16, 0x10000>{};
        for (int b = 0; b < 0x80; ++b)
            (*t)[b] = quint16(b + 1);
        for (int b = 0x80; b < 0x100; ++b)
            (*t)[kWin1250High[b - 0x80]] = quint16(b + 1);
        return t;
    }();
    return *table;
}

// A big decoded text is written into fresh memory; mapping it in large pages
// saves most of the page faults, which otherwise cost a quarter of the decode.
void preferLargePages(void *data, qsizetype size)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr huge = 2u << 20;
    if (size < qsizetype(4 * huge))
        return;
    const quintptr begin = (quintptr(data) + huge - 1) & ~(huge - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

constexpr char16_t kParagraph = 0x2029;
constexpr char16_t kSpecial[3] = {0x2029, 0xFDD0, 0xFDD1}; // order of Format::standIns

struct BreakKinds
{
    bool lf = false;
    bool crLf = false;
    bool cr = false;
};

LineBreak styleOf(const BreakKinds &k)
{
    const int kinds = int(k.lf) + int(k.crLf) + int(k.cr);
    if (kinds == 0)
        return platformLineBreak();
    if (kinds > 1)
        return LineBreak::CrLf;
    return k.lf ? LineBreak::Lf : k.crLf ? LineBreak::CrLf : LineBreak::Cr;
}

// Consumes the break starting at *p (a CR or an LF), notes its kind.
inline const uchar *takeBreak(const uchar *p, const uchar *end, BreakKinds &kinds)
{
    if (*p == '\n') {
        kinds.lf = true;
        return p + 1;
    }
    if (p + 1 < end && p[1] == '\n') {
        kinds.crLf = true;
        return p + 2;
    }
    kinds.cr = true;
    return p + 1;
}

// Copies the next 16 bytes widened to UTF-16 and returns how many of them, from
// the first on, are plain ASCII (no CR or LF): those are done; the characters
// written after them are overwritten by the caller. Needs 16 bytes of input and
// room for 16 characters, which the output always has: it never outgrows the input.
inline int asciiRun16(const uchar *p, char16_t *o)
{
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const int special = _mm_movemask_epi8(v) | _mm_movemask_epi8(breaks);
    return special == 0 ? 16 : __builtin_ctz(unsigned(special));
#else
    int n = 0;
    while (n < 16 && p[n] < 0x80 && p[n] != '\r' && p[n] != '\n') {
        o[n] = p[n];
        ++n;
    }
    return n;
#endif
}

// The same for Windows-1250, where only breaks stop a run: bytes 0x80..0xFF in
// it are looked up in place.
inline int win1250Run16(const uchar *p, char16_t *o)
{
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const unsigned breakMask = unsigned(_mm_movemask_epi8(breaks));
    const int run = breakMask == 0 ? 16 : __builtin_ctz(breakMask);
    for (unsigned high = unsigned(_mm_movemask_epi8(v)) & ((1u << run) - 1); high != 0;
         high &= high - 1) {
        const int i = __builtin_ctz(high);
        o[i] = kWin1250High[p[i] - 0x80];
    }
    return run;
#else
    int n = 0;
    while (n < 16 && p[n] != '\r' && p[n] != '\n') {
        o[n] = p[n] < 0x80 ? char16_t(p[n]) : kWin1250High[p[n] - 0x80];
        ++n;
    }
    return n;
#endif
}

inline bool isCont(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting at p and its code point, or 0 when
// the bytes there are not valid UTF-8 (cut short, overlong, surrogate, > U+10FFFF).
inline int utf8Sequence(const uchar *p, const uchar *end, char32_t &cp)
{
    const uchar b = p[0];
    const qptrdiff left = end - p;
    if (b >= 0xC2 && b <= 0xDF) {
        if (left < 2 || !isCont(p[1]))
            return 0;
        cp = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !isCont(p[1]) || !isCont(p[2]))
            return 0;
        if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F))
            return 0; // overlong, or a surrogate
        cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3]))
            return 0;
        if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
            return 0; // overlong, or beyond U+10FFFF
        cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
             (p[3] & 0x3F);
        return 4;
    }
    return 0; // a continuation byte, C0, C1 or F5..FF
}

enum class Utf8Outcome { Done, NotUtf8, NeedsStandIns };

// Decodes valid UTF-8 into out with breaks as U+2029. Stops with NeedsStandIns at
// the first U+2029/U+FDD0/U+FDD1 when standIns is empty, with NotUtf8 at the
// first invalid byte.
Utf8Outcome decodeUtf8(const QByteArray &bytes, const QString &standIns, QString &out,
                       BreakKinds &kinds)
{
    out.resize(bytes.size());
    preferLargePages(out.data(), out.size() * qsizetype(sizeof(char16_t)));
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    char16_t *const start = o;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = p + bytes.size();
    while (p < end) {
        if (end - p >= 16) {
            const int run = asciiRun16(p, o);
            p += run;
            o += run;
            if (run == 16)
                continue;
        }
        const uchar b = *p;
        if (b < 0x80) {
            if (b == '\n' || b == '\r') {
                p = takeBreak(p, end, kinds);
                *o++ = kParagraph;
            } else {
                *o++ = b;
                ++p;
            }
            continue;
        }
        char32_t cp = 0;
        const int n = utf8Sequence(p, end, cp);
        if (n == 0)
            return Utf8Outcome::NotUtf8;
        p += n;
        if (n == 4) {
            *o++ = char16_t(0xD7C0 + (cp >> 10));
            *o++ = char16_t(0xDC00 | (cp & 0x3FF));
            continue;
        }
        if (n == 3 && (cp == 0x2029 || cp == 0xFDD0 || cp == 0xFDD1)) {
            if (standIns.isEmpty())
                return Utf8Outcome::NeedsStandIns;
            cp = standIns.at(cp == 0x2029 ? 0 : cp == 0xFDD0 ? 1 : 2).unicode();
        }
        *o++ = char16_t(cp);
    }
    out.resize(o - start);
    return Utf8Outcome::Done;
}

// Three private-use characters that the text, read as UTF-8, does not contain.
QString freeStandIns(const QByteArray &bytes)
{
    constexpr char32_t first = 0xE000, last = 0xF8FF;
    std::vector<bool> used(last - first + 1);
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = p + bytes.size();
    while (p < end) {
        char32_t cp = *p;
        // The bytes after the first special character are not checked yet: an
        // invalid one is skipped here and sends the decode to Windows-1250 later.
        const int n = cp < 0x80 ? 1 : utf8Sequence(p, end, cp);
        p += n == 0 ? 1 : n;
        if (cp >= first && cp <= last)
            used[cp - first] = true;
    }
    QString result;
    for (char32_t cp = last; cp >= first && result.size() < 3; --cp) {
        if (!used[cp - first])
            result.append(QChar(char16_t(cp)));
    }
    return result; // 6400 candidates, at most 6400 - 3 of them can be taken in a file of ours
}

void decodeWin1250(const QByteArray &bytes, QString &out, BreakKinds &kinds)
{
    out.resize(bytes.size());
    preferLargePages(out.data(), out.size() * qsizetype(sizeof(char16_t)));
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    char16_t *const start = o;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = p + bytes.size();
    while (p < end) {
        if (end - p >= 16) {
            const int run = win1250Run16(p, o);
            p += run;
            o += run;
            if (run == 16)
                continue;
        }
        const uchar b = *p;
        if (b == '\n' || b == '\r') {
            p = takeBreak(p, end, kinds);
            *o++ = kParagraph;
        } else {
            *o++ = b < 0x80 ? char16_t(b) : kWin1250High[b - 0x80];
            ++p;
        }
    }
    out.resize(o - start);
}

// Drops the spare room a shrunken decode left, when it is worth a copy.
void trim(QString &s, qsizetype reserved)
{
    if (s.size() < reserved - reserved / 4)
        s.squeeze();
}

QByteArray breakBytes(LineBreak style)
{
    switch (style) {
    case LineBreak::Lf:
        return QByteArrayLiteral("\n");
    case LineBreak::CrLf:
        return QByteArrayLiteral("\r\n");
    case LineBreak::Cr:
        return QByteArrayLiteral("\r");
    }
    return QByteArrayLiteral("\n");
}

QString hexCode(char32_t cp)
{
    return QStringLiteral("U+%1").arg(qulonglong(cp), 4, 16, QLatin1Char('0')).toUpper();
}

QString unencodableProblem(char32_t cp, qsizetype line, Encoding encoding)
{
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    const QString where = QString::number(line);
    if (surrogate) {
        return QString::fromUtf8("Znak %1 na řádku %2 není platný znak Unicode (osamocená polovina "
                                 "náhradní dvojice), nelze ho uložit.")
            .arg(hexCode(cp), where);
    }
    const QString name =
        encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1250");
    return QString::fromUtf8("Znak „%1“ (%2) na řádku %3 nelze uložit v kódování %4.")
        .arg(QString::fromUcs4(&cp, 1), hexCode(cp), where, name);
}

// The character a stand-in stands for, or the character itself.
inline char16_t original(char16_t c, const QString &standIns)
{
    for (int i = 0; i < standIns.size(); ++i) {
        if (standIns.at(i).unicode() == c)
            return kSpecial[i];
    }
    return c;
}

// Encoders: return the index of the first character they cannot hold, or -1.
qsizetype encodeUtf8(const QString &text, const Format &format, QByteArray &out)
{
    const QByteArray brk = breakBytes(format.lineBreak);
    out.resize(text.size() * 3 + 1); // a UTF-16 unit never needs more than 3 bytes
    char *o = out.data();
    const char16_t *const begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = begin + text.size();
    for (const char16_t *s = begin; s < end; ++s) {
        char16_t c = *s;
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        if (c == kParagraph) {
            for (char b : brk)
                *o++ = b;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c >= 0xDC00 || s + 1 == end || s[1] < 0xDC00 || s[1] > 0xDFFF)
                return s - begin;
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[1] - 0xDC00);
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
            ++s;
            continue;
        }
        c = original(c, format.standIns);
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (c & 0x3F));
    }
    out.resize(o - out.constData());
    return -1;
}

qsizetype encodeWin1250(const QString &text, const Format &format, QByteArray &out)
{
    const auto &reverse = win1250Reverse();
    const QByteArray brk = breakBytes(format.lineBreak);
    out.resize(text.size() * 2); // a break takes two bytes at most, a character one
    char *o = out.data();
    const char16_t *const begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = begin + text.size();
    for (const char16_t *s = begin; s < end; ++s) {
        const char16_t c = *s;
        if (c == kParagraph) {
            for (char b : brk)
                *o++ = b;
            continue;
        }
        const quint16 b = reverse[c < 0x80 ? c : original(c, format.standIns)];
        if (b == 0)
            return s - begin;
        *o++ = char(b - 1);
    }
    out.resize(o - out.constData());
    return -1;
}

} // namespace

LineBreak platformLineBreak()
{
#ifdef Q_OS_WIN
    return LineBreak::CrLf;
#else
    return LineBreak::Lf;
#endif
}

Decoded decode(const QByteArray &bytes)
{
    Decoded d;
    BreakKinds kinds;
    Utf8Outcome outcome = decodeUtf8(bytes, QString(), d.rawText, kinds);
    if (outcome == Utf8Outcome::NeedsStandIns) {
        d.format.standIns = freeStandIns(bytes);
        kinds = BreakKinds();
        outcome = decodeUtf8(bytes, d.format.standIns, d.rawText, kinds);
    }
    if (outcome == Utf8Outcome::NotUtf8) {
        d.format.standIns.clear();
        kinds = BreakKinds();
        decodeWin1250(bytes, d.rawText, kinds);
        d.format.encoding = Encoding::Windows1250;
    }
    trim(d.rawText, bytes.size());
    d.format.lineBreak = styleOf(kinds);
    return d;
}

bool encode(const QString &rawText, const Format &format, QByteArray &bytes, QString &problem)
{
    QByteArray out;
    const qsizetype bad = format.encoding == Encoding::Utf8 ? encodeUtf8(rawText, format, out)
                                                            : encodeWin1250(rawText, format, out);
    if (bad >= 0) {
        char32_t cp = rawText.at(bad).unicode();
        if (QChar::isHighSurrogate(cp) && bad + 1 < rawText.size() &&
            rawText.at(bad + 1).isLowSurrogate())
            cp = QChar::surrogateToUcs4(rawText.at(bad), rawText.at(bad + 1));
        const qsizetype line = QStringView(rawText).left(bad).count(QChar(kParagraph)) + 1;
        problem = unencodableProblem(cp, line, format.encoding);
        return false;
    }
    bytes = std::move(out);
    return true;
}

int detail::readAll(int fd, QByteArray &data)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    data.resize(qMax<qint64>(st.st_size, 0) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size())
            data.resize(data.size() * 2);
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += n;
    }
    data.resize(got);
    return 0;
}

bool readFile(const QString &path, QByteArray &bytes, QString &errorText)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    int error = 0;
    if (fd < 0)
        error = errno;
    else if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    QByteArray data;
    if (error == 0)
        error = detail::readAll(fd, data);
    if (fd >= 0)
        ::close(fd);
    if (error != 0) {
        errorText = qt_error_string(error);
        return false;
    }
    bytes = std::move(data);
    return true;
}

} // namespace textfile
