#include "textengine/textdocument.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/mman.h>

namespace textengine {
namespace piecetree {

// A reference count shared between threads: a snapshot may drop the last
// reference to nodes on another thread.
struct Counted
{
    mutable std::atomic<int> refs{0};
    Counted() = default;
    Counted(const Counted &) {}
    Counted &operator=(const Counted &) = delete;
};

template <class T> class Ref
{
public:
    Ref() = default;
    explicit Ref(T *p) : p_(p)
    {
        if (p_)
            p_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Ref(const Ref &o) : Ref(o.p_) {}
    Ref(Ref &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref &operator=(Ref o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() { reset(); }
    void reset()
    {
        if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete p_;
        p_ = nullptr;
    }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // True when this is the only reference, so the object may change in place.
    bool unique() const { return p_->refs.load(std::memory_order_acquire) == 1; }

private:
    T *p_ = nullptr;
};

struct Block;

// Characters that pieces point into, with the positions of its line breaks
// (the CR of each CR LF, ascending): 16 bits each in a loaded block, whose
// positions all fit them, 32 in any other buffer, which may be longer. What a
// published piece covers never changes; an append chunk only grows past it. The pieces that use a
// buffer keep it: once the last of them is gone (an undone or replaced text that no history step
// and no snapshot holds), its memory goes too.
struct Buffer : Counted
{
    // The characters: chars, or when it is null one byte each in narrow,
    // whose values stand for the characters of table (bytes below 0x80 for
    // themselves, the others from 0x80 on in a row, the unused entries 0), as
    // a loaded text keeps a block whose characters fit.
    const char16_t *chars = nullptr;
    const quint8 *narrow = nullptr;
    const char16_t *table = nullptr;
    const quint32 *breaks = nullptr;
    const quint16 *shortBreaks = nullptr; // in place of breaks in a loaded block
    std::vector<quint32> breakList;
    std::unique_ptr<char16_t[]> ownChars;
    std::unique_ptr<quint8[]> ownNarrow;
    std::unique_ptr<char16_t[]> ownTable;
    std::unique_ptr<quint32[]> ownBreaks;
    // Keeps a loaded block's characters and breaks.
    std::shared_ptr<const Block> block;
    // The kinds of the breaks, one for each entry of breaks; null when all
    // are Usual (every buffer of typed text).
    const BreakKind *kinds = nullptr;
    QByteArray kindBytes;

    Buffer() = default;
    Buffer(const Buffer &) = delete;
    ~Buffer() { heldBytes.fetch_sub(bytes, std::memory_order_relaxed); }

    char16_t at(qsizetype i) const { return chars ? chars[i] : table[narrow[i]]; }
    quint32 breakAt(qsizetype k) const { return shortBreaks ? shortBreaks[k] : breaks[k]; }
    // Counts size bytes of characters as held (see heldTextBytes).
    void hold(qsizetype size)
    {
        bytes += size;
        heldBytes.fetch_add(size, std::memory_order_relaxed);
    }

    qsizetype bytes = 0;
    static std::atomic<qsizetype> heldBytes;
};
std::atomic<qsizetype> Buffer::heldBytes{0};

// Characters of a narrow buffer are handed out this many at a time, widened
// on the caller's stack.
constexpr qsizetype kWidened = 8192;
constexpr qsizetype kFirstWindow = 256;

// Writes the characters b holds at [from, from + n) to out.
void widen(const Buffer *b, qsizetype from, qsizetype n, char16_t *out)
{
    const quint8 *p = b->narrow + from;
    const char16_t *table = b->table;
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        // Bytes below 0x80 stand for themselves; the few others of a line of
        // text are looked up in the table one by one.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(v, zero));
        for (unsigned high = unsigned(_mm_movemask_epi8(v)); high != 0; high &= high - 1) {
            const qsizetype k = i + __builtin_ctz(high);
            out[k] = table[p[k]];
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = table[p[i]];
}

// How many of the n characters from from a widened window takes: at most
// most, never ending between a CR and its LF or inside a surrogate pair
// while more follows.
inline qsizetype windowForward(const Buffer *b, qsizetype from, qsizetype n, qsizetype most)
{
    if (n <= most)
        return n;
    qsizetype k = most;
    const char16_t last = b->at(from + k - 1);
    if (last == u'\r' || QChar::isHighSurrogate(last))
        --k;
    return k;
}

// The same for a window that ends at to, taken backward from it.
inline qsizetype windowBackward(const Buffer *b, qsizetype to, qsizetype n, qsizetype most)
{
    if (n <= most)
        return n;
    qsizetype k = most;
    const char16_t first = b->at(to - k);
    if (first == u'\n' || QChar::isLowSurrogate(first))
        --k;
    return k;
}

struct Node : Counted
{
    quint32 priority = 0; // first, to fill the gap after the count
    Ref<Node> left;
    Ref<Node> right;
    Ref<const Buffer> buf;
    quint32 start = 0;      // in buf
    quint32 len = 0;        // characters of the piece
    quint32 firstBreak = 0; // index in its buffer's breaks of the piece's first break
    quint32 breaks = 0;     // breaks inside the piece
    qsizetype total = 0;    // characters of the subtree
    qsizetype totalBreaks = 0;
};
static_assert(sizeof(Node) == 64);

// Calls f(view, at) with the characters of the piece n from its local
// position at for len characters: the buffer's own characters in one view,
// or a narrow buffer's widened in windows, in order (backward: last first).
// The windows of one walk over the text grow from kFirstWindow to kWidened
// characters (most says how far they have grown): a search that stops soon
// widens little.
template <class F>
bool readPart(const Node *n, qsizetype at, qsizetype len, bool backward, qsizetype &most, F &f)
{
    const Buffer *b = n->buf.get();
    const qsizetype from = n->start + at;
    if (b->chars)
        return f(QStringView(b->chars + from, len), at);
    char16_t window[kWidened];
    if (!backward) {
        for (qsizetype done = 0; done < len; most = std::min(2 * most, kWidened)) {
            const qsizetype k = windowForward(b, from + done, len - done, most);
            widen(b, from + done, k, window);
            if (!f(QStringView(window, k), at + done))
                return false;
            done += k;
        }
        return true;
    }
    for (qsizetype left = len; left > 0; most = std::min(2 * most, kWidened)) {
        const qsizetype k = windowBackward(b, from + left, left, most);
        widen(b, from + left - k, k, window);
        if (!f(QStringView(window, k), at + left - k))
            return false;
        left -= k;
    }
    return true;
}

// A needle matched on a narrow buffer's bytes without widening them: its
// characters mapped through the buffer's table (made again when the table
// changes). Ignoring case, each byte and each needle character stand for the
// class of their case-folded character, so the bytes are mapped to classes a
// window at a time. A folded surrogate pair is no single byte's character:
// a needle that holds one ignoring case is matched on widened characters.
class ByteNeedle
{
public:
    ByteNeedle(QStringView needle, Qt::CaseSensitivity cs)
        : needle_(needle), ignoreCase_(cs == Qt::CaseInsensitive), bytes_(needle.size())
    {
        if (!ignoreCase_)
            return;
        for (const QChar c : needle) {
            if (c.isSurrogate()) {
                usable_ = false;
                return;
            }
            const char16_t f = c.toCaseFolded().unicode();
            auto at = std::find(classes_.begin(), classes_.end(), f);
            if (at == classes_.end()) {
                if (classes_.size() == 255) {
                    usable_ = false;
                    return;
                }
                at = classes_.insert(classes_.end(), f);
            }
            ids_.push_back(quint8(at - classes_.begin() + 1));
        }
        // An ASCII letter folds to its small form, any other ASCII character to itself.
        for (size_t k = 0; k < classes_.size(); ++k) {
            const char16_t f = classes_[k];
            if (f >= 0x80)
                continue;
            asciiClass_[f] = quint8(k + 1);
            if (f >= u'a' && f <= u'z')
                asciiClass_[f - u'a' + u'A'] = quint8(k + 1);
        }
    }

    bool usable() const { return usable_; }

    // Where the first (last) match that lies wholly in the n bytes of b from
    // from starts, counted from from; -1 for none.
    qsizetype first(const Buffer *b, qsizetype from, qsizetype n)
    {
        const qsizetype m = needle_.size();
        if (n < m || !prepare(b->table))
            return -1;
        const quint8 *hay = b->narrow + from;
        if (!ignoreCase_) {
            const void *p = memmem(hay, size_t(n), bytes_.data(), size_t(m));
            return p ? static_cast<const quint8 *>(p) - hay : -1;
        }
        // The windows grow, as widened ones do: a match found soon costs little.
        qsizetype step = std::max(kFirstWindow, 2 * m);
        for (qsizetype s = 0;; s += step, step = std::max(std::min(2 * step, kWidened), step)) {
            const qsizetype e = std::min(n, s + step + m - 1);
            const quint8 *w = classes(hay + s, e - s);
            if (const void *p = memmem(w, size_t(e - s), bytes_.data(), size_t(m)))
                return s + (static_cast<const quint8 *>(p) - w);
            if (e == n)
                return -1;
        }
    }
    qsizetype last(const Buffer *b, qsizetype from, qsizetype n)
    {
        const qsizetype m = needle_.size();
        if (n < m || !prepare(b->table))
            return -1;
        const quint8 *hay = b->narrow + from;
        if (!ignoreCase_)
            return lastIn(hay, n);
        qsizetype step = std::max(kFirstWindow, 2 * m);
        for (qsizetype e = n;; step = std::max(std::min(2 * step, kWidened), step)) {
            const qsizetype s = std::max<qsizetype>(0, e - step);
            const qsizetype i = lastIn(classes(hay + s, e - s), e - s);
            if (i >= 0)
                return s + i;
            if (s == 0)
                return -1;
            e = s + m - 1;
        }
    }

private:
    quint8 classOf(char16_t folded) const
    {
        const auto at = std::find(classes_.begin(), classes_.end(), folded);
        return at == classes_.end() ? 0 : quint8(at - classes_.begin() + 1);
    }

    // False when the needle cannot match in a buffer with this table.
    bool prepare(const char16_t *table)
    {
        if (table == table_)
            return possible_;
        table_ = table;
        possible_ = false;
        // The table's characters above ASCII are its first entries from 0x80
        // on; the rest are 0.
        const auto extras = [table](qsizetype &count) {
            count = 0;
            while (count < 0x80 && table[0x80 + count] != 0)
                ++count;
            return table + 0x80;
        };
        qsizetype count = 0;
        const char16_t *extra = extras(count);
        if (!ignoreCase_) {
            for (qsizetype i = 0; i < needle_.size(); ++i) {
                const char16_t c = needle_[i].unicode();
                if (c < 0x80) {
                    bytes_[i] = quint8(c);
                    continue;
                }
                const char16_t *at = std::find(extra, extra + count, c);
                if (at == extra + count)
                    return false;
                bytes_[i] = quint8(0x80 + (at - extra));
            }
            return possible_ = true;
        }
        std::copy(asciiClass_, asciiClass_ + 0x80, class_);
        std::fill(class_ + 0x80, class_ + 0x100, quint8(0));
        for (qsizetype k = 0; k < count; ++k)
            class_[0x80 + k] = classOf(QChar(extra[k]).toCaseFolded().unicode());
        bool seen[256] = {};
        for (const quint8 c : class_)
            seen[c] = true;
        for (const quint8 id : ids_)
            if (!seen[id])
                return false;
        std::copy(ids_.begin(), ids_.end(), bytes_.begin());
        return possible_ = true;
    }

    // The n bytes from hay as classes, in a scratch buffer.
    const quint8 *classes(const quint8 *hay, qsizetype n)
    {
        scratch_.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            scratch_[size_t(i)] = class_[hay[i]];
        return scratch_.data();
    }

    qsizetype lastIn(const quint8 *hay, qsizetype n) const
    {
        const qsizetype m = needle_.size();
        for (qsizetype limit = n - m + 1; limit > 0;) {
            const void *p = memrchr(hay, bytes_[0], size_t(limit));
            if (!p)
                return -1;
            const qsizetype i = static_cast<const quint8 *>(p) - hay;
            if (std::memcmp(hay + i + 1, bytes_.data() + 1, size_t(m - 1)) == 0)
                return i;
            limit = i;
        }
        return -1;
    }

    QStringView needle_;
    bool ignoreCase_;
    bool usable_ = true;
    std::vector<char16_t> classes_; // the folded characters of the needle, each once
    std::vector<quint8> ids_;       // the needle as classes (1 + index in classes_)
    quint8 asciiClass_[0x80] = {};
    const char16_t *table_ = nullptr;
    bool possible_ = false;
    std::vector<quint8> bytes_; // the needle for table_: bytes, or classes ignoring case
    quint8 class_[256] = {};    // ignoring case: the class of each byte of table_, 0 for none
    std::vector<quint8> scratch_;
};

inline qsizetype lengthOf(const Node *n)
{
    return n ? n->total : 0;
}
inline qsizetype breaksOf(const Node *n)
{
    return n ? n->totalBreaks : 0;
}
inline qsizetype lengthOf(const Ref<Node> &n)
{
    return lengthOf(n.get());
}
inline qsizetype breaksOf(const Ref<Node> &n)
{
    return breaksOf(n.get());
}

inline void pull(Node *n)
{
    n->total = lengthOf(n->left) + n->len + lengthOf(n->right);
    n->totalBreaks = breaksOf(n->left) + n->breaks + breaksOf(n->right);
}

// The node itself when nothing else refers to it, otherwise a copy put in its
// place: what a snapshot holds is never written.
inline Node *mutate(Ref<Node> &p)
{
    if (!p.unique())
        p = Ref<Node>(new Node(*p.get()));
    return p.get();
}

// Breaks among the count from first that stand before at.
template <class T> inline quint32 countBefore(const T *first, quint32 count, quint32 at)
{
    return quint32(std::lower_bound(first, first + count, at) - first);
}

// Breaks of a piece before its local position pos.
inline quint32 breaksBefore(const Node *n, qsizetype pos)
{
    const Buffer *b = n->buf.get();
    const auto at = quint32(n->start + pos);
    return b->shortBreaks ? countBefore(b->shortBreaks + n->firstBreak, n->breaks, at)
                          : countBefore(b->breaks + n->firstBreak, n->breaks, at);
}

class Tree
{
public:
    Ref<Node> makeNode(const Buffer *buf, quint32 start, quint32 len, quint32 firstBreak,
                       quint32 breaks)
    {
        Node *n = new Node;
        n->buf = Ref<const Buffer>(buf);
        n->start = start;
        n->len = len;
        n->firstBreak = firstBreak;
        n->breaks = breaks;
        n->priority = nextPriority();
        pull(n);
        return Ref<Node>(n);
    }

    Ref<Node> merge(Ref<Node> a, Ref<Node> b)
    {
        if (!a)
            return b;
        if (!b)
            return a;
        if (a->priority > b->priority) {
            Node *n = mutate(a);
            n->right = merge(std::move(n->right), std::move(b));
            pull(n);
            return a;
        }
        Node *n = mutate(b);
        n->left = merge(std::move(a), std::move(n->left));
        pull(n);
        return b;
    }

    // The first off characters of t into l, the rest into r.
    void split(Ref<Node> t, qsizetype off, Ref<Node> &l, Ref<Node> &r)
    {
        if (!t || off <= 0) {
            l = Ref<Node>();
            r = std::move(t);
            return;
        }
        if (off >= t->total) {
            l = std::move(t);
            r = Ref<Node>();
            return;
        }
        Node *n = mutate(t);
        const qsizetype leftLength = lengthOf(n->left);
        if (off <= leftLength) {
            Ref<Node> a, b;
            split(std::move(n->left), off, a, b);
            n->left = std::move(b);
            pull(n);
            l = std::move(a);
            r = std::move(t);
        } else if (off >= leftLength + n->len) {
            Ref<Node> a, b;
            split(std::move(n->right), off - leftLength - n->len, a, b);
            n->right = std::move(a);
            pull(n);
            l = std::move(t);
            r = std::move(b);
        } else {
            const quint32 at = quint32(off - leftLength);
            const quint32 before = breaksBefore(n, at);
            Ref<Node> tail = makeNode(n->buf.get(), n->start + at, n->len - at,
                                      n->firstBreak + before, n->breaks - before);
            n->len = at;
            n->breaks = before;
            r = merge(std::move(tail), std::move(n->right));
            n->right = Ref<Node>();
            pull(n);
            l = std::move(t);
        }
    }

private:
    quint32 nextPriority()
    {
        // xorshift32: priorities need only be spread, not unpredictable
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return seed_;
    }
    quint32 seed_ = 2463534242u;
};

// Calls f with the parts of the pieces that overlap [from, to), in order;
// base is the offset of the subtree's first character. Stops when f returns
// false and then returns false.
// visitParts gives f the piece's node, where the part starts in the piece and its length.
template <class F>
bool visitParts(const Node *n, qsizetype base, qsizetype from, qsizetype to, F &f)
{
    while (n) {
        if (to <= base || from >= base + n->total)
            return true;
        const qsizetype pieceStart = base + lengthOf(n->left);
        if (from < pieceStart && !visitParts(n->left.get(), base, from, to, f))
            return false;
        const qsizetype pieceEnd = pieceStart + n->len;
        if (from < pieceEnd && to > pieceStart) {
            const qsizetype s = std::max(from, pieceStart);
            const qsizetype e = std::min(to, pieceEnd);
            if (!f(n, s - pieceStart, e - s))
                return false;
        }
        base = pieceEnd;
        n = n->right.get();
    }
    return true;
}

template <class F> bool visit(const Node *n, qsizetype base, qsizetype from, qsizetype to, F &f)
{
    auto view = [&f](QStringView chunk, qsizetype) { return f(chunk); };
    qsizetype most = kFirstWindow;
    auto part = [&view, &most](const Node *node, qsizetype at, qsizetype len) {
        return readPart(node, at, len, false, most, view);
    };
    return visitParts(n, base, from, to, part);
}

// The same as visitParts, last piece first.
template <class F>
bool visitPartsBackward(const Node *n, qsizetype base, qsizetype from, qsizetype to, F &f)
{
    while (n) {
        if (to <= base || from >= base + n->total)
            return true;
        const qsizetype pieceStart = base + lengthOf(n->left);
        const qsizetype pieceEnd = pieceStart + n->len;
        if (to > pieceEnd && !visitPartsBackward(n->right.get(), pieceEnd, from, to, f))
            return false;
        if (from < pieceEnd && to > pieceStart) {
            const qsizetype s = std::max(from, pieceStart);
            const qsizetype e = std::min(to, pieceEnd);
            if (!f(n, s - pieceStart, e - s))
                return false;
        }
        n = n->left.get();
    }
    return true;
}

template <class F>
bool visitBackward(const Node *n, qsizetype base, qsizetype from, qsizetype to, F &f)
{
    auto view = [&f](QStringView chunk, qsizetype) { return f(chunk); };
    qsizetype most = kFirstWindow;
    auto part = [&view, &most](const Node *node, qsizetype at, qsizetype len) {
        return readPart(node, at, len, true, most, view);
    };
    return visitPartsBackward(n, base, from, to, part);
}

// The piece that holds the character at off (0 <= off < total); off becomes
// the position in the piece, base the piece's offset.
inline const Node *pieceAt(const Node *n, qsizetype &off, qsizetype &base)
{
    base = 0;
    while (n) {
        const qsizetype leftLength = lengthOf(n->left);
        if (off < leftLength) {
            n = n->left.get();
            continue;
        }
        off -= leftLength;
        base += leftLength;
        if (off < n->len)
            return n;
        off -= n->len;
        base += n->len;
        n = n->right.get();
    }
    return nullptr;
}

inline char16_t charAt(const Node *root, qsizetype off)
{
    if (off < 0 || off >= lengthOf(root))
        return 0;
    qsizetype base;
    const Node *n = pieceAt(root, off, base);
    return n->buf->at(n->start + off);
}

// Number of breaks that end at or before off.
inline qsizetype breaksEndingBy(const Node *n, qsizetype off)
{
    qsizetype count = 0;
    while (n) {
        const qsizetype leftLength = lengthOf(n->left);
        if (off < leftLength) {
            n = n->left.get();
            continue;
        }
        off -= leftLength;
        count += breaksOf(n->left);
        if (off <= n->len)
            return count + (off >= 2 ? breaksBefore(n, off - 1) : 0);
        off -= n->len;
        count += n->breaks;
        n = n->right.get();
    }
    return count;
}

// Offset of the CR of break k (0 <= k < total breaks).
inline qsizetype breakOffset(const Node *n, qsizetype k)
{
    qsizetype base = 0;
    while (n) {
        const qsizetype leftBreaks = breaksOf(n->left);
        if (k < leftBreaks) {
            n = n->left.get();
            continue;
        }
        k -= leftBreaks;
        base += lengthOf(n->left);
        if (k < n->breaks)
            return base + qsizetype(n->buf->breakAt(n->firstBreak + k) - n->start);
        k -= n->breaks;
        base += n->len;
        n = n->right.get();
    }
    return base;
}

// A position between a break's CR and LF moves to the break's start.
inline qsizetype position(const Node *root, qsizetype p)
{
    p = std::clamp<qsizetype>(p, 0, lengthOf(root));
    if (p > 0 && charAt(root, p - 1) == u'\r')
        --p;
    return p;
}

// [offset, offset + length) with its start moved as a position and its end
// inside a break moved to the break's end; an empty range is a position.
inline std::pair<qsizetype, qsizetype> range(const Node *root, qsizetype offset, qsizetype length)
{
    const qsizetype total = lengthOf(root);
    offset = std::clamp<qsizetype>(offset, 0, total);
    length = std::clamp<qsizetype>(length, 0, total - offset);
    qsizetype end = offset + length;
    const qsizetype start = position(root, offset);
    if (length == 0)
        return {start, start};
    if (end < total && charAt(root, end - 1) == u'\r')
        ++end;
    return {start, end};
}

template <class F> void forEach(const Node *root, qsizetype offset, qsizetype length, F &f)
{
    const auto [s, e] = range(root, offset, length);
    if (s < e)
        visit(root, 0, s, e, f);
}

QString collect(const Node *root, qsizetype offset, qsizetype length)
{
    const auto [s, e] = range(root, offset, length);
    QString out(e - s, Qt::Uninitialized);
    // Each piece straight into the string, a narrow one widened there.
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    auto put = [&o](const Node *n, qsizetype at, qsizetype len) {
        const Buffer *b = n->buf.get();
        if (b->chars)
            std::copy_n(b->chars + n->start + at, len, o);
        else
            widen(b, n->start + at, len, o);
        o += len;
        return true;
    };
    if (s < e)
        visitParts(root, 0, s, e, put);
    return out;
}

void forEachKinded(const Node *root, const KindedChunkFunction &f)
{
    qsizetype most = kFirstWindow;
    auto part = [&f, &most](const Node *n, qsizetype at, qsizetype len) {
        auto view = [&f, n](QStringView chunk, qsizetype from) {
            const BreakKind *kinds =
                n->buf->kinds ? n->buf->kinds + n->firstBreak + breaksBefore(n, from) : nullptr;
            return f(chunk, kinds);
        };
        return readPart(n, at, len, false, most, view);
    };
    visitParts(root, 0, 0, lengthOf(root), part);
}

void forEachKindedRaw(const Node *root, const KindedRawChunkFunction &f)
{
    auto part = [&f](const Node *n, qsizetype at, qsizetype len) {
        const Buffer *b = n->buf.get();
        const qsizetype from = n->start + at;
        RawChunk chunk;
        chunk.size = len;
        if (b->chars) {
            chunk.chars = b->chars + from;
        } else {
            chunk.bytes = b->narrow + from;
            chunk.table = b->table;
        }
        return f(chunk, b->kinds ? b->kinds + n->firstBreak + breaksBefore(n, at) : nullptr);
    };
    visitParts(root, 0, 0, lengthOf(root), part);
}

inline bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Index of the first CR or LF in s[i, n), n when there is none.
inline qsizetype nextBreak(const char16_t *s, qsizetype i, qsizetype n)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(0x0d);
    const __m128i lf = _mm_set1_epi16(0x0a);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (isBreak(s[i]))
            return i;
    }
    return n;
}

inline bool isCrLf(const char16_t *s, qsizetype i, qsizetype n)
{
    return s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n';
}

// True when every break of s[0, n) is a CR LF whole in it; counts them.
bool crLfOnly(const char16_t *s, qsizetype n, qsizetype &breaks)
{
    qsizetype i = 0;
    qsizetype crs = 0;
#ifdef __SSE2__
    // Two bits a character: each LF must stand right after a CR. The CRs
    // are counted in the eight lanes of perLane (-1 for each), 16 bits each:
    // a block's 64 Ki characters give a lane at most 8 Ki.
    Q_ASSERT(n < 8 * 0x10000);
    const __m128i crv = _mm_set1_epi16(0x0d);
    const __m128i lfv = _mm_set1_epi16(0x0a);
    __m128i perLane = _mm_setzero_si128();
    unsigned carry = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i isCr = _mm_cmpeq_epi16(v, crv);
        const auto cr = unsigned(_mm_movemask_epi8(isCr));
        const auto lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lfv)));
        if (((cr << 2 | carry) & 0xffff) != lf)
            return false;
        carry = cr >> 14;
        perLane = _mm_sub_epi16(perLane, isCr);
    }
    quint16 lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), perLane);
    for (const quint16 count : lanes)
        crs += count;
    if (carry) {
        if (i >= n || s[i] != u'\n')
            return false;
        ++i;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == u'\n')
            return false;
        if (s[i] == u'\r') {
            if (i + 1 >= n || s[i + 1] != u'\n')
                return false;
            ++crs;
            ++i;
        }
    }
    breaks = crs;
    return true;
}

// Characters and breaks of text once each break is CR LF.
inline std::pair<qsizetype, qsizetype> normalizedSize(QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype length = n;
    qsizetype breaks = 0;
    for (qsizetype i = nextBreak(s, 0, n); i < n; i = nextBreak(s, i, n)) {
        ++breaks;
        if (isCrLf(s, i, n)) {
            i += 2;
        } else {
            ++length;
            ++i;
        }
    }
    return {length, breaks};
}

// Copies text from pos into dst, each break as CR LF, until the text ends or
// dst has no room; calls addBreak with the index in dst of each CR. Returns
// the characters written.
template <class F>
qsizetype writeNormalized(QStringView text, qsizetype &pos, char16_t *dst, qsizetype room,
                          F &&addBreak)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype w = 0;
    while (pos < n && w < room) {
        const qsizetype next = nextBreak(s, pos, n);
        const qsizetype run = std::min(next - pos, room - w);
        std::copy(s + pos, s + pos + run, dst + w);
        w += run;
        pos += run;
        if (pos < next || pos == n)
            break;
        if (room - w < 2)
            break;
        addBreak(w);
        dst[w] = u'\r';
        dst[w + 1] = u'\n';
        w += 2;
        pos += isCrLf(s, pos, n) ? 2 : 1;
    }
    return w;
}

// A buffer's positions are 32 bits wide, so a longer text takes several.
constexpr qsizetype kMaxBuffer = 0xffffffff;
// The append buffer grows in chunks of this many characters.
constexpr quint32 kChunkChars = 16384;
// Inserted text longer than this gets a buffer of its own.
constexpr qsizetype kOwnBufferAbove = kChunkChars / 4;

// A block of a loaded text, as LoadedText keeps it: its characters one byte
// each (narrow, with its table) when they fit, else two; the CR of each break,
// which in a block of at most 64 Ki characters fits 16 bits.
struct Block
{
    std::shared_ptr<const quint8> narrow; // may point into a slab that it keeps
    std::unique_ptr<char16_t[]> table;
    std::unique_ptr<char16_t[]> chars;
    std::vector<quint16> breaks;
    quint32 len = 0;
    qsizetype bytes = 0;
    ~Block() { Buffer::heldBytes.fetch_sub(bytes, std::memory_order_relaxed); }
};

// Gives a one-byte block its table: bytes below 0x80 for themselves, then
// the used extras from 0x80 on; counted in its bytes.
void setTable(Block &block, const char16_t *extras, int used)
{
    block.table.reset(new char16_t[256]());
    for (int c = 0; c < 0x80; ++c)
        block.table[c] = char16_t(c);
    std::copy(extras, extras + used, block.table.get() + 0x80);
    block.bytes += qsizetype(256 * sizeof(char16_t));
}

// Loaded text is kept in blocks of this many characters: small enough that
// most blocks of a page fit a table of 256 characters, large enough that the
// tree stays small.
constexpr qsizetype kBlockChars = 65536;
static_assert(kBlockChars <= 0x10000, "a block keeps its break positions in 16 bits");
// Characters other than ASCII a narrow block can hold.
constexpr int kTableExtras = 128;

struct Piece
{
    Ref<const Buffer> buf;
    quint32 start;
    quint32 len;
    quint32 firstBreak;
    quint32 breaks;
};

// The first match of needle in [from, to) (backward: the last); -1 for none.
// Broad parts are looked through whole, narrow ones on their bytes; a match
// that starts in parts already looked through (backward: ends there) is
// looked for in their n - 1 characters next to the part, joined to its n - 1.
qsizetype findInParts(const Node *root, QStringView needle, qsizetype from, qsizetype to,
                      Qt::CaseSensitivity cs, bool backward)
{
    const qsizetype n = needle.size();
    QString window;
    QString joint;
    qsizetype at = backward ? to : from; // where the next part starts (backward: ends)
    qsizetype found = -1;
    // near: the part's characters next to the window.
    const auto across = [&](QStringView near) {
        if (window.isEmpty())
            return false;
        joint.resize(0);
        if (!backward) {
            joint.append(window);
            joint.append(near);
            const qsizetype i = joint.indexOf(needle, 0, cs);
            if (i >= 0 && i < window.size())
                found = at - window.size() + i;
        } else {
            joint.append(near);
            joint.append(window);
            const qsizetype i = joint.lastIndexOf(needle, near.size() - 1, cs);
            if (i >= 0)
                found = at - near.size() + i;
        }
        return found >= 0;
    };
    // far: the part's characters at its other end.
    const auto keep = [&](QStringView far, qsizetype size) {
        if (n > 1) {
            if (!backward) {
                window.append(far);
                if (window.size() > n - 1)
                    window.remove(0, window.size() - (n - 1));
            } else {
                window.prepend(far);
                window.truncate(n - 1);
            }
        }
        at += backward ? -size : size;
    };
    // i counts from the start of a part of size characters.
    const auto take = [&](qsizetype i, qsizetype size) {
        found = (backward ? at - size : at) + i;
        return false;
    };
    auto search = [&](QStringView chunk, qsizetype) {
        if (across(backward ? chunk.right(n - 1) : chunk.left(n - 1)))
            return false;
        const qsizetype i = !backward           ? chunk.indexOf(needle, 0, cs)
                            : chunk.size() >= n ? chunk.lastIndexOf(needle, chunk.size() - n, cs)
                                                : -1;
        if (i >= 0)
            return take(i, chunk.size());
        keep(backward ? chunk.left(n - 1) : chunk.right(n - 1), chunk.size());
        return true;
    };
    ByteNeedle bytes(needle, cs);
    QString edge;
    qsizetype most = kFirstWindow;
    auto part = [&](const Node *node, qsizetype start, qsizetype len) {
        const Buffer *b = node->buf.get();
        if (b->chars || !bytes.usable())
            return readPart(node, start, len, backward, most, search);
        // Only the ends, where a match may cross into the next part, are widened.
        const qsizetype pos = node->start + start;
        const qsizetype k = std::min(n - 1, len);
        const auto widened = [&](qsizetype first) {
            edge.resize(k);
            widen(b, first, k, reinterpret_cast<char16_t *>(edge.data()));
            return QStringView(edge);
        };
        if (across(widened(backward ? pos + len - k : pos)))
            return false;
        const qsizetype i = backward ? bytes.last(b, pos, len) : bytes.first(b, pos, len);
        if (i >= 0)
            return take(i, len);
        keep(widened(backward ? pos : pos + len - k), len);
        return true;
    };
    if (backward)
        visitPartsBackward(root, 0, from, to, part);
    else
        visitParts(root, 0, from, to, part);
    return found;
}

} // namespace piecetree

using namespace piecetree;

struct TextSnapshot::Data
{
    Ref<Node> root;
};

struct TextPieces::Data
{
    Ref<Node> root;
};

// An allocator whose resize leaves the new elements unwritten.
template <typename T> struct Unfilled : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = Unfilled<U>;
    };
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

constexpr size_t kNotInSlab = ~size_t(0);

// A block that a reader fills is sealed once it has fewer than this many
// characters of room left.
constexpr qsizetype kLeastRoom = 256;

struct LoadedText::Data
{
    std::vector<std::shared_ptr<const Block>> blocks;
    qsizetype sealedLength = 0;
    qsizetype breaks = 0;
    // Characters not yet in a block, breaks already as CR LF; growing it
    // leaves the new room unwritten, for a reader to decode into.
    std::vector<char16_t, Unfilled<char16_t>> staging;
    // Where the room appendRoom gave starts.
    size_t roomAt = 0;
    // A block being written one byte a character: its room in a slab (or
    // its own), how much of it is written and the characters it names.
    std::shared_ptr<const quint8> narrowBlock;
    size_t narrowAt = 0; // where it stands in the slab, when in one
    size_t narrowUsed = 0;
    size_t narrowCap = 0;
    char16_t narrowExtras[kTableExtras];
    int narrowNamed = 0;
    bool narrowFull = false; // a character was refused a byte
    // Which byte each character has in that block, as byteSlots; its own,
    // so that texts written at the same time do not share it.
    std::shared_ptr<quint8[]> narrowSlots;
    void makeNarrowSlots()
    {
        narrowSlots.reset(new quint8[65536]());
        for (int c = 0; c < 0x80; ++c)
            narrowSlots[c] = quint8(c);
        for (int k = 0; k < narrowNamed; ++k)
            narrowSlots[narrowExtras[k]] = quint8(0x80 + k);
    }
    // Puts the bytes written one a character in a block of their own.
    void sealNarrow();
    // After a copy: what goes on being written goes to room of its own, not
    // to the slab or the block that the original writes on in.
    void detach()
    {
        slab.reset();
        slabUsed = 0;
        if (narrowBlock) {
            std::shared_ptr<quint8> own(new quint8[narrowCap], std::default_delete<quint8[]>());
            std::memcpy(own.get(), narrowBlock.get(), narrowUsed);
            narrowBlock = std::move(own);
            narrowAt = kNotInSlab;
        }
        if (narrowSlots)
            makeNarrowSlots();
    }
    // The last piece ended in a CR whose LF may begin the next.
    bool pendingCr = false;
    // Where the narrow blocks of a long text go, one after the other.
    std::shared_ptr<quint8> slab;
    size_t slabUsed = 0;
    // The length the text will surely reach, as its reader says.
    qsizetype sureLength = 0;

    // Room for n bytes of a narrow block.
    std::shared_ptr<const quint8> narrowRoom(size_t n);

    // Adds a sealed block, its breaks counted in its bytes, to the text.
    void pushBlock(std::shared_ptr<Block> block)
    {
        block->bytes += qsizetype(block->breaks.capacity() * sizeof(quint16));
        Buffer::heldBytes.fetch_add(block->bytes, std::memory_order_relaxed);
        sealedLength += qsizetype(block->len);
        blocks.push_back(std::move(block));
    }
    // Puts the staged characters in a block of their own.
    void seal() { sealChars(staging.data(), staging.size()); }
    // Puts s[0, n) (breaks CR LF, no break cut) in a block of its own after
    // the staged characters, which must be none. With checked, s is text
    // handed in whose breaks are counted here, and seen to be CR LF on the
    // way: when one is not, nothing is sealed and the answer is false.
    bool sealChars(const char16_t *s, size_t n, bool checked = false);
    // Puts a break (CR LF) in the staged characters.
    void stageBreak()
    {
        if (staging.size() + 2 > size_t(kBlockChars))
            seal();
        staging.push_back(u'\r');
        staging.push_back(u'\n');
        ++breaks;
    }
    void finish()
    {
        sealNarrow();
        narrowSlots.reset();
        if (pendingCr)
            stageBreak();
        pendingCr = false;
        if (!staging.empty())
            seal();
    }
};

// A long text's narrow blocks are put in slabs of this size, mapped in large
// pages where the system has them: they save most of the page faults that
// fresh memory costs.
constexpr size_t kSlabBytes = size_t(4) << 20;
// A text shorter than this takes no slab.
constexpr qsizetype kSlabsFrom = qsizetype(4) << 20;

std::shared_ptr<const quint8> LoadedText::Data::narrowRoom(size_t n)
{
    if (sealedLength < kSlabsFrom)
        return std::shared_ptr<const quint8>(new quint8[n], std::default_delete<quint8[]>());
    if (!slab || slabUsed + n > kSlabBytes) {
        // Mapped on its own, so that its memory goes back to the system
        // with it; aligned to the large pages.
        constexpr size_t huge = size_t(2) << 20;
        void *p = ::mmap(nullptr, kSlabBytes + huge, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        auto *const mapped = static_cast<char *>(p);
        char *const start =
            reinterpret_cast<char *>((quintptr(mapped) + huge - 1) & ~quintptr(huge - 1));
        if (start > mapped)
            ::munmap(mapped, size_t(start - mapped));
        if (start + kSlabBytes < mapped + kSlabBytes + huge)
            ::munmap(start + kSlabBytes, size_t(mapped + kSlabBytes + huge - (start + kSlabBytes)));
#ifdef MADV_HUGEPAGE
        // A large page is all there as soon as it is touched: only the ones
        // the text will surely fill (while its blocks stay one byte a
        // character) are asked for, so that the text's end takes no more
        // than it uses.
        const qsizetype sure = sureLength - sealedLength;
        const size_t large =
            std::min(kSlabBytes, size_t(std::max<qsizetype>(sure, 0))) & ~(huge - 1);
        if (large > 0)
            ::madvise(start, large, MADV_HUGEPAGE);
#endif
        slab = std::shared_ptr<quint8>(reinterpret_cast<quint8 *>(start),
                                       [](quint8 *q) { ::munmap(q, kSlabBytes); });
        slabUsed = 0;
    }
    // Shares the slab's ownership: the slab goes with its last block.
    std::shared_ptr<const quint8> room(slab, slab.get() + slabUsed);
    slabUsed += n;
    return room;
}

// Which byte each character gets in the block being sealed: a character
// below 0x80 itself, another the byte its table entry has, 0 for none yet.
quint8 *byteSlots()
{
    thread_local std::unique_ptr<quint8[]> slots = [] {
        std::unique_ptr<quint8[]> t(new quint8[65536]());
        for (int c = 0; c < 0x80; ++c)
            t[c] = quint8(c);
        return t;
    }();
    return slots.get();
}

bool LoadedText::Data::sealChars(const char16_t *s, size_t n, bool checked)
{
    auto block = std::make_shared<Block>();
    block->len = quint32(n);
    quint8 *const slot = byteSlots();
    // The CRs found, a break at most every two characters.
    thread_local std::unique_ptr<quint16[]> breakRoom(new quint16[kBlockChars / 2 + 1]);
    quint16 *const crAt = breakRoom.get();
    size_t breakCount = 0;
    // Written in place; given back when the block does not fit.
    std::shared_ptr<const quint8> room = narrowRoom(n);
    quint8 *out = const_cast<quint8 *>(room.get());
    char16_t extras[kTableExtras];
    int used = 0;
    bool fits = true;
    bool lone = false; // checked, a break was found that is not CR LF
    // The byte of a character above ASCII: the one it has, or the next one
    // free; 0 when the table is full.
    const auto byteOf = [&](char16_t u) -> quint8 {
        if (slot[u] != 0)
            return slot[u];
        if (used == kTableExtras)
            return 0;
        extras[used++] = u;
        return slot[u] = quint8(0x80 + used - 1);
    };
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen characters at a time, one bit each in the masks: all ASCII,
    // they are packed to bytes, else all looked up in the slots.
    const __m128i high = _mm_set1_epi16(qint16(0xff80));
    const __m128i cr = _mm_set1_epi16(0x0d);
    const __m128i lf = _mm_set1_epi16(0x0a);
    const __m128i zero = _mm_setzero_si128();
    unsigned carry = 0; // the last sixteen ended in a CR
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
        auto crs = unsigned(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr))));
        if (checked) {
            // Each LF must stand right after a CR.
            const auto lfs = unsigned(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
            if (((crs << 1 | carry) & 0xffff) != lfs) {
                lone = true;
                break;
            }
            carry = crs >> 15;
        }
        for (; crs; crs &= crs - 1)
            crAt[breakCount++] = quint16(i + unsigned(__builtin_ctz(crs)));
        const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero),
                                              _mm_cmpeq_epi16(_mm_and_si128(b, high), zero));
        if (_mm_movemask_epi8(ascii) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, b));
            continue;
        }
        // All sixteen looked up without a branch each; a character not named
        // yet reads 0, as only NUL does of the rest.
        quint64 low = 0;
        quint64 high8 = 0;
#pragma GCC unroll 8
        for (unsigned k = 0; k < 8; ++k) {
            low |= quint64(slot[s[i + k]]) << (8 * k);
            high8 |= quint64(slot[s[i + 8 + k]]) << (8 * k);
        }
        const __m128i bytes = _mm_set_epi64x(qint64(high8), qint64(low));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), bytes);
        const __m128i nul = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)) == _mm_movemask_epi8(nul))
            continue;
        for (size_t k = i; k < i + 16; ++k) {
            if (s[k] >= 0x80 && (out[k] = byteOf(s[k])) == 0) {
                fits = false;
                break;
            }
        }
        if (!fits)
            break;
    }
    // What is left is checked from the CR that may have ended the last sixteen.
    const size_t unchecked = fits && !lone ? i - carry : 0;
#else
    const size_t unchecked = 0;
#endif
    // Checked before the rest is written, so that the CRs put in crAt are
    // those of CR LFs, at most one every two characters.
    qsizetype ignored = 0; // counted in the block
    lone = lone || (checked && !crLfOnly(s + unchecked, qsizetype(n - unchecked), ignored));
    for (; fits && !lone && i < n; ++i) {
        const char16_t u = s[i];
        if (u == u'\r')
            crAt[breakCount++] = quint16(i);
        out[i] = u < 0x80 ? quint8(u) : byteOf(u);
        fits = u < 0x80 || out[i] != 0;
    }
    if (lone || !fits) {
        // The room is the slab's last n bytes, in a slab begun for it too.
        if (slab && room.get() + n == slab.get() + slabUsed)
            slabUsed -= n;
        room.reset();
    }
    if (lone) {
        for (int k = 0; k < used; ++k)
            slot[extras[k]] = 0;
        return false;
    }
    if (fits) {
        block->narrow = std::move(room);
        setTable(*block, extras, used);
        block->bytes += qsizetype(n);
        block->breaks.assign(crAt, crAt + breakCount);
    } else {
        block->chars.reset(new char16_t[n]);
        std::copy(s, s + n, block->chars.get());
        block->bytes = 2 * qsizetype(n);
        for (size_t k = 0; k < n; ++k)
            if (s[k] == u'\r')
                block->breaks.push_back(quint16(k));
        block->breaks.shrink_to_fit();
    }
    for (int k = 0; k < used; ++k)
        slot[extras[k]] = 0;
    if (checked)
        this->breaks += qsizetype(block->breaks.size());
    pushBlock(std::move(block));
    staging.clear();
    return true;
}

void LoadedText::Data::sealNarrow()
{
    if (!narrowBlock)
        return;
    quint8 *const slot = narrowSlots.get();
    for (int k = 0; k < narrowNamed; ++k)
        slot[narrowExtras[k]] = 0;
    if (narrowUsed == 0) {
        if (narrowAt != kNotInSlab && slab && narrowAt + narrowCap == slabUsed)
            slabUsed = narrowAt;
        narrowBlock.reset();
        narrowNamed = 0;
        narrowFull = false;
        return;
    }
    // The unwritten rest of the room goes back to the slab, or is let go.
    if (narrowAt != kNotInSlab && slab && narrowBlock.get() == slab.get() + narrowAt &&
        narrowAt + narrowCap == slabUsed) {
        slabUsed = narrowAt + narrowUsed;
    } else if (narrowAt == kNotInSlab) {
        std::shared_ptr<quint8> own(new quint8[narrowUsed], std::default_delete<quint8[]>());
        std::memcpy(own.get(), narrowBlock.get(), narrowUsed);
        narrowBlock = std::move(own);
    }
    auto block = std::make_shared<Block>();
    block->len = quint32(narrowUsed);
    setTable(*block, narrowExtras, narrowNamed);
    const quint8 *const bytes = narrowBlock.get();
    for (const quint8 *p = bytes, *end = bytes + narrowUsed;
         (p = static_cast<const quint8 *>(std::memchr(p, '\r', size_t(end - p)))) != nullptr; ++p)
        block->breaks.push_back(quint16(p - bytes));
    block->breaks.shrink_to_fit();
    block->narrow = std::move(narrowBlock);
    block->bytes += qsizetype(narrowUsed);
    pushBlock(std::move(block));
    narrowUsed = 0;
    narrowCap = 0;
    narrowNamed = 0;
    narrowFull = false;
}

LoadedText::LoadedText() : d(std::make_unique<Data>()) {}

LoadedText::LoadedText(QStringView text) : LoadedText()
{
    // The text grows to at least its length, breaks made CR LF only adding.
    expectAtLeast(text.size());
    append(text);
}

LoadedText::LoadedText(const LoadedText &other) : d(std::make_unique<Data>(*other.d))
{
    d->detach();
}

LoadedText::LoadedText(LoadedText &&other) noexcept : d(std::make_unique<Data>())
{
    std::swap(d, other.d);
}

LoadedText &LoadedText::operator=(const LoadedText &other)
{
    if (this != &other) {
        *d = *other.d;
        d->detach();
    }
    return *this;
}

LoadedText &LoadedText::operator=(LoadedText &&other) noexcept
{
    std::swap(d, other.d);
    return *this;
}

LoadedText::~LoadedText() = default;

void LoadedText::append(QStringView text)
{
    d->sealNarrow();
    qsizetype pos = 0;
    qsizetype n = text.size();
    if (n == 0)
        return;
    if (d->pendingCr) {
        d->pendingCr = false;
        d->stageBreak();
        if (text[0] == u'\n')
            pos = 1;
    }
    // A CR at the end waits for the next piece, which may start with its LF.
    if (text[n - 1] == u'\r') {
        d->pendingCr = true;
        --n;
    }
    const QStringView part = text.first(n);
    if (d->staging.capacity() < size_t(kBlockChars))
        d->staging.reserve(size_t(kBlockChars));
    while (pos < n) {
        const size_t had = d->staging.size();
        // What a file reader gives, breaks CR LF already, is copied as it is.
        qsizetype span = std::min(n - pos, kBlockChars - qsizetype(had));
        if (span > 0 && pos + span < n && part[pos + span - 1] == u'\r')
            --span;
        // A whole block: sealed from where it stands when its breaks are CR
        // LF, else normalised below (the check has seen a lone one already).
        const bool whole = had == 0 && span >= kBlockChars - 1;
        if (whole && d->sealChars(part.utf16() + pos, size_t(span), true)) {
            pos += span;
            continue;
        }
        qsizetype breaks = 0;
        if (!whole && span > 0 && crLfOnly(part.utf16() + pos, span, breaks)) {
            d->breaks += breaks;
            d->staging.insert(d->staging.end(), part.utf16() + pos, part.utf16() + pos + span);
            pos += span;
            if (pos < n || d->staging.size() == size_t(kBlockChars))
                d->seal();
            continue;
        }
        d->staging.resize(size_t(kBlockChars));
        const qsizetype written =
            writeNormalized(part, pos, d->staging.data() + had, kBlockChars - qsizetype(had),
                            [this](qsizetype) { ++d->breaks; });
        d->staging.resize(had + size_t(written));
        if (pos < n)
            d->seal();
    }
}

qsizetype LoadedText::roomInBlock() const
{
    const qsizetype left =
        d->narrowBlock ? qsizetype(d->narrowCap - d->narrowUsed)
                       : kBlockChars - qsizetype(d->staging.size()) - (d->pendingCr ? 2 : 0);
    // Less than that, and appendRoom starts a new block.
    return left < kLeastRoom ? kBlockChars : left;
}

char16_t *LoadedText::appendRoom(qsizetype n)
{
    d->sealNarrow();
    if (d->pendingCr) {
        d->pendingCr = false;
        d->stageBreak();
    }
    if (qsizetype(d->staging.size()) + n > kBlockChars)
        d->seal();
    if (d->staging.capacity() < size_t(kBlockChars))
        d->staging.reserve(size_t(kBlockChars));
    d->roomAt = d->staging.size();
    d->staging.resize(d->roomAt + size_t(n));
    return d->staging.data() + d->roomAt;
}

void LoadedText::appendWritten(qsizetype written, qsizetype breaks)
{
    d->staging.resize(d->roomAt + size_t(written));
    d->breaks += breaks;
    if (qsizetype(d->staging.size()) > kBlockChars - kLeastRoom)
        d->seal();
}

quint8 *LoadedText::narrowRoom(qsizetype n)
{
    if (d->pendingCr) {
        d->pendingCr = false;
        d->stageBreak();
    }
    if (!d->staging.empty())
        d->seal();
    if (d->narrowBlock && d->narrowUsed + size_t(n) > d->narrowCap)
        d->sealNarrow();
    if (!d->narrowBlock) {
        if (!d->narrowSlots)
            d->makeNarrowSlots();
        d->narrowBlock = d->narrowRoom(size_t(kBlockChars));
        d->narrowCap = size_t(kBlockChars);
        d->narrowAt = d->slab && d->narrowBlock.get() == d->slab.get() + d->slabUsed - kBlockChars
                          ? d->slabUsed - size_t(kBlockChars)
                          : kNotInSlab;
    }
    return const_cast<quint8 *>(d->narrowBlock.get()) + d->narrowUsed;
}

void LoadedText::expectAtLeast(qsizetype chars)
{
    d->sureLength = length() + chars;
}

const quint8 *LoadedText::namedBytes() const
{
    return d->narrowSlots.get();
}

quint8 LoadedText::byteOf(char16_t c)
{
    quint8 *const slot = d->narrowSlots.get();
    if (slot[c] != 0)
        return slot[c];
    if (d->narrowNamed == kTableExtras) {
        d->narrowFull = true;
        return 0;
    }
    d->narrowExtras[d->narrowNamed++] = c;
    return slot[c] = quint8(0x80 + d->narrowNamed - 1);
}

void LoadedText::narrowWritten(qsizetype written, qsizetype breaks)
{
    d->narrowUsed += size_t(written);
    d->breaks += breaks;
    if (d->narrowUsed + size_t(kLeastRoom) > d->narrowCap || d->narrowFull)
        d->sealNarrow();
}

void LoadedText::clear()
{
    *d = Data();
}

qsizetype LoadedText::length() const
{
    return d->sealedLength + qsizetype(d->narrowUsed) + qsizetype(d->staging.size()) +
           (d->pendingCr ? 2 : 0);
}

qsizetype LoadedText::breakCount() const
{
    return d->breaks + (d->pendingCr ? 1 : 0);
}

QString LoadedText::toString() const
{
    QString out;
    out.reserve(length());
    char16_t window[kWidened];
    const auto appendNarrow = [&](const quint8 *bytes, const char16_t *table, qsizetype len) {
        Buffer view;
        view.narrow = bytes;
        view.table = table;
        for (qsizetype at = 0; at < len; at += kWidened) {
            const qsizetype k = std::min<qsizetype>(kWidened, len - at);
            widen(&view, at, k, window);
            out.append(QStringView(window, k));
        }
    };
    for (const auto &block : d->blocks) {
        if (block->chars)
            out.append(QStringView(block->chars.get(), block->len));
        else
            appendNarrow(block->narrow.get(), block->table.get(), block->len);
    }
    if (d->narrowUsed > 0) {
        char16_t table[256] = {};
        for (int c = 0; c < 0x80; ++c)
            table[c] = char16_t(c);
        std::copy(d->narrowExtras, d->narrowExtras + d->narrowNamed, table + 0x80);
        appendNarrow(d->narrowBlock.get(), table, qsizetype(d->narrowUsed));
    }
    out.append(QStringView(d->staging.data(), qsizetype(d->staging.size())));
    if (d->pendingCr)
        out.append(u"\r\n");
    return out;
}

qsizetype heldTextBytes()
{
    return Buffer::heldBytes.load(std::memory_order_relaxed);
}

struct TextDocument::Impl
{
    Tree tree;
    Ref<Node> root;
    Ref<Buffer> chunk; // the append chunk being filled
    quint32 chunkUsed = 0;
    quint32 chunkBreaks = 0;
    mutable std::shared_ptr<const TextSnapshot::Data> snapshot;

    void newChunk()
    {
        Buffer *b = new Buffer;
        b->ownChars.reset(new char16_t[kChunkChars]);
        b->ownBreaks.reset(new quint32[kChunkChars / 2]);
        b->chars = b->ownChars.get();
        b->breaks = b->ownBreaks.get();
        b->hold(kChunkChars * qsizetype(sizeof(char16_t) + sizeof(quint32) / 2));
        chunk = Ref<Buffer>(b);
        chunkUsed = 0;
        chunkBreaks = 0;
    }

    // Writes text from pos into the append chunk as far as it has room.
    Piece writeChunk(QStringView text, qsizetype &pos)
    {
        const quint32 start = chunkUsed;
        const quint32 firstBreak = chunkBreaks;
        quint32 *breaks = chunk->ownBreaks.get();
        const qsizetype written =
            writeNormalized(text, pos, chunk->ownChars.get() + start, kChunkChars - start,
                            [&](qsizetype at) { breaks[chunkBreaks++] = quint32(start + at); });
        chunkUsed += quint32(written);
        return {Ref<const Buffer>(chunk.get()), start, quint32(written), firstBreak,
                chunkBreaks - firstBreak};
    }

    // Puts text, normalised to size, into the append buffer; appends the
    // pieces that hold it.
    void append(QStringView text, std::pair<qsizetype, qsizetype> size, std::vector<Piece> &pieces)
    {
        auto [remaining, breaksLeft] = size;
        qsizetype pos = 0;
        while (pos < text.size()) {
            if (chunk && remaining <= kChunkChars - chunkUsed) {
                pieces.push_back(writeChunk(text, pos));
                break;
            }
            if (remaining <= kOwnBufferAbove) {
                newChunk();
                continue;
            }
            Ref<Buffer> own(new Buffer);
            Buffer *b = own.get();
            const qsizetype room = std::min(remaining, kMaxBuffer);
            b->ownChars.reset(new char16_t[size_t(room)]);
            b->breakList.reserve(size_t(std::min(breaksLeft, room / 2)));
            const qsizetype written =
                writeNormalized(text, pos, b->ownChars.get(), room,
                                [b](qsizetype at) { b->breakList.push_back(quint32(at)); });
            b->chars = b->ownChars.get();
            b->breaks = b->breakList.data();
            const auto breaks = quint32(b->breakList.size());
            b->hold(room * qsizetype(sizeof(char16_t)) + breaks * qsizetype(sizeof(quint32)));
            pieces.push_back({Ref<const Buffer>(b), 0, quint32(written), 0, breaks});
            remaining -= written;
            breaksLeft -= breaks;
        }
    }

    Ref<Node> build(const std::vector<Piece> &pieces)
    {
        Ref<Node> t;
        for (const Piece &p : pieces)
            t = tree.merge(std::move(t),
                           tree.makeNode(p.buf.get(), p.start, p.len, p.firstBreak, p.breaks));
        return t;
    }

    // Typing: text that goes on the end of the last piece written to the append
    // chunk lengthens that piece instead of adding one.
    bool extend(qsizetype at, QStringView text, std::pair<qsizetype, qsizetype> size)
    {
        if (at == 0 || !chunk || size.first > kChunkChars - chunkUsed)
            return false;
        qsizetype off = at - 1;
        qsizetype base;
        const Node *n = pieceAt(root.get(), off, base);
        if (n->buf.get() != chunk.get() || off + 1 != n->len || n->start + n->len != chunkUsed)
            return false;
        qsizetype pos = 0;
        const Piece added = writeChunk(text, pos);
        adjustPiece(root, at - 1, [&added](Node *p) {
            p->len += added.len;
            p->breaks += added.breaks;
        });
        return true;
    }

    // Applies change to the piece that holds the character at off.
    template <class F> void adjustPiece(Ref<Node> &t, qsizetype off, const F &change)
    {
        Node *n = mutate(t);
        const qsizetype leftLength = lengthOf(n->left);
        if (off < leftLength)
            adjustPiece(n->left, off, change);
        else if (off < leftLength + n->len)
            change(n);
        else
            adjustPiece(n->right, off - leftLength - n->len, change);
        pull(n);
    }

    // Removing from one end of a piece shortens the piece in place.
    bool shorten(qsizetype s, qsizetype e, qsizetype &removedBreaks)
    {
        qsizetype off = s;
        qsizetype base;
        const Node *n = pieceAt(root.get(), off, base);
        const qsizetype pieceEnd = base + n->len;
        if (e > pieceEnd || (s == base && e == pieceEnd) || (s != base && e != pieceEnd))
            return false;
        const quint32 from = breaksBefore(n, s - base);
        const quint32 to = e == pieceEnd ? n->breaks : breaksBefore(n, e - base);
        removedBreaks = to - from;
        const quint32 cut = quint32(e - s);
        const bool atStart = s == base;
        adjustPiece(root, s, [&](Node *p) {
            if (atStart) {
                p->start += cut;
                p->firstBreak += to;
            }
            p->len -= cut;
            p->breaks -= quint32(removedBreaks);
        });
        return true;
    }

    // Replaces [s, e) (already moved off breaks) with text; fills change.
    bool edit(qsizetype s, qsizetype e, QStringView text, TextChange &change)
    {
        if (s == e && text.isEmpty())
            return false;
        snapshot.reset();
        change.offset = s;
        change.removedLength = e - s;
        change.firstLine = breaksEndingBy(root.get(), s);
        const auto size = normalizedSize(text);
        change.insertedLength = size.first;
        change.insertedBreaks = size.second;
        if (s == e && extend(s, text, size))
            return true;
        if (text.isEmpty() && shorten(s, e, change.removedBreaks))
            return true;
        std::vector<Piece> pieces;
        append(text, size, pieces);
        splice(s, e, build(pieces), change);
        return true;
    }

    // Puts inserted in the place of [s, e); fills what change says of the removed part.
    void splice(qsizetype s, qsizetype e, Ref<Node> inserted, TextChange &change)
    {
        Ref<Node> left, rest, middle, right;
        tree.split(std::move(root), s, left, rest);
        tree.split(std::move(rest), e - s, middle, right);
        change.removedBreaks = breaksOf(middle);
        middle.reset();
        root = tree.merge(tree.merge(std::move(left), std::move(inserted)), std::move(right));
    }

    // The subtree of [s, e), leaving the document as it is: the nodes that
    // split would change are copied, as for a snapshot.
    Ref<Node> copyRange(qsizetype s, qsizetype e)
    {
        Ref<Node> left, rest, middle, right;
        tree.split(root, s, left, rest);
        tree.split(std::move(rest), e - s, middle, right);
        return middle;
    }
};

TextSnapshot::TextSnapshot() = default;

qsizetype TextSnapshot::length() const
{
    return d ? lengthOf(d->root) : 0;
}

qsizetype TextSnapshot::lineCount() const
{
    return (d ? breaksOf(d->root) : 0) + 1;
}

void TextSnapshot::forEachChunk(qsizetype offset, qsizetype length, const ChunkFunction &f) const
{
    if (d)
        forEach(d->root.get(), offset, length, f);
}

void TextSnapshot::forEachKindedChunk(const KindedChunkFunction &f) const
{
    if (d)
        forEachKinded(d->root.get(), f);
}

void TextSnapshot::forEachKindedRawChunk(const KindedRawChunkFunction &f) const
{
    if (d)
        forEachKindedRaw(d->root.get(), f);
}

QString TextSnapshot::toString() const
{
    return d ? collect(d->root.get(), 0, lengthOf(d->root)) : QString();
}

TextPieces::TextPieces() = default;

qsizetype TextPieces::length() const
{
    return d ? lengthOf(d->root) : 0;
}

void TextPieces::append(const TextPieces &other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        d = other.d;
        return;
    }
    Tree tree;
    d = std::make_shared<const Data>(Data{tree.merge(d->root, other.d->root)});
}

void TextPieces::prepend(const TextPieces &other)
{
    TextPieces joined = other;
    joined.append(*this);
    d = std::move(joined.d);
}

QString TextPieces::toString() const
{
    return d ? collect(d->root.get(), 0, lengthOf(d->root)) : QString();
}

TextDocument::TextDocument(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}

TextDocument::TextDocument(const TextSnapshot &snapshot, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    if (snapshot.d) {
        d->root = snapshot.d->root;
        // No append chunk: the snapshot's chunk is the other document's to
        // fill, and an edit here starts a chunk of its own.
        d->snapshot = snapshot.d;
    }
}

TextDocument::~TextDocument() = default;

void TextDocument::setText(const QString &text, QByteArray breakKinds)
{
    setText(LoadedText(text), std::move(breakKinds));
}

void TextDocument::setText(LoadedText text, QByteArray breakKinds)
{
    TextChange change;
    change.removedLength = length();
    change.removedBreaks = lineCount() - 1;
    d->snapshot.reset();
    d->root = Ref<Node>();
    d->chunk = Ref<Buffer>();
    text.d->finish();

    // Kinds that do not fit the breaks would put breaks where nobody wrote them.
    Q_ASSERT(breakKinds.isEmpty() || breakKinds.size() == text.breakCount());
    const bool kinded = !breakKinds.isEmpty() && breakKinds.size() == text.breakCount();
    const auto *kinds = reinterpret_cast<const BreakKind *>(breakKinds.constData());
    qsizetype first = 0;
    Ref<Node> root;
    for (const auto &block : text.d->blocks) {
        Ref<Buffer> b(new Buffer);
        b->chars = block->chars.get();
        b->narrow = block->narrow.get();
        b->table = block->table.get();
        b->shortBreaks = block->breaks.data();
        b->block = block;
        if (kinded) {
            b->kindBytes = breakKinds;
            b->kinds = kinds + first;
        }
        const auto breaks = quint32(block->breaks.size());
        first += breaks;
        root = d->tree.merge(std::move(root), d->tree.makeNode(b.get(), 0, block->len, 0, breaks));
    }
    d->root = std::move(root);

    change.insertedLength = length();
    change.insertedBreaks = lineCount() - 1;
    Q_EMIT changed(change);
}

qsizetype TextDocument::length() const
{
    return lengthOf(d->root);
}

qsizetype TextDocument::lineCount() const
{
    return breaksOf(d->root) + 1;
}

qsizetype TextDocument::lineStart(qsizetype line) const
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    return line == 0 ? 0 : breakOffset(d->root.get(), line - 1) + 2;
}

qsizetype TextDocument::lineLength(qsizetype line) const
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    const qsizetype end = line + 1 < lineCount() ? breakOffset(d->root.get(), line) : length();
    return end - lineStart(line);
}

qsizetype TextDocument::lineOfOffset(qsizetype offset) const
{
    return breaksEndingBy(d->root.get(), std::clamp<qsizetype>(offset, 0, length()));
}

QChar TextDocument::charAt(qsizetype offset) const
{
    return QChar(piecetree::charAt(d->root.get(), offset));
}

QString TextDocument::text(qsizetype offset, qsizetype length) const
{
    return collect(d->root.get(), offset, length);
}

QString TextDocument::lineText(qsizetype line) const
{
    return text(lineStart(line), lineLength(line));
}

QString TextDocument::toString() const
{
    return collect(d->root.get(), 0, length());
}

void TextDocument::forEachChunk(qsizetype offset, qsizetype length, const ChunkFunction &f) const
{
    forEach(d->root.get(), offset, length, f);
}

void TextDocument::forEachKindedChunk(const KindedChunkFunction &f) const
{
    forEachKinded(d->root.get(), f);
}

void TextDocument::forEachChunkBackward(qsizetype offset, qsizetype length,
                                        const ChunkFunction &f) const
{
    const auto [s, e] = range(d->root.get(), offset, length);
    if (s < e)
        visitBackward(d->root.get(), 0, s, e, f);
}

void TextDocument::insert(qsizetype offset, QStringView text)
{
    replace(offset, 0, text);
}

void TextDocument::remove(qsizetype offset, qsizetype length)
{
    replace(offset, length, QStringView());
}

void TextDocument::replace(qsizetype offset, qsizetype length, QStringView text)
{
    const auto [s, e] = range(d->root.get(), offset, length);
    TextChange change;
    if (d->edit(s, e, text, change))
        Q_EMIT changed(change);
}

void TextDocument::replace(qsizetype offset, qsizetype length, const TextPieces &pieces)
{
    const auto [s, e] = range(d->root.get(), offset, length);
    if (s == e && pieces.isEmpty())
        return;
    TextChange change;
    d->snapshot.reset();
    change.offset = s;
    change.removedLength = e - s;
    change.firstLine = breaksEndingBy(d->root.get(), s);
    change.insertedLength = pieces.length();
    change.insertedBreaks = pieces.d ? breaksOf(pieces.d->root) : 0;
    d->splice(s, e, pieces.d ? pieces.d->root : Ref<Node>(), change);
    Q_EMIT changed(change);
}

TextPieces TextDocument::pieces(qsizetype offset, qsizetype length) const
{
    const auto [s, e] = range(d->root.get(), offset, length);
    TextPieces p;
    if (s < e)
        p.d = std::make_shared<const TextPieces::Data>(TextPieces::Data{d->copyRange(s, e)});
    return p;
}

qsizetype TextDocument::find(QStringView needle, qsizetype from, Qt::CaseSensitivity cs) const
{
    const Node *root = d->root.get();
    const qsizetype n = needle.size();
    from = position(root, from);
    if (n == 0 || from + n > length())
        return -1;
    return findInParts(root, needle, from, length(), cs, false);
}

qsizetype TextDocument::findBackward(QStringView needle, qsizetype from,
                                     Qt::CaseSensitivity cs) const
{
    const Node *root = d->root.get();
    const qsizetype n = needle.size();
    from = position(root, from);
    // A match that starts before from may end after it.
    const qsizetype end = std::min(length(), from + n - 1);
    if (n == 0 || end < n)
        return -1;
    return findInParts(root, needle, 0, end, cs, true);
}

TextSnapshot TextDocument::snapshot() const
{
    if (!d->snapshot)
        d->snapshot = std::make_shared<const TextSnapshot::Data>(TextSnapshot::Data{d->root});
    TextSnapshot s;
    s.d = d->snapshot;
    return s;
}

} // namespace textengine
