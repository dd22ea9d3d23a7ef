/*
 * Fits the page, style sheet and script scanners to the Highlighter interface and picks one of
 * them by a file's extension. Each call copies a fresh scanner, loads the caller's state, runs it
 * and hands the new state back, so nothing passes from call to call except that number. The three
 * highlighters are built on first use and shared from then on.
 */
#include "textengine/highlighters.h"

#include "textengine/cssscanner.h"
#include "textengine/htmlscanner.h"
#include "textengine/jsscanner.h"

namespace textengine {

namespace {

// Handed to the scanner as text by lineEnd(), so that a break changes the state by the scanner's
// own rules.
const QChar lineBreak[1] = {QChar(u'\n')};

// Colours with a copy of a fresh scanner: a scanner keeps all it knows in
// the state it loads and saves.
template <class Scanner> class ScannerHighlighter final : public Highlighter
{
public:
    explicit ScannerHighlighter(const Scanner &fresh) : m_fresh(fresh) {}

    HighlightState highlight(QStringView text, HighlightState state,
                             QList<StyleSpan> *spans) const override
    {
        scan::SpanWriter w(spans);
        Scanner s = m_fresh;
        s.load(state);
        s.run(text.data(), 0, text.size(), w);
        // The writer holds back its last span to merge it with a neighbour; without this the last
        // span would be lost.
        w.flush();
        return s.save();
    }

    HighlightState lineEnd(HighlightState state) const override
    {
        scan::SpanWriter none(nullptr);
        Scanner s = m_fresh;
        s.load(state);
        s.run(lineBreak, 0, 1, none);
        return s.save();
    }

    TextContext context(HighlightState state) const override
    {
        Scanner s = m_fresh;
        s.load(state);
        return s.context();
    }

private:
    const Scanner m_fresh;
};

} // namespace

const Highlighter &htmlHighlighter()
{
    static const ScannerHighlighter h{scan::PageScanner()};
    return h;
}

const Highlighter &cssHighlighter()
{
    static const ScannerHighlighter h{scan::CssScanner(scan::CssScanner::Sheet)};
    return h;
}

const Highlighter &javaScriptHighlighter()
{
    static const ScannerHighlighter h{scan::JsScanner(false)};
    return h;
}

const Highlighter *highlighterForFileName(const QString &fileName)
{
    if (fileName.isEmpty())
        return &htmlHighlighter();
    QStringView name(fileName);
    // A bare name gives -1 here, so it is kept whole below. Folders go first lest a dot in one
    // passes for the extension's: "site.js/readme" has none and gets null.
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return nullptr;
    const QStringView ext = name.mid(dot + 1);
    auto is = [&](const char *e) {
        return ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0;
    };
    // .sbl: the program's own templates, pages to be.
    for (const char *e : {"html", "htm", "xhtml", "xht", "shtml", "shtm", "php", "phtml", "php3",
                          "php4", "php5", "php7", "php8", "phps", "svg", "xml", "sbl"})
        if (is(e))
            return &htmlHighlighter();
    if (is("css"))
        return &cssHighlighter();
    for (const char *e : {"js", "mjs", "cjs", "json"})
        if (is(e))
            return &javaScriptHighlighter();
    return nullptr;
}

} // namespace textengine
