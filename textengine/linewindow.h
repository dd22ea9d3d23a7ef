#pragma once
// Reads one line of a document through a window of its text that moves with
// the reads, so that a very long line is never copied whole.

#include "textengine/textdocument.h"

#include <QString>
#include <QStringView>

#include <algorithm>

namespace textengine {

class LineWindow
{
public:
    LineWindow(const TextDocument *document, qsizetype line)
        : m_document(document), m_lineStart(document->lineStart(line)),
          m_length(document->lineLength(line))
    {
    }

    qsizetype length() const { return m_length; }

    // The columns [from, to), read with a few characters around them (a
    // window of at least 64 Ki characters onwards from from): for reads that
    // go forward.
    QStringView view(qsizetype from, qsizetype to)
    {
        if (from < m_windowStart || to > windowEnd() ||
            (from - 2 < m_windowStart && m_windowStart > 0) ||
            (to + 2 > windowEnd() && windowEnd() < m_length))
            read(std::max<qsizetype>(0, from - 2),
                 std::min(m_length, std::max(to + 2, from + 65536)));
        return QStringView(m_window).mid(from - m_windowStart, to - from);
    }

    // The character at column, read with 2 Ki characters on either side: for
    // reads that go either way.
    QChar at(qsizetype column)
    {
        if (column < m_windowStart || column >= windowEnd()) {
            const qsizetype start = std::max<qsizetype>(0, column - 2048);
            read(start, std::min(m_length, start + 4096));
        }
        return m_window[column - m_windowStart];
    }

    // The text read last and the column it starts at.
    QStringView window() const { return m_window; }
    qsizetype windowStart() const { return m_windowStart; }

private:
    qsizetype windowEnd() const { return m_windowStart + m_window.size(); }
    void read(qsizetype from, qsizetype to)
    {
        m_windowStart = from;
        m_window = m_document->text(m_lineStart + from, to - from);
    }

    const TextDocument *m_document;
    qsizetype m_lineStart;
    qsizetype m_length;
    QString m_window;
    qsizetype m_windowStart = 0;
};

} // namespace textengine
