// Speed of the syntax colouring: a 7 MB page, script and style sheet each
// minified into one line, whole and in the pieces a view would hand over;
// and a one-million-line page read line by line as a view reads a file.
//   bench_highlight [megabytes]   (default 7)

#include "textengine/highlighters.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

using namespace textengine;

namespace {

// Pieces of a page such as a minifier leaves them; n varies the names.
QString pageChunk(int n)
{
    // The number goes into class names, ids and script variables, so neighbouring pieces differ.
    // The % chain becomes a QString at the return, while k is still alive.
    const QString k = QString::number(n);
    // One piece mixes markup, an inline style, an event handler, a comment, PHP inside and outside
    // a tag, a style element and a script. Each is closed before the piece ends, so pieces can be
    // joined in any number.
    return u"<div class=\"card c" % k % u"\" id=\"item-" % k %
           u"\" data-x='1'><h2 style=\"color:#336;margin:0 0 .5em\">Příliš žluťoučký kůň &amp; "
           u"ódy " %
           k % u"</h2><p>Text <a href=\"/a/" % k % u"?x=1&amp;y=2\" onclick=\"return go(" % k %
           u",'a')\">odkaz</a> &nbsp;dál.</p><!-- poznámka " % k % u" --><img src=\"i" % k %
           u".png\" alt=\"\"/><?php echo $rows[" % k %
           u"]['name'] ?? ''; ?><input type=checkbox <?= $on ? 'checked' : '' ?>></div>"
           u"<style>.c" %
           k %
           u">p{font:12px/1.5 sans-serif;background:url(b.png) no-repeat}@media (max-width:600px)"
           u"{.c" %
           k % u"{display:none!important}}</style><script>var a" % k %
           u"=document.querySelectorAll(\".c" % k % u"\");for(let i=0;i<a" % k % u".length;i++){a" %
           k % u"[i].title=`n ${i+1}`;if(/^x/.test(a" % k % u"[i].id))continue}</script>";
}

QString scriptChunk(int n)
{
    const QString k = QString::number(n);
    // Holds what is hard to tell apart in script: a division beside a regular expression, an
    // escaped quote, and template text with ${} inside it. The braces balance, so the next
    // function starts at the top level again.
    return u"function f" % k % u"(a,b){var c=a/2+b*0x1F,d=\"str\\\"ing\"+'x';if(c<=" % k %
           u"&&/ab+c/gi.test(d)){return`t ${c} ${d.length}`}for(let i=0;i<10;i++)c+=i%3;/* c */"
           u"return c>1.5e3?null:this.v" %
           k % u"}";
}

QString styleChunk(int n)
{
    const QString k = QString::number(n);
    return u".card-" % k % u" > a:hover,#id" % k %
           u"::before{color:#fafafa;margin:0 -1.5em 2px 10%;font-family:\"Open Sans\",sans-serif;"
           u"background:url(img/" %
           k % u".png) no-repeat}@media screen and (min-width:" % k %
           u"px){.x{--gap:4px;width:calc(100% - var(--gap))!important}}/* note */";
}

// Joins whole chunks until the text has at least chars characters, so the result may run over by
// part of a chunk; zero gives an empty string.
template <class F> QString build(qsizetype chars, F chunk)
{
    QString s;
    // The spare 4096 characters take the overrun of the last chunk, which is far shorter than
    // that, so the string doesn't grow again while it is filled.
    s.reserve(chars + 4096);
    for (int n = 0; s.size() < chars; ++n)
        s += chunk(n);
    return s;
}

// Returns the shortest of the runs, in milliseconds, since other work on the machine can only
// lengthen a run. Whatever f does to set itself up, such as clearing a list, is timed with it.
template <class F> double bestMs(int runs, F f)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Tells pieces() where it must not cut: between two of these characters. Only ASCII letters and
// digits count, plus the underscore, dollar and hyphen that script and style names may hold.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'$' || u == u'-';
}

// Pieces of about 4096 characters, each cut where a cut may fall.
QList<QStringView> pieces(const QString &line)
{
    QList<QStringView> out;
    qsizetype from = 0;
    while (from < line.size()) {
        qsizetype to = qMin(from + 4096, line.size());
        // Moves the cut right until it no longer splits a word: one that falls between "docu" and
        // "ment" ends up behind "document". A piece is therefore 4096 characters or longer, except
        // perhaps the last.
        while (to < line.size() && isWordChar(line[to - 1]) && isWordChar(line[to]))
            ++to;
        // The pieces are views into line and copy nothing, so line must outlive the returned list.
        out << QStringView(line).mid(from, to - from);
        from = to;
    }
    return out;
}

void oneLine(const char *what, const Highlighter &h, const QString &line)
{
    // Speeds are given for the UTF-8 size, though the highlighter reads UTF-16; a letter such as ř
    // counts as two bytes here.
    const double mb = line.toUtf8().size() / 1e6;
    QList<StyleSpan> spans;
    // One span per character is reserved up front, and clear() keeps that room, so the timed runs
    // don't pay for a growing list.
    spans.reserve(line.size());
    const double withSpans = bestMs(25, [&] {
        spans.clear();
        h.highlight(line, 0, &spans);
    });
    const double statesOnly = bestMs(25, [&] { h.highlight(line, 0, nullptr); });
    const QList<QStringView> parts = pieces(line);
    const double inPieces = bestMs(25, [&] {
        spans.clear();
        // The state returned for one piece is the start of the next, so the pieces must be
        // coloured in order, beginning from 0 as the whole line does.
        HighlightState s = 0;
        for (QStringView piece : parts) {
            // Each piece gets a list of its own that is then appended, so this figure includes
            // those allocations and copies, unlike the whole-line one.
            QList<StyleSpan> pieceSpans;
            s = h.highlight(piece, s, &pieceSpans);
            spans += pieceSpans;
        }
    });
    // With room for the spans reserved, colouring allocates nothing.
    spans.clear();
    // The figure is the difference in bytes in use before and after one more whole-line pass. That
    // pass also leaves spans holding the whole line's spans, whose count is printed below.
    const size_t before = mallinfo2().uordblks;
    h.highlight(line, 0, &spans);
    const long long allocated = (long long)mallinfo2().uordblks - (long long)before;
    std::printf("%-7s %.1f MB (%lld chars), %lld spans, %lld bytes allocated while colouring:\n"
                "  with spans %7.1f ms = %6.0f MB/s\n"
                "  state only %7.1f ms = %6.0f MB/s\n"
                "  %lld pieces %7.1f ms = %6.0f MB/s\n",
                what, mb, qlonglong(line.size()), qlonglong(spans.size()), allocated, withSpans,
                mb / withSpans * 1e3, statesOnly, mb / statesOnly * 1e3, qlonglong(parts.size()),
                inPieces, mb / inPieces * 1e3);
}

} // namespace

int main(int argc, char *argv[])
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 7.0;
    // The size asked for is taken as characters, so the printed UTF-8 size comes out a little
    // higher for the page with its Czech letters.
    const qsizetype chars = qsizetype(megabytes * 1e6);
    oneLine("page", htmlHighlighter(), build(chars, pageChunk));
    oneLine("script", javaScriptHighlighter(), build(chars, scriptChunk));
    oneLine("sheet", cssHighlighter(), build(chars, styleChunk));

    // A page of a million lines, coloured from its first line to its last
    // with the state carried over each break.
    QList<QString> lines;
    lines.reserve(1000000);
    qsizetype bytes = 0;
    const QString page = build(200000, pageChunk);
    // Only an added line advances the loop. When the next line would pass the end of the page,
    // reading starts again at 0 and the same length is tried there.
    for (qsizetype from = 0; lines.size() < 1000000;) {
        qsizetype to = from + 40 + (lines.size() * 7) % 40;
        if (to > page.size()) {
            from = 0;
            continue;
        }
        lines << page.mid(from, to - from);
        // The added 1 stands for the line break, which the stored line doesn't hold.
        bytes += lines.last().toUtf8().size() + 1;
        from = to;
    }
    const Highlighter &h = htmlHighlighter();
    QList<StyleSpan> spans;
    const double ms = bestMs(3, [&] {
        HighlightState s = 0;
        for (const QString &line : lines) {
            // Clearing for each line keeps the room already gained, so the list stops growing once
            // it has met the line with the most spans.
            spans.clear();
            s = h.lineEnd(h.highlight(line, s, &spans));
        }
    });
    const double statesMs = bestMs(3, [&] {
        HighlightState s = 0;
        for (const QString &line : lines)
            s = h.lineEnd(h.highlight(line, s, nullptr));
    });
    std::printf("page of %lld lines, %.1f MB, line by line:\n"
                "  with spans %7.1f ms = %6.0f MB/s\n"
                "  state only %7.1f ms = %6.0f MB/s\n",
                qlonglong(lines.size()), bytes / 1e6, ms, bytes / 1e6 / ms * 1e3, statesMs,
                bytes / 1e6 / statesMs * 1e3);
    return 0;
}
