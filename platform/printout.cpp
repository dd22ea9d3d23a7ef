/*
 * Lays a text document out in wrapped rows and paints them page by page, under a header, on a
 * paged device. The constructor turns the setup into device metrics; run() then walks the text
 * twice through forEachLine(), first to count the rows and so the pages, then to paint. Both
 * passes must wrap alike or the total in the header would be wrong, so they share one font, one
 * set of options and one width. The highlighting state passes from line to line, which is why
 * lines on unwanted pages are laid out too.
 */
#include "platform/printout.h"

#include "textengine/highlightcolors.h"

#include <QFontMetricsF>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

namespace {

// The colours of the styles as on a light screen: paper is white.
QList<QTextCharFormat> paperFormats()
{
    QPalette paper;
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        paper.setColor(g, QPalette::Base, Qt::white);
        paper.setColor(g, QPalette::Text, Qt::black);
        paper.setColor(g, QPalette::Window, Qt::white);
        paper.setColor(g, QPalette::WindowText, Qt::black);
    }
    return textengine::highlightFormats(paper);
}

class Printer
{
public:
    // Both fonts are bound to the device, so point sizes are measured at its resolution and not
    // the screen's. text and setup are kept by reference and must outlive the Printer.
    Printer(const textengine::TextDocument &text, const PrintSetup &setup,
            QPagedPaintDevice *device)
        : m_text(text), m_setup(setup), m_device(device), m_font(setup.font, device),
          m_headerFont(QFont(), device)
    {
        if (setup.highlighter)
            m_formats = paperFormats();
        const QFontMetricsF fm(m_font, device);
        m_lineHeight = fm.lineSpacing();
        // Nine tenths of the text size, but at least 6 points: 10 gives 9, while 6 would give 5.4
        // and becomes 6.
        m_headerFont.setPointSizeF(qMax(6.0, setup.font.pointSizeF() * 0.9));
        const QFontMetricsF hm(m_headerFont, device);
        m_headerHeight = hm.lineSpacing() * 2;
        if (setup.lineNumbers) {
            const int digits = int(QString::number(text.lineCount()).size());
            m_gutter = fm.horizontalAdvance(QString(qMax(digits, 2), u'9')) +
                       fm.horizontalAdvance(QStringLiteral("  "));
        }
        m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_option.setTabStopDistance(fm.horizontalAdvance(u' ') * qMax(1, setup.tabWidth));
    }

    int run()
    {
        m_width = m_device->width() - m_gutter;
        // A page 1000 high with a header of 40 and rows of 20 holds 48 rows. The minimum of 1 also
        // keeps the page count below from dividing by zero.
        m_rowsPerPage = qMax(1, int((m_device->height() - m_headerHeight) / m_lineHeight));
        if (m_width <= 0)
            return 0;
        // First count the rows, for "page 1 of n" on the first page.
        qint64 rows = 0;
        forEachLine([&rows](qsizetype, QTextLayout &layout) { rows += layout.lineCount(); });
        // Rounded up: 101 rows at 50 a page give 150 / 50 = 3 pages.
        m_pages = int(qMax<qint64>(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage));

        // Pages outside the range asked for (none asked: every page) are laid
        // out but not painted.
        const QPageRanges wanted = m_device->pageRanges();
        auto isWanted = [&wanted](int page) { return wanted.isEmpty() || wanted.contains(page); };
        QPainter painter;
        if (!painter.begin(m_device))
            return 0;
        m_painter = &painter;
        int page = 1, row = 0;
        bool painted = false;
        auto startPage = [&] {
            if (!isWanted(page))
                return;
            // The device starts with its first page open, so newPage() comes only between painted
            // pages: for the range 3-4, page 3 goes on the sheet already there.
            if (painted)
                m_device->newPage();
            painted = true;
            header(page);
        };
        startPage();
        forEachLine([&](qsizetype line, QTextLayout &layout) {
            for (int i = 0; i < layout.lineCount(); ++i) {
                // The page turns only when another row is waiting, so 50 rows at 50 a page end on
                // page 1, as counted above.
                if (row == m_rowsPerPage) {
                    ++page;
                    row = 0;
                    startPage();
                }
                if (isWanted(page))
                    paintRow(layout, i, line, m_headerHeight + row * m_lineHeight);
                ++row;
            }
        });
        painter.end();
        return m_pages;
    }

private:
    template <class F> void forEachLine(F &&f)
    {
        textengine::HighlightState state = 0;
        QList<textengine::StyleSpan> spans;
        for (qsizetype line = 0; line < m_text.lineCount(); ++line) {
            const QString text = m_text.lineText(line);
            QTextLayout layout(text, m_font, m_device);
            layout.setTextOption(m_option);
            if (m_setup.highlighter) {
                spans.clear();
                // The state at the end of this line starts the next one, so lines must be taken in
                // order from the first.
                state = m_setup.highlighter->lineEnd(
                    m_setup.highlighter->highlight(text, state, &spans));
                QList<QTextLayout::FormatRange> ranges;
                for (const textengine::StyleSpan &s : std::as_const(spans))
                    if (s.style != textengine::TextStyle::Normal)
                        ranges.append({s.start, s.length, m_formats.at(int(s.style))});
                layout.setFormats(ranges);
            }
            layout.beginLayout();
            qreal y = 0;
            // An empty line still gets one row, so it takes up space and keeps its number.
            for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
                row.setLineWidth(m_width);
                row.setPosition(QPointF(0, y));
                y += m_lineHeight;
            }
            layout.endLayout();
            f(line, layout);
        }
    }

    void paintRow(const QTextLayout &layout, int i, qsizetype line, qreal y)
    {
        QPainter &painter = *m_painter;
        if (i == 0 && m_setup.lineNumbers) {
            painter.setFont(m_font);
            painter.setPen(Qt::darkGray);
            painter.drawText(QRectF(0, y, m_gutter - m_lineHeight / 2, m_lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
        }
        painter.setPen(Qt::black);
        const QTextLine row = layout.lineAt(i);
        // draw() adds the row's own position within its line, so that is taken off first: a row at
        // 40 meant for 100 on the page is drawn from 60.
        row.draw(&painter, QPointF(m_gutter, y - row.y()));
    }

    void header(int page)
    {
        QPainter &p = *m_painter;
        p.setFont(m_headerFont);
        p.setPen(Qt::black);
        const qreal w = m_device->width();
        const QRectF top(0, 0, w, m_headerHeight / 2);
        const QString pages = QStringLiteral("Strana %1 z %2").arg(page).arg(m_pages);
        const QFontMetricsF hm(m_headerFont, m_device);
        // The title gives way to the page count; cut in the middle, it keeps its start and its
        // ending.
        const QString title =
            hm.elidedText(m_setup.title, Qt::ElideMiddle, w - hm.horizontalAdvance(pages) * 1.5);
        p.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, title);
        p.drawText(top, Qt::AlignRight | Qt::AlignVCenter, pages);
        const qreal y = m_headerHeight * 0.6;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }

    const textengine::TextDocument &m_text;
    const PrintSetup &m_setup;
    QPagedPaintDevice *m_device;
    QFont m_font, m_headerFont;
    QList<QTextCharFormat> m_formats;
    QTextOption m_option;
    QPainter *m_painter = nullptr;
    qreal m_lineHeight = 0, m_headerHeight = 0, m_gutter = 0, m_width = 0;
    int m_rowsPerPage = 1, m_pages = 1;
};

} // namespace

int printText(const textengine::TextDocument &text, const PrintSetup &setup,
              QPagedPaintDevice *device)
{
    return Printer(text, setup, device).run();
}
