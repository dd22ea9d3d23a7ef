// Decoding and encoding of document files (contract in textfile.h).
//
// Both directions run in one pass over the text: deciding UTF-8, turning every
// line break into CR LF and noting the break style all happen while the bytes
// are converted, because doing the break work separately (QString::replace) cost
// more than everything else together on large files.
//
// Windows-1250 is our own table rather than a system converter, so that every
// byte, also the five the code page leaves undefined, has a character that
// encodes back to it.

#include "platform/textfile.h"

#include "platform/messagetexts.h"
#include "platform/posixio.h"

#include <QFile>

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cctype>
#include <cerrno>
#include <cstring>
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

// ISO-8859-2: 0x80..0x9F are the C1 controls, 0xC0..0xFF as in Windows-1250.
constexpr std::array<char16_t, 128> kIso88592High = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087, // 80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F, // 88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097, // 90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F, // 98
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B, // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// Windows-1252 (what pages that say ISO-8859-1 mean): the undefined bytes
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1 control with the same number,
// 0xA0..0xFF to the same code point.
constexpr std::array<char16_t, 128> kWin1252High = [] {
    std::array<char16_t, 128> t = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98
    };
    for (int b = 0xA0; b < 0x100; ++b)
        t[size_t(b - 0x80)] = char16_t(b);
    return t;
}();

// The characters of bytes 0x80..0xFF in an 8-bit encoding; null for the others.
const char16_t *highTable(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Windows1250:
        return kWin1250High.data();
    case Encoding::Iso88592:
        return kIso88592High.data();
    case Encoding::Windows1252:
        return kWin1252High.data();
    default:
        return nullptr;
    }
}

using ReverseTable = std::array<quint16, 0x10000>;

// Character -> byte + 1; 0 = the code page has no such character.
const ReverseTable *makeReverse(const char16_t *high)
{
    auto *t = new ReverseTable{};
    for (int b = 0; b < 0x80; ++b)
        (*t)[size_t(b)] = quint16(b + 1);
    for (int b = 0x80; b < 0x100; ++b)
        (*t)[high[b - 0x80]] = quint16(b + 1);
    return t;
}

const ReverseTable &reverseTable(Encoding encoding)
{
    static const ReverseTable *const win1250 = makeReverse(kWin1250High.data());
    static const ReverseTable *const iso88592 = makeReverse(kIso88592High.data());
    static const ReverseTable *const win1252 = makeReverse(kWin1252High.data());
    return encoding == Encoding::Iso88592      ? *iso88592
           : encoding == Encoding::Windows1252 ? *win1252
                                               : *win1250;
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

using textengine::BreakKind;

// The breaks met so far: how many of each kind, and once a second kind turns
// up, the kind of every break in order.
struct BreakKinds
{
    std::array<qsizetype, 4> count = {}; // by BreakKind
    qsizetype total = 0;
    QByteArray list;

    void note(BreakKind kind)
    {
        const int k = int(kind);
        if (!list.isEmpty()) {
            list.append(char(kind));
        } else if (total > 0 && count[k] == 0) {
            // Until now every break was of one kind.
            const int first = int(std::find(count.begin(), count.end(), total) - count.begin());
            list = QByteArray(total, char(first));
            list.append(char(kind));
        }
        ++count[k];
        ++total;
    }
};

// The most common break (CR LF first, then LF, among equals).
LineBreak styleOf(const BreakKinds &k)
{
    if (k.total == 0)
        return platformLineBreak();
    const qsizetype lf = k.count[int(BreakKind::Lf)];
    const qsizetype crLf = k.count[int(BreakKind::CrLf)];
    const qsizetype cr = k.count[int(BreakKind::Cr)];
    if (crLf >= lf && crLf >= cr)
        return LineBreak::CrLf;
    return lf >= cr ? LineBreak::Lf : LineBreak::Cr;
}

// Consumes the break starting at *p (a CR or an LF), notes its kind.
inline const uchar *takeBreak(const uchar *p, const uchar *end, BreakKinds &kinds)
{
    if (*p == '\n') {
        kinds.note(BreakKind::Lf);
        return p + 1;
    }
    if (p + 1 < end && p[1] == '\n') {
        kinds.note(BreakKind::CrLf);
        return p + 2;
    }
    kinds.note(BreakKind::Cr);
    return p + 1;
}

// Copies the next 16 bytes to o (widened when o takes UTF-16) and returns how
// many of them, from
// the first on, are plain ASCII (no CR or LF): those are done; the characters
// written after them are overwritten by the caller. Needs 16 bytes of input and
// room for 16 characters, which the output always has: it never outgrows the input.
template <typename Out> inline int asciiRun16(const uchar *p, Out *o)
{
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if constexpr (sizeof(Out) == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
    } else {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
    }
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const int special = _mm_movemask_epi8(v) | _mm_movemask_epi8(breaks);
    return special == 0 ? 16 : __builtin_ctz(unsigned(special));
#else
    int n = 0;
    while (n < 16 && p[n] < 0x80 && p[n] != '\r' && p[n] != '\n') {
        o[n] = Out(p[n]);
        ++n;
    }
    return n;
#endif
}

// The same for an 8-bit encoding, where only breaks stop a run: bytes
// 0x80..0xFF in it are looked up in high in place.
inline int byteRun16(const uchar *p, char16_t *o, const char16_t *high)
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
    for (unsigned bits = unsigned(_mm_movemask_epi8(v)) & ((1u << run) - 1); bits != 0;
         bits &= bits - 1) {
        const int i = __builtin_ctz(bits);
        o[i] = high[p[i] - 0x80];
    }
    return run;
#else
    int n = 0;
    while (n < 16 && p[n] != '\r' && p[n] != '\n') {
        o[n] = p[n] < 0x80 ? char16_t(p[n]) : high[p[n] - 0x80];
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

enum class Outcome { Done, NotValid };

// Writes the break that starts at *p (a CR or an LF) as CR LF, or in plain
// mode the byte itself; returns where the input goes on.
inline const uchar *putBreak(const uchar *p, const uchar *end, bool plain, BreakKinds &kinds,
                             char16_t *&o)
{
    if (plain) {
        *o++ = *p;
        return p + 1;
    }
    *o++ = '\r';
    *o++ = '\n';
    return takeBreak(p, end, kinds);
}

// The CR and LF bytes in bytes, sixteen at a time.
qsizetype countBreakBytes(const QByteArray &bytes)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = p + bytes.size();
    qsizetype n = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
        // Without a popcount instruction in the target, clearing bits is faster.
        for (unsigned m = unsigned(_mm_movemask_epi8(hit)); m != 0; m &= m - 1)
            ++n;
    }
#endif
    for (; p < end; ++p)
        n += *p == '\r' || *p == '\n';
    return n;
}

// Room a document decode needs: a character per byte, and one more per break
// byte that may become CR LF.
qsizetype decodedCapacity(const QByteArray &bytes)
{
    return bytes.size() + countBreakBytes(bytes);
}

// How many bytes the UTF-8 sequence led by b takes; 1 for a byte that leads
// none (it is invalid as it stands).
inline int utf8Length(uchar b)
{
    return b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
}

// The decoders below take a range of a file's bytes and write its characters
// at o. When more bytes follow the range (more), each stops before what the
// range's end may cut: a UTF-8 sequence, a UTF-16 unit or surrogate pair, a CR
// whose LF may come next. They return where they stopped (the caller carries
// the rest, at most 3 bytes, into the next range), or nullptr where the bytes
// are not valid in the encoding. The output needs room for two characters a
// byte (a lone CR or LF becomes CR LF) and 16 more.

// Decodes valid UTF-8.
const uchar *utf8Range(const uchar *p, const uchar *end, bool more, bool plain, char16_t *&o,
                       BreakKinds &kinds)
{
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
                if (more && !plain && p + 1 == end)
                    return p;
                p = putBreak(p, end, plain, kinds, o);
            } else {
                *o++ = b;
                ++p;
            }
            continue;
        }
        if (more && end - p < utf8Length(b))
            return p;
        char32_t cp = 0;
        const int n = utf8Sequence(p, end, cp);
        if (n == 0)
            return nullptr;
        p += n;
        if (n == 4) {
            *o++ = char16_t(0xD7C0 + (cp >> 10));
            *o++ = char16_t(0xDC00 | (cp & 0x3FF));
            continue;
        }
        *o++ = char16_t(cp);
    }
    return p;
}

// Decodes an 8-bit encoding, where every byte is a character.
const uchar *byteRange(const uchar *p, const uchar *end, bool more, bool plain,
                       const char16_t *high, char16_t *&o, BreakKinds &kinds)
{
    while (p < end) {
        if (end - p >= 16) {
            const int run = byteRun16(p, o, high);
            p += run;
            o += run;
            if (run == 16)
                continue;
        }
        const uchar b = *p;
        if (b == '\n' || b == '\r') {
            if (more && !plain && p + 1 == end)
                return p;
            p = putBreak(p, end, plain, kinds, o);
        } else {
            *o++ = b < 0x80 ? char16_t(b) : high[b - 0x80];
            ++p;
        }
    }
    return p;
}

// utf8Range and byteRange (high not null) writing one byte a character into
// a block of text (LoadedText::narrowRoom), which also makes them stop before
// a character the block cannot name: full is then set.
const uchar *narrowRange(const uchar *p, const uchar *end, bool more, const char16_t *high,
                         quint8 *&o, BreakKinds &kinds, textengine::LoadedText &text, bool &full)
{
    // Most characters above ASCII are named already: looked up here, not
    // through a call for each.
    const quint8 *const slots = text.namedBytes();
    const auto named = [&](char16_t c) { return slots[c] != 0 ? slots[c] : text.byteOf(c); };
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
                if (more && p + 1 == end)
                    return p;
                *o++ = '\r';
                *o++ = '\n';
                p = takeBreak(p, end, kinds);
            } else {
                *o++ = b;
                ++p;
            }
            continue;
        }
        if (high) {
            const quint8 byte = named(high[b - 0x80]);
            if (byte == 0) {
                full = true;
                return p;
            }
            *o++ = byte;
            ++p;
            continue;
        }
        // Two bytes, as most letters of Central European languages take.
        if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && isCont(p[1])) {
            const quint8 byte = named(char16_t((b & 0x1F) << 6 | (p[1] & 0x3F)));
            if (byte == 0) {
                full = true;
                return p;
            }
            *o++ = byte;
            p += 2;
            continue;
        }
        if (more && end - p < utf8Length(b))
            return p;
        char32_t cp = 0;
        const int n = utf8Sequence(p, end, cp);
        if (n == 0)
            return nullptr;
        if (n == 4) {
            const quint8 hi = named(char16_t(0xD7C0 + (cp >> 10)));
            const quint8 lo = hi ? named(char16_t(0xDC00 | (cp & 0x3FF))) : 0;
            if (lo == 0) {
                full = true;
                return p;
            }
            *o++ = hi;
            *o++ = lo;
        } else {
            const quint8 byte = named(char16_t(cp));
            if (byte == 0) {
                full = true;
                return p;
            }
            *o++ = byte;
        }
        p += n;
    }
    return p;
}

// Whether a byte of the n at p is above ASCII.
bool hasHighByte(const quint8 *p, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))) != 0)
            return true;
#endif
    for (; i < n; ++i)
        if (p[i] >= 0x80)
            return true;
    return false;
}

// A NUL anywhere, or in the text's start more than one character in 32 a
// control character that text files do not hold; told the text piece by piece.
class BinaryCheck
{
public:
    template <typename Char> void add(const Char *text, qsizetype n)
    {
        if constexpr (sizeof(Char) == 1)
            m_nul = m_nul || std::memchr(text, 0, size_t(n)) != nullptr;
        else
            m_nul = m_nul || std::find(text, text + n, Char(0)) != text + n;
        const qsizetype start = std::min(n, kStart - m_seen);
        for (qsizetype i = 0; i < start; ++i) {
            const char16_t u = text[i];
            m_controls +=
                (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1B) ||
                u == 0x7F;
        }
        m_seen += start;
    }
    bool result() const { return m_nul || m_controls * 32 > m_seen; }

private:
    static constexpr qsizetype kStart = 8192;
    bool m_nul = false;
    qsizetype m_controls = 0;
    qsizetype m_seen = 0;
};

bool looksBinary(QStringView text)
{
    BinaryCheck check;
    check.add(text.utf16(), text.size());
    return check.result();
}

// ---- UTF-16 ----------------------------------------------------------------

enum class Bom { None, Utf16Le, Utf16Be, Utf32 };

Bom bomOf(QByteArrayView bytes)
{
    // FF FE 00 00 is also UTF-16 LE text that starts with U+0000; as the
    // other programs do, it is taken for UTF-32.
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return Bom::Utf32;
    if (bytes.startsWith("\xFF\xFE"))
        return Bom::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return Bom::Utf16Be;
    return Bom::None;
}

inline char16_t unitAt(const uchar *p, bool bigEndian)
{
    return bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
}

// Decodes UTF-16 units (the text after the byte order mark); an odd byte at
// the end is left to the caller. At a lone surrogate line says on which line
// (1-based) it stands; line goes on across ranges.
const uchar *utf16Range(const uchar *p, const uchar *end, bool more, bool bigEndian, bool plain,
                        char16_t *&o, BreakKinds &kinds, qsizetype &line)
{
    const qsizetype units = (end - p) / 2;
    qsizetype i = 0;
    for (; i < units; ++i) {
        char16_t u = unitAt(p + 2 * i, bigEndian);
        if (u == '\n' || u == '\r') {
            if (more && !plain && u == '\r' && i + 1 == units)
                break;
            // The LF of a CR LF kept as it is in plain text ends no line of its own.
            if (!plain || u == '\r' || i == 0 || unitAt(p + 2 * (i - 1), bigEndian) != '\r')
                ++line;
            if (plain) {
                *o++ = u;
            } else {
                if (u == '\n') {
                    kinds.note(BreakKind::Lf);
                } else if (i + 1 < units && unitAt(p + 2 * (i + 1), bigEndian) == '\n') {
                    kinds.note(BreakKind::CrLf);
                    ++i;
                } else {
                    kinds.note(BreakKind::Cr);
                }
                *o++ = '\r';
                *o++ = '\n';
            }
            continue;
        }
        if (QChar::isSurrogate(u)) {
            if (more && i + 1 == units && QChar::isHighSurrogate(u))
                break;
            const char16_t next = i + 1 < units ? unitAt(p + 2 * (i + 1), bigEndian) : 0;
            if (!QChar::isHighSurrogate(u) || !QChar::isLowSurrogate(next))
                return nullptr;
            *o++ = u;
            *o++ = next;
            ++i;
            continue;
        }
        *o++ = u;
    }
    return p + 2 * i;
}

// Runs a decoder over the whole of bytes (from skip on) into out, sized for
// capacity characters first. NotValid when the decoder finds the bytes invalid
// or leaves some of them.
template <typename Decoder>
Outcome decodeWhole(QByteArrayView bytes, qsizetype skip, qsizetype capacity, QString &out,
                    Decoder decoder)
{
    out.resize(capacity + 16);
    preferLargePages(out.data(), out.size() * qsizetype(sizeof(char16_t)));
    char16_t *const start = reinterpret_cast<char16_t *>(out.data());
    char16_t *o = start;
    const uchar *const end = reinterpret_cast<const uchar *>(bytes.data()) + bytes.size();
    const uchar *stop = decoder(reinterpret_cast<const uchar *>(bytes.data()) + skip, end, o);
    // Cut short, it holds what came before the invalid bytes.
    out.resize(o - start);
    return stop == end ? Outcome::Done : Outcome::NotValid;
}

// Decodes valid UTF-8 into out. Stops with NotValid at the first invalid byte.
// capacity is room enough for the text: the bytes' count in plain mode,
// decodedCapacity otherwise, counted once by the caller.
Outcome decodeUtf8(const QByteArray &bytes, bool plain, qsizetype capacity, QString &out,
                   BreakKinds &kinds)
{
    return decodeWhole(bytes, 0, capacity, out,
                       [&](const uchar *p, const uchar *end, char16_t *&o) {
                           return utf8Range(p, end, false, plain, o, kinds);
                       });
}

void decodeBytes(const QByteArray &bytes, Encoding encoding, bool plain, qsizetype capacity,
                 QString &out, BreakKinds &kinds)
{
    const char16_t *high = highTable(encoding);
    decodeWhole(bytes, 0, capacity, out, [&](const uchar *p, const uchar *end, char16_t *&o) {
        return byteRange(p, end, false, plain, high, o, kinds);
    });
}

// The UTF-16 text after the byte order mark. NotValid for an odd byte count or
// a lone surrogate; invalidLine then says on which line (1-based) it stands.
Outcome decodeUtf16(const QByteArray &bytes, bool bigEndian, bool plain, QString &out,
                    BreakKinds &kinds, qsizetype &invalidLine)
{
    invalidLine = 0;
    const qsizetype size = bytes.size() - 2;
    if (size % 2 != 0)
        return Outcome::NotValid;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
    const qsizetype units = size / 2;
    qsizetype breaks = 0;
    if (!plain) {
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t u = unitAt(p + 2 * i, bigEndian);
            breaks += u == '\n' || u == '\r';
        }
    }
    qsizetype line = 1;
    const Outcome outcome = decodeWhole(
        bytes, 2, units + breaks, out, [&](const uchar *from, const uchar *end, char16_t *&o) {
            return utf16Range(from, end, false, bigEndian, plain, o, kinds, line);
        });
    if (outcome == Outcome::NotValid)
        invalidLine = line;
    return outcome;
}

QString utf32Problem()
{
    return texts::Utf32Refused;
}

QString brokenUtf16Problem(Encoding encoding, qsizetype invalidLine)
{
    return texts::brokenUtf16(encodingName(encoding), invalidLine);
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
    if (surrogate)
        return texts::loneSurrogateUnsavable(hexCode(cp), line);
    return texts::characterUnsavable(QString::fromUcs4(&cp, 1), hexCode(cp), line,
                                     encodingName(encoding));
}

// Closes a descriptor at the end of a scope, also when an allocation fails.
class FdCloser
{
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdCloser(const FdCloser &) = delete;
    FdCloser &operator=(const FdCloser &) = delete;

private:
    int m_fd;
};

QString tooBigText(qint64 size)
{
    return texts::fileSizeTooBig(size, maxFileSize);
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

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Windows1250:
        return QStringLiteral("Windows-1250");
    case Encoding::Utf16Le:
        return QStringLiteral("UTF-16 LE");
    case Encoding::Utf16Be:
        return QStringLiteral("UTF-16 BE");
    case Encoding::Iso88592:
        return QStringLiteral("ISO-8859-2");
    case Encoding::Windows1252:
        return QStringLiteral("Windows-1252");
    }
    return QString();
}

QString formatCaption(const Format &format, bool byteOrderMark, bool mixedBreaks)
{
    const QString breaks = mixedBreaks                           ? texts::MixedBreaks
                           : format.lineBreak == LineBreak::CrLf ? QStringLiteral("CR LF")
                           : format.lineBreak == LineBreak::Lf   ? QStringLiteral("LF")
                                                                 : QStringLiteral("CR");
    return encodingName(format.encoding) + (byteOrderMark ? QStringLiteral(" BOM") : QString()) +
           QStringLiteral(" · ") + breaks;
}

// ---- Encoder ---------------------------------------------------------------

Encoder::Encoder(Encoding encoding, LineBreak lineBreak, bool plain)
    : m_encoding(encoding), m_plain(plain)
{
    const QByteArray brk = breakBytes(lineBreak);
    m_breakLength = int(brk.size());
    for (int i = 0; i < m_breakLength; ++i)
        m_break[i] = brk.at(i);
}

Encoder::Encoder(const Format &format) : Encoder(format.encoding, format.lineBreak, false)
{
    m_ownBreaks = format.ownBreaks;
}

// Writes one code unit or byte sequence for the encoding; the character's
// check happens in add().
inline char *Encoder::putUnit(char *o, char16_t u) const
{
    const bool big = m_encoding == Encoding::Utf16Be;
    *o++ = char(big ? u >> 8 : u & 0xFF);
    *o++ = char(big ? u & 0xFF : u >> 8);
    return o;
}

char *Encoder::putBreak(char *o)
{
    const BreakKind kind = m_kinds ? *m_kinds++ : BreakKind::Usual;
    const char *brk = kind == BreakKind::Lf     ? "\n"
                      : kind == BreakKind::CrLf ? "\r\n"
                      : kind == BreakKind::Cr   ? "\r"
                                                : m_break;
    const int length = kind == BreakKind::Usual ? m_breakLength : int(std::strlen(brk));
    const bool wide = m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be;
    for (int i = 0; i < length; ++i)
        o = wide ? putUnit(o, char16_t(brk[i])) : (*o++ = brk[i], o);
    return o;
}

// Code points that need both halves of a pair wait for the second one, also
// across pieces.
bool Encoder::putCodePoint(char *&o, char32_t cp)
{
    switch (m_encoding) {
    case Encoding::Utf8:
        if (cp < 0x80) {
            *o++ = char(cp);
        } else if (cp < 0x800) {
            *o++ = char(0xC0 | (cp >> 6));
            *o++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = char(0xE0 | (cp >> 12));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else {
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        }
        return true;
    case Encoding::Windows1250:
    case Encoding::Iso88592:
    case Encoding::Windows1252: {
        const quint16 b = cp < 0x10000 ? reverseTable(m_encoding)[cp] : 0;
        if (b == 0)
            return false;
        *o++ = char(b - 1);
        return true;
    }
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        if (cp >= 0x10000) {
            o = putUnit(o, QChar::highSurrogate(cp));
            o = putUnit(o, QChar::lowSurrogate(cp));
        } else {
            o = putUnit(o, char16_t(cp));
        }
        return true;
    }
    return false;
}

bool Encoder::fail(char32_t cp)
{
    m_problem = unencodableProblem(cp, m_line, m_encoding);
    return false;
}

bool Encoder::add(QStringView piece, QByteArray &out)
{
    return addUnits(piece.utf16(), piece.size(), nullptr, out);
}

bool Encoder::add(const textengine::RawChunk &piece, QByteArray &out)
{
    if (piece.chars)
        return addUnits(piece.chars, piece.size, nullptr, out);
    return addUnits(piece.bytes, piece.size, piece.table, out);
}

// Units are characters, or bytes that stand for the characters of table.
template <typename Unit>
bool Encoder::addUnits(const Unit *s, qsizetype n, const char16_t *table, QByteArray &out)
{
    if (!m_problem.isEmpty())
        return false;
    const qsizetype before = out.size();
    // A unit never takes more than 4 bytes (a break at most 4 too).
    out.resize(before + n * 4 + 8);
    char *o = out.data() + before;
    if (!m_started) {
        m_started = true;
        if (m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be)
            o = putUnit(o, 0xFEFF);
    }
    const Unit *const end = s + n;
    const bool asciiAsIs = m_encoding != Encoding::Utf16Le && m_encoding != Encoding::Utf16Be;
    bool ok = true;
    for (; s < end; ++s) {
        if constexpr (sizeof(Unit) == 1) {
            // Runs of ASCII without a break are written as they stand.
            if (asciiAsIs && m_pendingHigh == 0 && end - s >= 16) {
                const int run = asciiRun16(s, reinterpret_cast<quint8 *>(o));
                if (run > 0) {
                    o += run;
                    s += run - 1;
                    m_afterCr = false;
                    continue;
                }
            }
        }
        const char16_t c = sizeof(Unit) == 1 ? table[*s] : char16_t(*s);
        if (m_pendingHigh != 0) {
            const char16_t high = m_pendingHigh;
            m_pendingHigh = 0;
            if (QChar::isLowSurrogate(c)) {
                const char32_t cp = QChar::surrogateToUcs4(high, c);
                if (putCodePoint(o, cp))
                    continue;
                ok = fail(cp);
                break;
            }
            ok = fail(high);
            break;
        }
        if (!m_plain && (c == '\r' || c == '\n')) {
            // CR LF is one break; a CR or LF alone counts as one too.
            if (c == '\n' && m_afterCr) {
                m_afterCr = false;
                continue;
            }
            m_afterCr = c == '\r';
            o = putBreak(o);
            ++m_line;
            continue;
        }
        m_afterCr = false;
        if (c == '\n')
            ++m_line;
        if (c < 0x80 && asciiAsIs) {
            *o++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            m_pendingHigh = c;
            continue;
        }
        if (QChar::isLowSurrogate(c) || !putCodePoint(o, c)) {
            ok = fail(c);
            break;
        }
    }
    out.resize(ok ? o - out.constData() : before);
    return ok;
}

bool Encoder::finish(QByteArray &out)
{
    if (!m_problem.isEmpty())
        return false;
    if (!m_started)
        add(QStringView(), out);
    if (m_pendingHigh != 0)
        return fail(m_pendingHigh);
    return true;
}

namespace {

// The encoding a page, a style sheet or an XML file names for itself.
struct Fallback
{
    Encoding encoding = Encoding::Windows1250;
    QString notice;
};

bool hasNonAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return true;
    return false;
}

// For bytes found not UTF-8 at line badLine: the encoding the file
// declares, else Windows-1250; a notice when the file meant to be UTF-8 (it
// says so, or sawUtf8: it held UTF-8 sequences before the bad byte).
Fallback fallbackFor(QByteArrayView head, bool sawUtf8, qsizetype badLine)
{
    Fallback f;
    Encoding declared = Encoding::Windows1250;
    const bool says = declaredEncoding(head, declared);
    if (says && declared != Encoding::Utf8)
        f.encoding = declared;
    if ((says && declared == Encoding::Utf8) || sawUtf8)
        f.notice = texts::notUtf8Notice(badLine, encodingName(f.encoding));
    return f;
}

} // namespace

Decoded decode(const QByteArray &bytes)
{
    Decoded d;
    BreakKinds kinds;
    QString text;
    const Bom bom = bomOf(bytes);
    if (bom == Bom::Utf32) {
        d.problem = utf32Problem();
        return d;
    }
    if (bom == Bom::Utf16Le || bom == Bom::Utf16Be) {
        const bool big = bom == Bom::Utf16Be;
        d.format.encoding = big ? Encoding::Utf16Be : Encoding::Utf16Le;
        qsizetype invalidLine = 0;
        if (decodeUtf16(bytes, big, false, text, kinds, invalidLine) == Outcome::NotValid) {
            const Encoding encoding = d.format.encoding;
            d = Decoded();
            d.problem = brokenUtf16Problem(encoding, invalidLine);
            return d;
        }
    } else {
        const qsizetype capacity = decodedCapacity(bytes);
        if (decodeUtf8(bytes, false, capacity, text, kinds) == Outcome::NotValid) {
            const Fallback fallback = fallbackFor(bytes.first(qMin<qsizetype>(bytes.size(), 1024)),
                                                  hasNonAscii(text), kinds.total + 1);
            kinds = BreakKinds();
            decodeBytes(bytes, fallback.encoding, false, capacity, text, kinds);
            d.format.encoding = fallback.encoding;
            d.notice = fallback.notice;
        }
        trim(text, capacity);
    }
    d.format.lineBreak = styleOf(kinds);
    d.breakKinds = std::move(kinds.list);
    d.binary = looksBinary(text);
    d.text = textengine::LoadedText(text);
    return d;
}

namespace {

bool encodingOfLabel(QByteArrayView label, Encoding &encoding)
{
    static const struct
    {
        const char *label;
        Encoding encoding;
    } labels[] = {
        {"utf-8", Encoding::Utf8},
        {"utf8", Encoding::Utf8},
        {"windows-1250", Encoding::Windows1250},
        {"cp1250", Encoding::Windows1250},
        {"x-cp1250", Encoding::Windows1250},
        {"iso-8859-2", Encoding::Iso88592},
        {"iso8859-2", Encoding::Iso88592},
        {"iso_8859-2", Encoding::Iso88592},
        {"iso-ir-101", Encoding::Iso88592},
        {"latin2", Encoding::Iso88592},
        {"l2", Encoding::Iso88592},
        {"csisolatin2", Encoding::Iso88592},
        {"iso-8859-1", Encoding::Windows1252},
        {"iso8859-1", Encoding::Windows1252},
        {"iso_8859-1", Encoding::Windows1252},
        {"latin1", Encoding::Windows1252},
        {"l1", Encoding::Windows1252},
        {"windows-1252", Encoding::Windows1252},
        {"cp1252", Encoding::Windows1252},
        {"x-cp1252", Encoding::Windows1252},
        {"us-ascii", Encoding::Windows1252},
        {"ascii", Encoding::Windows1252},
    };
    for (const auto &l : labels) {
        if (label == l.label) {
            encoding = l.encoding;
            return true;
        }
    }
    return false;
}

// The name after "charset" (or another key) and an equals sign at from, in
// a lower-case text: spaces allowed around the sign, quotes around the name.
QByteArrayView valueAfter(QByteArrayView text, qsizetype from)
{
    auto skipSpace = [&] {
        while (from < text.size() && (text[from] == ' ' || text[from] == '\t' ||
                                      text[from] == '\n' || text[from] == '\r'))
            ++from;
    };
    skipSpace();
    if (from >= text.size() || text[from] != '=')
        return {};
    ++from;
    skipSpace();
    if (from < text.size() && (text[from] == '"' || text[from] == '\''))
        ++from;
    const qsizetype start = from;
    while (from < text.size() && (std::isalnum(uchar(text[from])) || text[from] == '-' ||
                                  text[from] == '_' || text[from] == '.' || text[from] == ':'))
        ++from;
    return text.sliced(start, from - start);
}

} // namespace

bool declaredEncoding(QByteArrayView head, Encoding &encoding)
{
    const QByteArray text = head.first(qMin<qsizetype>(head.size(), 1024)).toByteArray().toLower();
    // A style sheet's rule and an XML declaration count only at the very start.
    if (text.startsWith("@charset \"")) {
        const qsizetype end = text.indexOf('"', 10);
        return end > 10 && encodingOfLabel(QByteArrayView(text).sliced(10, end - 10), encoding);
    }
    if (text.startsWith("<?xml")) {
        const qsizetype end = text.indexOf("?>");
        const QByteArrayView decl = QByteArrayView(text).first(end < 0 ? text.size() : end);
        const qsizetype key = decl.indexOf("encoding");
        return key >= 0 && encodingOfLabel(valueAfter(decl, key + 8), encoding);
    }
    // A meta element's charset, also inside a content attribute; what a
    // comment holds does not count.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype comment = text.indexOf("<!--", at);
        const qsizetype meta = text.indexOf("<meta", at);
        if (meta < 0)
            return false;
        if (comment >= 0 && comment < meta) {
            const qsizetype end = text.indexOf("-->", comment + 4);
            if (end < 0)
                return false;
            at = end + 3;
            continue;
        }
        qsizetype end = text.indexOf('>', meta);
        if (end < 0)
            end = text.size();
        const QByteArrayView tag = QByteArrayView(text).sliced(meta, end - meta);
        for (qsizetype key = tag.indexOf("charset"); key >= 0;
             key = tag.indexOf("charset", key + 7))
            if (encodingOfLabel(valueAfter(tag, key + 7), encoding))
                return true;
        at = end;
    }
    return false;
}

bool encode(QStringView text, const Format &format, QByteArray &bytes, QString &problem)
{
    Encoder encoder(format);
    QByteArray out;
    if (!encoder.add(text, out) || !encoder.finish(out)) {
        problem = encoder.problem();
        return false;
    }
    bytes = std::move(out);
    return true;
}

ByteProducer textBytes(textengine::TextSnapshot text, const Format &format)
{
    return [text = std::move(text), format](const ByteSink &sink, QString &problem) {
        // Small pieces keep the bytes waiting to be written few.
        constexpr qsizetype kPiece = 1 << 18;
        Encoder encoder(format);
        QByteArray out;
        out.reserve(4 * kPiece + 16);
        bool ok = true;
        text.forEachKindedRawChunk(
            [&](const textengine::RawChunk &chunk, const textengine::BreakKind *kinds) {
                encoder.setBreakKinds(kinds);
                // Pieces of the model can be large (a long paste is one): cut them.
                for (qsizetype at = 0; ok && at < chunk.size; at += kPiece) {
                    textengine::RawChunk part = chunk;
                    part.size = std::min(kPiece, chunk.size - at);
                    if (part.chars)
                        part.chars += at;
                    else
                        part.bytes += at;
                    out.clear();
                    ok = encoder.add(part, out);
                    if (!ok)
                        problem = encoder.problem();
                    else if (!out.isEmpty() && !sink(out))
                        ok = false;
                }
                return ok;
            });
        if (!ok)
            return false;
        out.clear();
        if (!encoder.finish(out)) {
            problem = encoder.problem();
            return false;
        }
        return out.isEmpty() || sink(out);
    };
}

PlainText decodePlain(const QByteArray &bytes)
{
    PlainText t;
    BreakKinds kinds;
    const Bom bom = bomOf(bytes);
    if (bom == Bom::Utf32) {
        t.problem = utf32Problem();
        return t;
    }
    if (bom == Bom::Utf16Le || bom == Bom::Utf16Be) {
        const bool big = bom == Bom::Utf16Be;
        t.encoding = big ? Encoding::Utf16Be : Encoding::Utf16Le;
        qsizetype invalidLine = 0;
        if (decodeUtf16(bytes, big, true, t.text, kinds, invalidLine) == Outcome::NotValid) {
            t.text.clear();
            t.problem = brokenUtf16Problem(t.encoding, invalidLine);
        }
        return t;
    }
    if (decodeUtf8(bytes, true, bytes.size(), t.text, kinds) == Outcome::NotValid) {
        decodeBytes(bytes, Encoding::Windows1250, true, bytes.size(), t.text, kinds);
        t.encoding = Encoding::Windows1250;
    }
    trim(t.text, bytes.size());
    return t;
}

bool encodePlain(const QString &text, Encoding encoding, QByteArray &bytes, QString &problem)
{
    Encoder encoder(encoding, LineBreak::Lf, true);
    QByteArray out;
    if (!encoder.add(text, out) || !encoder.finish(out)) {
        problem = encoder.problem();
        return false;
    }
    bytes = std::move(out);
    return true;
}

QString detail::notOrdinaryText(mode_t mode)
{
    using texts::SpecialFile;
    const SpecialFile kind = S_ISFIFO(mode)   ? SpecialFile::NamedPipe
                             : S_ISCHR(mode)  ? SpecialFile::CharacterDevice
                             : S_ISBLK(mode)  ? SpecialFile::BlockDevice
                             : S_ISSOCK(mode) ? SpecialFile::Socket
                                              : SpecialFile::Other;
    return texts::notOrdinaryFile(kind);
}

namespace {

// The reason for a file that grew past maxFileSize while it was read.
QString grewTooBigText(int fd)
{
    struct stat st;
    const qint64 size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    return tooBigText(qMax<qint64>(size, maxFileSize + 1));
}

// Reads up to want bytes from fd into p, fewer only at the end of the file.
// Returns the count, or minus the errno of the failure.
qsizetype readUpTo(int fd, char *p, qsizetype want)
{
    qsizetype got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, p + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -qsizetype(errno);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Another program's write shows in the size or in the times.
bool sameVersion(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A file found changed after this many reads in a row is refused.
constexpr int kReadAttempts = 3;

enum class PassEnd { Done, NotUtf8, Refused, Failed };

// One pass over the file from its start, each piece decoded as it comes and
// put in d.text, so that no whole copy of the text is made. encoding is Utf8 on the
// first pass, which a UTF-16 byte order mark turns into UTF-16, and
// Windows1250 on the pass after one that found the file not UTF-8. size is
// the file's size when the pass began. Refused and Failed set their message
// in d.problem and errorText.
// Where a pass found the file not UTF-8: the line, and whether UTF-8
// sequences came before.
struct Utf8Miss
{
    qsizetype line = 0;
    bool sawUtf8 = false;
};

PassEnd readPass(int fd, qint64 size, Encoding &encoding, bool chosen, qsizetype pieceSize,
                 const PieceObserver &observe, QByteArray &buffer, Decoded &d, QString &errorText,
                 Utf8Miss &miss)
{
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        errorText = reasonText(errno);
        return PassEnd::Failed;
    }
    BreakKinds kinds;
    qsizetype line = 1;
    qsizetype carry = 0;
    bool sawNonAscii = false;
    BinaryCheck binary;
    d.text.clear();
    qint64 offset = 0;
    for (bool first = true;; first = false) {
        // The first piece holds a byte order mark whole.
        const qsizetype want = first ? qMax<qsizetype>(pieceSize, 4) : pieceSize;
        char *const base = buffer.data();
        const qsizetype got = readUpTo(fd, base + carry, want);
        if (got < 0) {
            errorText = reasonText(int(-got));
            return PassEnd::Failed;
        }
        if (offset + got > maxFileSize) {
            errorText = grewTooBigText(fd);
            return PassEnd::Failed;
        }
        if (observe)
            observe(offset, QByteArrayView(base + carry, got));
        offset += got;
        const bool more = got == want;
        const uchar *p = reinterpret_cast<const uchar *>(base);
        const uchar *const end = p + carry + got;
        if (first && encoding == Encoding::Utf8 && !chosen) {
            const Bom bom = bomOf(QByteArrayView(base, got));
            if (bom == Bom::Utf32) {
                d.problem = utf32Problem();
                return PassEnd::Refused;
            }
            if (bom == Bom::Utf16Le || bom == Bom::Utf16Be) {
                encoding = bom == Bom::Utf16Be ? Encoding::Utf16Be : Encoding::Utf16Le;
                if ((size - 2) % 2 != 0) {
                    d.problem = brokenUtf16Problem(encoding, 0);
                    return PassEnd::Refused;
                }
            }
        }
        const bool wide = encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
        if (first && wide)
            p += 2;
        // Decoded straight into the text's last block, in steps that fit its
        // room: at most two characters a byte (a lone LF becomes CR LF). UTF-8
        // and the 8-bit encodings go one byte a character until a block cannot
        // name a character, then two bytes for the rest of the piece.
        bool narrow = !wide;
        // Every byte still to decode makes at least a third of a character.
        d.text.expectAtLeast((qMax<qint64>(size - offset, 0) + (end - p)) / 3);
        const uchar *stop = p;
        for (;;) {
            const qsizetype take = std::min<qsizetype>(end - stop, (d.text.roomInBlock() - 16) / 2);
            const bool last = take == end - stop;
            const bool cut = !last || more;
            const qsizetype breaksBefore = kinds.total;
            const uchar *const from = stop;
            bool full = false;
            if (narrow) {
                quint8 *const start = d.text.narrowRoom(2 * take + 16);
                quint8 *o = start;
                stop = narrowRange(from, from + take, cut, highTable(encoding), o, kinds, d.text,
                                   full);
                sawNonAscii = sawNonAscii || hasHighByte(start, o - start);
                if (stop)
                    binary.add(start, o - start);
                d.text.narrowWritten(o - start, kinds.total - breaksBefore);
            } else {
                char16_t *const start = d.text.appendRoom(2 * take + 16);
                char16_t *o = start;
                stop = encoding == Encoding::Utf8
                           ? utf8Range(from, from + take, cut, false, o, kinds)
                       : highTable(encoding)
                           ? byteRange(from, from + take, cut, false, highTable(encoding), o, kinds)
                           : utf16Range(from, from + take, cut, encoding == Encoding::Utf16Be,
                                        false, o, kinds, line);
                const QStringView decoded(start, o - start);
                sawNonAscii = sawNonAscii || hasNonAscii(decoded);
                if (stop)
                    binary.add(decoded.utf16(), decoded.size());
                d.text.appendWritten(decoded.size(), kinds.total - breaksBefore);
            }
            if (!stop && encoding == Encoding::Utf8) {
                miss.line = kinds.total + 1;
                miss.sawUtf8 = sawNonAscii;
                return PassEnd::NotUtf8;
            }
            // Left over at the end of the file: only the odd byte of UTF-16.
            if (!stop || (!more && last && stop != end && !full)) {
                d.problem = brokenUtf16Problem(encoding, stop ? 0 : line);
                return PassEnd::Refused;
            }
            if (full)
                narrow = false;
            else if (last)
                break;
        }
        if (!more)
            break;
        carry = end - stop;
        std::memmove(base, stop, size_t(carry));
    }
    d.binary = binary.result();
    d.format.encoding = encoding;
    d.format.lineBreak = styleOf(kinds);
    d.breakKinds = std::move(kinds.list);
    return PassEnd::Done;
}

} // namespace

int openOrdinary(const QString &path, QString &errorText)
{
    const QByteArray name = QFile::encodeName(path);
    // What is not an ordinary file is refused before it is opened: opening a
    // device or a named pipe can wait for ever or do something.
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        errorText = reasonText(errno);
        return -1;
    }
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
        errorText = S_ISDIR(st.st_mode) ? reasonText(EISDIR) : detail::notOrdinaryText(st.st_mode);
        return -1;
    }
    if (st.st_size > maxFileSize) {
        errorText = tooBigText(st.st_size);
        return -1;
    }
    // Non-blocking and no terminal, should the name have been swapped since.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        errorText = reasonText(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        errorText = reasonText(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errorText = S_ISDIR(st.st_mode) ? reasonText(EISDIR) : detail::notOrdinaryText(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readFile(const QString &path, QByteArray &bytes, QString &errorText)
{
    const int fd = openOrdinary(path, errorText);
    if (fd < 0)
        return false;
    const FdCloser closer(fd);
    QByteArray data;
    const int error = detail::readAll(fd, data, maxFileSize);
    if (error == EFBIG) {
        // It grew while it was read.
        errorText = grewTooBigText(fd);
        return false;
    }
    if (error != 0) {
        errorText = reasonText(error);
        return false;
    }
    bytes = std::move(data);
    return true;
}

namespace {

// readDocument, in chosen when it is not null.
bool readDocumentIn(const QString &path, const Encoding *chosen, Decoded &decoded,
                    QString &errorText, const PieceObserver &observe, qsizetype pieceSize)
{
    const int fd = openOrdinary(path, errorText);
    if (fd < 0)
        return false;
    const FdCloser closer(fd);
    pieceSize = qMax<qsizetype>(pieceSize, 1);
    // A carried sequence (at most 3 bytes) goes before the next piece.
    QByteArray buffer(qMax<qsizetype>(pieceSize, 4) + 4, Qt::Uninitialized);
    Decoded d;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        struct stat before;
        if (::fstat(fd, &before) != 0) {
            errorText = reasonText(errno);
            return false;
        }
        if (before.st_size > maxFileSize) {
            errorText = tooBigText(before.st_size);
            return false;
        }
        d.problem.clear();
        d.notice.clear();
        Encoding encoding = chosen ? *chosen : Encoding::Utf8;
        Utf8Miss miss;
        PassEnd end = readPass(fd, before.st_size, encoding, chosen, pieceSize, observe, buffer, d,
                               errorText, miss);
        if (end == PassEnd::NotUtf8 && chosen) {
            d.problem = texts::notUtf8Refused(miss.line);
            end = PassEnd::Refused;
        } else if (end == PassEnd::NotUtf8) {
            char head[1024];
            const ssize_t got = ::pread(fd, head, sizeof head, 0);
            const Fallback fallback =
                fallbackFor(QByteArrayView(head, qMax<ssize_t>(got, 0)), miss.sawUtf8, miss.line);
            encoding = fallback.encoding;
            d.notice = fallback.notice;
            end = readPass(fd, before.st_size, encoding, false, pieceSize, observe, buffer, d,
                           errorText, miss);
        }
        if (end == PassEnd::Failed)
            return false;
        struct stat after;
        if (::fstat(fd, &after) != 0) {
            errorText = reasonText(errno);
            return false;
        }
        if (!sameVersion(before, after))
            continue;
        if (end == PassEnd::Refused) {
            decoded = Decoded();
            decoded.problem = d.problem;
            errorText = d.problem;
            return false;
        }
        decoded = std::move(d);
        return true;
    }
    errorText = texts::FileKeptChanging;
    return false;
}

} // namespace

bool readDocument(const QString &path, Decoded &decoded, QString &errorText,
                  const PieceObserver &observe, qsizetype pieceSize)
{
    return readDocumentIn(path, nullptr, decoded, errorText, observe, pieceSize);
}

bool readDocumentAs(const QString &path, Encoding encoding, Decoded &decoded, QString &errorText,
                    const PieceObserver &observe, qsizetype pieceSize)
{
    Q_ASSERT(encoding != Encoding::Utf16Le && encoding != Encoding::Utf16Be);
    return readDocumentIn(path, &encoding, decoded, errorText, observe, pieceSize);
}

bool decodeFileName(const QByteArray &name, QString &path)
{
    QString decoded = QFile::decodeName(name);
    if (QFile::encodeName(decoded) != name)
        return false;
    path = std::move(decoded);
    return true;
}

QString shownFileName(const QByteArray &name)
{
    QString shown;
    qsizetype i = 0;
    while (i < name.size()) {
        const uchar c = uchar(name.at(i));
        const int length = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 0;
        if (length > 0 && i + length <= name.size()) {
            const QByteArray sequence = name.mid(i, length);
            const QString character = QString::fromUtf8(sequence);
            if (!character.contains(QChar::ReplacementCharacter) &&
                character.toUtf8() == sequence) {
                shown += character;
                i += length;
                continue;
            }
        }
        shown += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, u'0');
        ++i;
    }
    return shown;
}

PathState pathState(const QString &path, QString &errorText)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return PathState::Exists;
    const int error = errno;
    // A dangling link is free too: the first save creates its target.
    if (error == ENOENT)
        return PathState::Free;
    errorText = reasonText(error);
    return PathState::Unusable;
}

QString reasonText(int error)
{
    switch (error) {
    case ENOSPC:
        return texts::DiskFull;
    case EDQUOT:
        return texts::DiskQuotaExceeded;
    case EROFS:
        return texts::ReadOnlyFileSystem;
    case EACCES:
    case EPERM:
        return texts::AccessDenied;
    case EISDIR:
        return texts::IsFolder;
    case ENOTDIR:
        return texts::PathPartNotFolder;
    case EFBIG:
        return texts::FileTooBig;
    case EIO:
        return texts::InputOutputError;
    case ENOENT:
        return texts::NoSuchFileOrFolder;
    case ELOOP:
        return texts::SymlinkLoop;
    case ENAMETOOLONG:
        return texts::NameTooLong;
    case EMFILE:
    case ENFILE:
        return texts::TooManyOpenFiles;
    case ENOMEM:
        return texts::OutOfMemory;
    default:
        return texts::systemErrorReason(qt_error_string(error));
    }
}

} // namespace textfile
