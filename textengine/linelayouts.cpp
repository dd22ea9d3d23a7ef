/*
 * Turns columns of a document's lines into x positions and back, and keeps the text layouts needed
 * for it. A line of up to shortLine characters is laid out whole as one Slice. A longer one is cut
 * into chunks that are measured once and summed up on demand, and only the slice around the wanted
 * range is laid out. m_slices holds one Slice per line and m_long the chunk measures.
 * documentChanged() must follow each edit, before the next query, because both caches go by line
 * number and the chunk measures are otherwise checked only by line length.
 */
#include "textengine/linelayouts.h"

#include "textengine/linewindow.h"
#include "textengine/textcuts.h"
#include "textengine/textdocument.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace textengine {

namespace {

// The first column at or after column where the line may be cut.
qsizetype cutFrom(LineWindow &reader, qsizetype column)
{
    // The cut test takes an index within the window, hence the subtraction of windowStart(). If no
    // cut is allowed up to the end, the rest of the line stays together.
    for (; column < reader.length(); ++column) {
        reader.view(column, column);
        if (cuts::layoutCutAllowed(reader.window(), column - reader.windowStart()))
            return column;
    }
    return reader.length();
}

QTextOption layoutOption(qreal tab, qreal x, QStringView text, qreal advance)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tab);
    // A layout's own tab stops count from its start; a slice that starts
    // between two stops of its line takes them as explicit positions.
    const qreal shift = std::fmod(x, tab);
    const qsizetype tabs = text.count(u'\t');
    if (tabs > 0 && shift > 0) {
        // Allows three advances for each character and one more stop for each tab, plus two.
        const qsizetype stops = qsizetype((text.size() * 3 * advance) / tab) + tabs + 2;
        QList<QTextOption::Tab> positions;
        positions.reserve(stops);
        for (qsizetype k = 0; k < stops; ++k)
            positions.append(QTextOption::Tab(tab - shift + qreal(k) * tab, QTextOption::LeftTab));
        option.setTabs(positions);
    }
    return option;
}

// The text as a one-line layout shows it. The layout ends its line at a line
// separator (U+2028) and shows nothing after it: a mark of its own stands in
// for it, one character for one, so columns stay as they are.
QString shownText(QString text)
{
    constexpr char16_t lineSeparator = 0x2028;
    constexpr char16_t mark = 0x21B5; // ↵
    if (text.contains(QChar(lineSeparator)))
        text.replace(QChar(lineSeparator), QChar(mark));
    return text;
}

qreal advanceOf(const QTextLayout &layout)
{
    return layout.lineCount() ? layout.lineAt(0).horizontalAdvance() : 0;
}

// Makes a single line and no more, so text beyond a forced line end would have no position;
// shownText() has to replace line separators first.
void layOutLine(QTextLayout &layout)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1.0e7);
    layout.endLayout();
}

} // namespace

// The result counts from the start of the line, not of the slice. Columns outside the slice give
// the position of its nearer edge.
qreal LineLayouts::Slice::xOf(qsizetype column) const
{
    if (!layout.lineCount())
        return x;
    return x +
           layout.lineAt(0).cursorToX(int(std::clamp(column - start, qsizetype(0), end - start)));
}

LineLayouts::LineLayouts(const TextDocument *document) : m_document(document), m_simple(65536, 0)
{
    setFont(QFont());
}

LineLayouts::~LineLayouts() = default;

void LineLayouts::setFont(const QFont &font)
{
    m_font = font;
    m_advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
    // m_tab is a divisor in layoutOption(), so the advance must not be zero.
    if (m_advance <= 0)
        m_advance = 1;
    m_tab = m_tabColumns * m_advance;
    // The answers of isSimple() and all measured widths belong to the old font.
    std::fill(m_simple.begin(), m_simple.end(), quint8(0));
    m_long.clear();
    m_slices.clear();
}

void LineLayouts::setTabWidth(int columns)
{
    m_tabColumns = std::max(1, columns);
    m_tab = m_tabColumns * m_advance;
    // Tab stops are part of the chunk widths, so these go too. m_simple stays, as it depends on
    // the font alone.
    m_long.clear();
    m_slices.clear();
}

void LineLayouts::setFormatter(Formatter formatter, FormatKey key)
{
    m_formatter = std::move(formatter);
    m_key = std::move(key);
    // measure() lays text out without formats, so the chunks in m_long remain valid.
    m_slices.clear();
}

// Tells whether c is exactly one m_advance wide, so that widths can be multiplied instead of laid
// out. m_simple remembers the answer for each UTF-16 unit: 0 not asked yet, 1 simple, 2 needs a
// layout, 3 tab. A tab gives false, so callers test for it first.
bool LineLayouts::isSimple(QChar c)
{
    quint8 &known = m_simple[c.unicode()];
    if (known == 0) {
        if (c == u'\t') {
            known = 3;
        } else if (c.isSurrogate()) {
            known = 2;
        } else {
            switch (c.category()) {
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_NotAssigned:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                known = 2;
                break;
            default: {
                const QFontMetricsF metrics(m_font);
                // The widths must be equal, not just close, because measure() multiplies by the
                // number of characters and a small difference would add up.
                known = metrics.inFont(c) && metrics.horizontalAdvance(c) == m_advance ? 1 : 2;
            }
            }
        }
    }
    return known == 1;
}

qreal LineLayouts::nextTabStop(qreal x) const
{
    // As the layout counts: in 1/64 pixel, the stop after x, never x itself.
    const qint64 at = qRound64(x * 64);
    const qint64 tab = std::max<qint64>(1, qRound64(m_tab * 64));
    return qreal((at / tab + 1) * tab) / 64;
}

// Measures a chunk without knowing where in the line it will start. lead is the width before the
// first tab, or of the whole chunk if it has none; rest is the width from the stop that this tab
// reaches. Everything after that tab starts on a stop, so rest holds wherever the chunk stands.
LineLayouts::Chunk LineLayouts::measure(QStringView text, qsizetype start)
{
    Chunk chunk{start, 0, 0, false, false};
    qsizetype firstTab = -1;
    bool plain = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t') {
            if (firstTab < 0)
                firstTab = i;
        } else if (!isSimple(c)) {
            plain = false;
            break;
        }
    }
    if (plain) {
        chunk.plain = true;
        if (firstTab < 0) {
            chunk.lead = qreal(text.size()) * m_advance;
            return chunk;
        }
        chunk.hasTab = true;
        chunk.lead = qreal(firstTab) * m_advance;
        // "ab<tab>c<tab>d" with advance 8 and tabs every 32 has lead 16. Here x goes 8, 32, 40, so
        // rest is 40, and at the start of a line the chunk ends at 32 + 40 = 72.
        qreal x = 0;
        for (qsizetype i = firstTab + 1; i < text.size(); ++i)
            x = text[i] == u'\t' ? nextTabStop(x) : x + m_advance;
        chunk.rest = x;
        return chunk;
    }
    // Searched again because the loop above stops at the first character that is not simple,
    // perhaps before a tab.
    firstTab = text.indexOf(u'\t');
    const auto width = [this](QStringView part) {
        QTextLayout layout(shownText(part.toString()), m_font);
        // Passing 0 as x is right for both parts: the lead holds no tab, and the rest begins on a
        // stop.
        layout.setTextOption(layoutOption(m_tab, 0, part, m_advance));
        layOutLine(layout);
        return advanceOf(layout);
    };
    if (firstTab < 0) {
        chunk.lead = width(text);
    } else {
        chunk.hasTab = true;
        chunk.lead = width(text.left(firstTab));
        chunk.rest = width(text.mid(firstTab + 1));
    }
    return chunk;
}

void LineLayouts::chunkUp(qsizetype line, qsizetype from, qsizetype to, std::vector<Chunk> &out)
{
    LineWindow reader(m_document, line);
    qsizetype start = from;
    while (start < to) {
        qsizetype end = to;
        // A remainder of up to one and a half chunkLength stays whole, so a cut right at
        // chunkLength leaves more than half of one behind.
        if (to - start > chunkLength + chunkLength / 2)
            end = std::min(to, cutFrom(reader, start + chunkLength));
        out.push_back(measure(reader.view(start, end), start));
        start = end;
    }
}

// Measures the whole line on first use or when its length differs from the stored one. The
// reference lasts until the entry is erased or measured again.
LineLayouts::LongLine &LineLayouts::longLine(qsizetype line)
{
    const qsizetype length = m_document->lineLength(line);
    auto it = m_long.find(line);
    if (it != m_long.end() && it->second.length == length)
        return it->second;
    LongLine ll;
    ll.length = length;
    chunkUp(line, 0, length, ll.chunks);
    // One entry more than there are chunks: xs[k] is where chunk k starts and the last is the
    // width of the line. Only xs[0] is known so far.
    ll.xs.assign(ll.chunks.size() + 1, 0);
    ll.xsValid = 1;
    return m_long[line] = std::move(ll);
}

// Fills xs from the last valid entry up to k, so a query near the start of a line doesn't sum up
// all of it. k may equal the number of chunks, which gives the full width.
qreal LineLayouts::chunkX(LongLine &ll, size_t k)
{
    while (ll.xsValid <= k) {
        const size_t j = ll.xsValid - 1;
        const Chunk &c = ll.chunks[j];
        const qreal x = ll.xs[j];
        ll.xs[j + 1] = c.hasTab ? nextTabStop(x + c.lead) + c.rest : x + c.lead;
        ++ll.xsValid;
    }
    return ll.xs[k];
}

size_t LineLayouts::chunkOfColumn(const LongLine &ll, qsizetype column) const
{
    // Finds the last chunk that starts at or before column; the end of the line thus belongs to
    // the last chunk.
    const auto it = std::upper_bound(ll.chunks.begin(), ll.chunks.end(), column,
                                     [](qsizetype c, const Chunk &k) { return c < k.start; });
    return size_t(std::max<qsizetype>(0, (it - ll.chunks.begin()) - 1));
}

size_t LineLayouts::chunkOfX(LongLine &ll, qreal x)
{
    chunkX(ll, ll.chunks.size());
    // The search leaves out the last entry, the line's width, so an x beyond the end gives the
    // last chunk and not one past it.
    const auto end = ll.xs.begin() + qsizetype(ll.chunks.size());
    const auto it = std::upper_bound(ll.xs.begin(), end, x);
    return size_t(std::max<qsizetype>(0, (it - ll.xs.begin()) - 1));
}

qreal LineLayouts::lineWidth(qsizetype line)
{
    if (m_document->lineLength(line) <= shortLine)
        return advanceOf(sliceAt(line, 0).layout);
    LongLine &ll = longLine(line);
    return chunkX(ll, ll.chunks.size());
}

qreal LineLayouts::xInChunk(qsizetype line, LongLine &ll, size_t k, qsizetype column)
{
    const Chunk &c = ll.chunks[k];
    // Only a chunk with characters that aren't simple needs a layout; the others are worked out
    // from m_advance and the tab stops.
    if (!c.plain)
        return sliceAt(line, column).xOf(column);
    qreal x = chunkX(ll, k);
    if (!c.hasTab)
        return x + qreal(column - c.start) * m_advance;
    const QString text = m_document->text(m_document->lineStart(line) + c.start, column - c.start);
    for (QChar ch : text)
        x = ch == u'\t' ? nextTabStop(x) : x + m_advance;
    return x;
}

qreal LineLayouts::xOfColumn(qsizetype line, qsizetype column)
{
    const qsizetype length = m_document->lineLength(line);
    column = std::clamp<qsizetype>(column, 0, length);
    if (length <= shortLine)
        return sliceAt(line, column).xOf(column);
    LongLine &ll = longLine(line);
    if (column == length)
        return chunkX(ll, ll.chunks.size());
    return xInChunk(line, ll, chunkOfColumn(ll, column), column);
}

qsizetype LineLayouts::columnAt(qsizetype line, qreal x, bool onCharacter)
{
    const QTextLine::CursorPosition mode =
        onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters;
    const qsizetype length = m_document->lineLength(line);
    if (length <= shortLine) {
        const Slice &s = sliceAt(line, 0);
        if (!s.layout.lineCount())
            return 0;
        return s.start + s.layout.lineAt(0).xToCursor(x - s.x, mode);
    }
    LongLine &ll = longLine(line);
    if (x <= 0)
        return 0;
    // Past the end there is no character to hit, so onCharacter gives the last one and otherwise
    // the position after it.
    if (x >= chunkX(ll, ll.chunks.size()))
        return onCharacter ? std::max<qsizetype>(0, length - 1) : length;
    const Slice &s = slice(line, x, x + 1);
    return s.start + s.layout.lineAt(0).xToCursor(x - s.x, mode);
}

void LineLayouts::sliceBounds(qsizetype line, qreal from, qreal to, qsizetype &start,
                              qsizetype &end, qreal &x)
{
    LongLine &ll = longLine(line);
    const qreal margin = 32 * m_advance;
    // The range is widened by 32 advances on both sides and then rounded out to whole chunks,
    // because x is known only where a chunk starts.
    const size_t first = chunkOfX(ll, std::max<qreal>(0, from - margin));
    const size_t last = chunkOfX(ll, std::max<qreal>(0, to + margin));
    start = ll.chunks[first].start;
    end = last + 1 < ll.chunks.size() ? ll.chunks[last + 1].start : ll.length;
    x = chunkX(ll, first);
}

// Returns the line's one kept Slice, laid out again if its key changed or it doesn't cover the
// range. A later call for the same line may refill the same object, so don't hold the reference
// across calls.
const LineLayouts::Slice &LineLayouts::slice(qsizetype line, qreal from, qreal to)
{
    const qsizetype length = m_document->lineLength(line);
    const quint64 key = keyOf(line);
    std::unique_ptr<Slice> &entry = m_slices[line];
    if (length <= shortLine) {
        if (!entry || entry->key != key || entry->start != 0 || entry->end != length) {
            if (!entry)
                entry = std::make_unique<Slice>();
            layOut(*entry, line, 0, length, 0, QString(), 0, {});
            entry->key = key;
        }
        return *entry;
    }
    LongLine &ll = longLine(line);
    const qreal width = chunkX(ll, ll.chunks.size());
    // from and to are limited to the line, so a view wider than the line doesn't force a new
    // layout each time.
    if (entry && entry->key == key && entry->x <= std::max<qreal>(0, from)) {
        const size_t endChunk = chunkOfColumn(ll, entry->end);
        const qreal endX = entry->end >= length ? width : chunkX(ll, endChunk);
        if (endX >= std::min(to, width))
            return *entry;
    }
    qsizetype start, end;
    qreal x;
    sliceBounds(line, from, to, start, end, x);
    if (!entry)
        entry = std::make_unique<Slice>();
    layOut(*entry, line, start, end, x, QString(), 0, {});
    entry->key = key;
    return *entry;
}

const LineLayouts::Slice &LineLayouts::sliceAt(qsizetype line, qsizetype column)
{
    const qsizetype length = m_document->lineLength(line);
    if (length <= shortLine)
        return slice(line, 0, 0);
    const quint64 key = keyOf(line);
    std::unique_ptr<Slice> &entry = m_slices[line];
    // A column equal to entry->end belongs to the next chunk, except at the end of the line, where
    // no chunk follows.
    if (entry && entry->key == key && entry->start <= column &&
        (column < entry->end || entry->end == length))
        return *entry;
    LongLine &ll = longLine(line);
    const size_t k = chunkOfColumn(ll, column);
    const qreal x = chunkX(ll, k);
    // Asking up to x + 1 turns down a kept slice that ends just at x, where the chunk with this
    // column starts.
    return slice(line, x, x + 1);
}

std::unique_ptr<LineLayouts::Slice>
LineLayouts::sliceWithPreedit(qsizetype line, qreal from, qreal to, qsizetype column,
                              const QString &preedit,
                              const QList<QTextLayout::FormatRange> &preeditFormats)
{
    // The slice with preedit text is separate and owned by the caller, so the kept one stays as
    // the document has it. A null result means that column lies outside the slice.
    const Slice &plain = slice(line, from, to);
    if (column < plain.start || column > plain.end)
        return nullptr;
    auto s = std::make_unique<Slice>();
    layOut(*s, line, plain.start, plain.end, plain.x, preedit, column, preeditFormats);
    return s;
}

void LineLayouts::layOut(Slice &slice, qsizetype line, qsizetype start, qsizetype end, qreal x,
                         const QString &preedit, qsizetype preeditColumn,
                         const QList<QTextLayout::FormatRange> &preeditFormats)
{
    QString text = shownText(m_document->text(m_document->lineStart(line) + start, end - start));
    QList<QTextLayout::FormatRange> formats;
    if (m_formatter)
        formats = m_formatter(line, start, end);
    if (!preedit.isEmpty()) {
        // The preedit text stands in the layout as if typed, moving what follows.
        const int at = int(preeditColumn - start);
        const int shift = int(preedit.size());
        QList<QTextLayout::FormatRange> moved;
        // Formats count from the start of the slice. With at = 5 and two preedit characters, a
        // range of 5 from 3 is split into 2 from 3 and 3 from 7, leaving 5 and 6 to the preedit's
        // own formats.
        for (const QTextLayout::FormatRange &f : formats) {
            if (f.start + f.length <= at) {
                moved.append(f);
            } else if (f.start >= at) {
                moved.append({f.start + shift, f.length, f.format});
            } else {
                moved.append({f.start, at - f.start, f.format});
                moved.append({at + shift, f.start + f.length - at, f.format});
            }
        }
        for (const QTextLayout::FormatRange &f : preeditFormats)
            moved.append({f.start + at, f.length, f.format});
        formats = moved;
        text.insert(at, preedit);
    }
    slice.layout.clearLayout();
    slice.layout.setText(text);
    slice.layout.setFont(m_font);
    slice.layout.setTextOption(layoutOption(m_tab, x, text, m_advance));
    slice.layout.setFormats(formats);
    slice.layout.setCacheEnabled(true);
    layOutLine(slice.layout);
    // start and end remain columns of the document and don't count preedit text.
    slice.start = start;
    slice.end = end;
    slice.x = x;
}

// Expects the document to hold the new text already, while the stored chunks still describe the
// old one.
void LineLayouts::documentChanged(const TextChange &change)
{
    const qsizetype first = change.firstLine;
    const qsizetype removed = change.removedBreaks;
    const qsizetype shift = change.insertedBreaks - removed;
    const bool withinLine = removed == 0 && change.insertedBreaks == 0;

    if (withinLine) {
        m_slices.erase(first);
    } else {
        std::unordered_map<qsizetype, std::unique_ptr<Slice>> kept;
        for (auto &[line, s] : m_slices) {
            if (line < first)
                kept.emplace(line, std::move(s));
            else if (line > first + removed)
                kept.emplace(line + shift, std::move(s));
        }
        m_slices = std::move(kept);
    }

    if (m_long.empty())
        return;
    if (!withinLine) {
        std::unordered_map<qsizetype, LongLine> kept;
        for (auto &[line, ll] : m_long) {
            if (line < first)
                kept.emplace(line, std::move(ll));
            else if (line > first + removed)
                kept.emplace(line + shift, std::move(ll));
        }
        m_long = std::move(kept);
        return;
    }
    auto it = m_long.find(first);
    if (it == m_long.end())
        return;
    const qsizetype length = m_document->lineLength(first);
    if (length <= shortLine) {
        m_long.erase(it);
        return;
    }
    // Only the chunks the edit touched are measured again; the cut before
    // them moves back one when the character after it changed.
    LongLine &ll = it->second;
    const qsizetype column = change.offset - m_document->lineStart(first);
    const qsizetype delta = change.insertedLength - change.removedLength;
    size_t a = chunkOfColumn(ll, column);
    if (a > 0 && ll.chunks[a].start == column)
        --a;
    // Chunk numbers and columns are still those of the old text here; delta turns an old column
    // behind the edit into a new one.
    const size_t b = chunkOfColumn(ll, std::min(column + change.removedLength, ll.length));
    const qsizetype oldEnd = b + 1 < ll.chunks.size() ? ll.chunks[b + 1].start : ll.length;
    std::vector<Chunk> fresh;
    // With chunks at 0, 100 and 200, replacing 10 characters at 120 by 4 measures 100 to 194 again
    // and moves the last chunk to 194.
    chunkUp(first, ll.chunks[a].start, oldEnd + delta, fresh);
    // Must come before the erase, while b still numbers the old chunks.
    for (size_t k = b + 1; k < ll.chunks.size(); ++k)
        ll.chunks[k].start += delta;
    ll.chunks.erase(ll.chunks.begin() + qsizetype(a), ll.chunks.begin() + qsizetype(b) + 1);
    ll.chunks.insert(ll.chunks.begin() + qsizetype(a), fresh.begin(), fresh.end());
    ll.length = length;
    ll.xs.resize(ll.chunks.size() + 1);
    // Chunks before a are unchanged, so xs[0] to xs[a] still hold; chunkX() works out the rest
    // when asked.
    ll.xsValid = std::min(ll.xsValid, a + 1);
}

void LineLayouts::invalidate()
{
    // Drops the layouts with their formats. The chunk measures hold no formats and stay.
    m_slices.clear();
}

// Both first and last are included.
void LineLayouts::invalidateLines(qsizetype first, qsizetype last)
{
    for (auto it = m_slices.begin(); it != m_slices.end();) {
        if (it->first >= first && it->first <= last)
            it = m_slices.erase(it);
        else
            ++it;
    }
}

void LineLayouts::keepOnly(qsizetype first, qsizetype last)
{
    for (auto it = m_slices.begin(); it != m_slices.end();) {
        if (it->first < first || it->first > last)
            it = m_slices.erase(it);
        else
            ++it;
    }
    // Measuring a long line reads all of it, so these entries outlive their slices until more than
    // 16 have gathered.
    if (m_long.size() > 16) {
        for (auto it = m_long.begin(); it != m_long.end();) {
            if (it->first < first || it->first > last)
                it = m_long.erase(it);
            else
                ++it;
        }
    }
}

} // namespace textengine
