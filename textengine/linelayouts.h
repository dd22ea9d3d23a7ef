#pragma once
// Where the text of a document's lines stands, in a fixed-pitch font without
// wrapping, and the laid out lines a view paints.
//
// A short line is laid out whole. A long one is measured in chunks of a few
// hundred characters cut at safe points: a chunk of plain characters the font
// holds is as wide as its columns, only the others are laid out to measure
// them, and a tab's width follows from where the chunk starts, so the x of any
// column comes from the chunks before it without laying out the line. Only
// the slice of chunks around the visible columns is laid out, so an edit or a
// move in a line of megabytes costs what it costs in a short one.

#include <QFont>
#include <QList>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace textengine {

class TextDocument;
struct TextChange;

class LineLayouts
{
public:
    // Lines up to this length are laid out whole.
    static constexpr qsizetype shortLine = 1024;
    // About this many characters make one chunk of a long line.
    static constexpr qsizetype chunkLength = 256;

    // A laid out piece of a line: the columns [start, end), the first at x.
    struct Slice
    {
        qsizetype start = 0;
        qsizetype end = 0;
        qreal x = 0;
        quint64 key = 0;
        QTextLayout layout;
        qreal xOf(qsizetype column) const;
    };

    // The formats of the columns [from, to) of a line, starts relative to from.
    using Formatter = std::function<QList<QTextLayout::FormatRange>(qsizetype line, qsizetype from,
                                                                    qsizetype to)>;
    // A value that changes whenever a line's formats may have changed.
    using FormatKey = std::function<quint64(qsizetype line)>;

    explicit LineLayouts(const TextDocument *document);
    ~LineLayouts();

    void setFont(const QFont &font);
    const QFont &font() const { return m_font; }
    void setTabWidth(int columns);
    int tabWidth() const { return m_tabColumns; }
    void setFormatter(Formatter formatter, FormatKey key);

    qreal advance() const { return m_advance; }
    qreal lineWidth(qsizetype line);
    qreal xOfColumn(qsizetype line, qsizetype column);
    // The cursor position nearest to x; with onCharacter, the start of the
    // character that x falls on.
    qsizetype columnAt(qsizetype line, qreal x, bool onCharacter = false);

    // A laid out slice of line covering the x range [from, to), or at least
    // the column nearest it; valid until the next call.
    const Slice &slice(qsizetype line, qreal from, qreal to);
    // A slice holding column (the whole line when it is short).
    const Slice &sliceAt(qsizetype line, qsizetype column);
    // A slice like slice(), laid out apart with an input method's preedit
    // text shown at column; null when column is not in it.
    std::unique_ptr<Slice> sliceWithPreedit(qsizetype line, qreal from, qreal to, qsizetype column,
                                            const QString &preedit,
                                            const QList<QTextLayout::FormatRange> &preeditFormats);

    void documentChanged(const TextChange &change);
    // Lays out every line again when next asked (formats or font changed).
    void invalidate();
    // Lays out the lines [first, last] again when next asked.
    void invalidateLines(qsizetype first, qsizetype last);
    // Keeps the laid out lines of [first, last] only.
    void keepOnly(qsizetype first, qsizetype last);

private:
    struct Chunk
    {
        qsizetype start;
        // Width before the first tab (the whole width when there is none),
        // and from the first tab's stop to the chunk's end.
        qreal lead;
        qreal rest;
        bool hasTab;
        // Only characters of the font's own width, and tabs.
        bool plain;
    };
    struct LongLine
    {
        std::vector<Chunk> chunks;
        // xs[k] is the x of chunk k's start, xs[size] the line's width;
        // [0, xsValid) hold.
        std::vector<qreal> xs;
        size_t xsValid = 0;
        qsizetype length = 0;
    };

    bool isSimple(QChar c);
    qreal nextTabStop(qreal x) const;
    LongLine &longLine(qsizetype line);
    void chunkUp(qsizetype line, qsizetype from, qsizetype to, std::vector<Chunk> &out);
    Chunk measure(QStringView text, qsizetype start);
    qreal chunkX(LongLine &ll, size_t k);
    size_t chunkOfColumn(const LongLine &ll, qsizetype column) const;
    size_t chunkOfX(LongLine &ll, qreal x);
    qreal xInChunk(qsizetype line, LongLine &ll, size_t k, qsizetype column);
    void layOut(Slice &slice, qsizetype line, qsizetype start, qsizetype end, qreal x,
                const QString &preedit, qsizetype preeditColumn,
                const QList<QTextLayout::FormatRange> &preeditFormats);
    void sliceBounds(qsizetype line, qreal from, qreal to, qsizetype &start, qsizetype &end,
                     qreal &x);
    quint64 keyOf(qsizetype line) const { return m_key ? m_key(line) : 0; }

    const TextDocument *m_document;
    QFont m_font;
    qreal m_advance = 8;
    int m_tabColumns = 8;
    qreal m_tab = 64;
    Formatter m_formatter;
    FormatKey m_key;
    // Per UTF-16 code unit: 0 not yet known, 1 plain, 2 not plain, 3 tab.
    std::vector<quint8> m_simple;
    std::unordered_map<qsizetype, std::unique_ptr<Slice>> m_slices;
    std::unordered_map<qsizetype, LongLine> m_long;
};

} // namespace textengine
