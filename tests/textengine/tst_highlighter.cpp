// Syntax colouring: each language's tokens and the borders between them,
// states carried over line breaks, lines cut into pieces colouring as the
// whole line, and input of any kind read to its end.
//
// A line's colouring is written as one letter a character:
//   .  normal      T  tag          A  attribute name   V  attribute value
//   C  comment     E  entity       D  doctype          K  keyword
//   S  string      N  number       $  variable         P  property
//   L  selector    X  PHP <? ?>    !  error

#include "textengine/highlighters.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtTest>

using namespace textengine;

namespace {

enum class Grammar { Html, Css, Js };

const Highlighter &highlighterOf(Grammar language)
{
    switch (language) {
    case Grammar::Css:
        return cssHighlighter();
    case Grammar::Js:
        return javaScriptHighlighter();
    // Html goes through the default case, so each value of the enum yields a highlighter and no
    // path ends without a return.
    default:
        return htmlHighlighter();
    }
}

QChar letter(TextStyle style)
{
    static const char letters[] = ".TAVCEDKSN$PLX!";
    // sizeof counts the closing zero byte, hence the minus one: 15 letters require Error to be 14.
    // The style's value is the index, so the letters must also stand in the order of TextStyle,
    // which this check does not cover.
    static_assert(sizeof(letters) - 1 == int(TextStyle::Error) + 1);
    return QLatin1Char(letters[int(style)]);
}

// Spans come in order, inside the text, none empty and none Normal.
bool wellFormed(const QList<StyleSpan> &spans, qsizetype length)
{
    // Where the previous span stopped. Spans may touch but not overlap: {0, 2} then {2, 1} passes,
    // {0, 2} then {1, 2} fails since 1 < 2.
    int end = 0;
    for (const StyleSpan &s : spans) {
        if (s.start < end || s.length <= 0 || s.start + s.length > length ||
            s.style == TextStyle::Normal)
            return false;
        end = s.start + s.length;
    }
    return true;
}

// Writes over the styled characters only, so letters must already be filled with dots. offset
// moves the spans of a piece to its place in the line. The index is not checked here, which is why
// callers run wellFormed first.
void paint(QString &letters, qsizetype offset, const QList<StyleSpan> &spans)
{
    for (const StyleSpan &s : spans)
        for (int k = 0; k < s.length; ++k)
            letters[offset + s.start + k] = letter(s.style);
}

// Colours lines from the start of a document, one letter string a line.
QStringList colour(const Highlighter &h, const QStringList &lines)
{
    QStringList out;
    HighlightState state = 0;
    for (const QString &line : lines) {
        QList<StyleSpan> spans;
        // This is the state after the line's last character. lineEnd then turns it into the state
        // the next line starts with, because a break changes things by itself: it ends a //
        // comment, for one.
        const HighlightState after = h.highlight(line, state, &spans);
        // Malformed spans come back as one message in place of the letters, so the comparison in
        // lines() fails and shows the line. Painting them could write outside the string.
        if (!wellFormed(spans, line.size()))
            return {QStringLiteral("spans out of order or outside the line: ") + line};
        QString letters(line.size(), u'.');
        paint(letters, 0, spans);
        out << letters;
        state = h.lineEnd(after);
    }
    return out;
}

// A piece may end anywhere but between two ASCII word characters (the
// widest reading of the rule: a letter beyond ASCII may stand at a cut).
bool isWordChar(QChar c)
{
    // The hyphen counts because marks such as -- and CSS names hold it, and $ because variables
    // start with it. The two characters may be of different kinds: no cut falls inside a1 or $x.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'$' || u == u'-';
}

// Fragments that open, close and half-open every construct of the three
// languages, to be strung together at random.
const QStringList &fragments()
{
    static const QStringList f = [] {
        // The split is at each space, so a tag with an attribute comes apart: <script type=module>
        // gives the two fragments <script and type=module>. The second list below keeps some
        // script tags whole.
        QStringList list =
            QString::fromUtf8(
                "< > </ <! <!-- --> -- - ! --!> <!DOCTYPE html> <? <?php ?> ? <script> </script> "
                "<script type=module> <style> </style> <textarea> </textarea> <title> </title> "
                "<a href=\" <p class= \" ' ` = &amp; & # &#x41; &# ; style=\" onclick=' type= "
                "{ } ( ) [ ] / * /* */ // \\ ${ $x $ <<<EOT <<<'N' EOT EOT; #[ -> :: 1 1.5 0x1F "
                "1e + 5 . % px url( @media @font-face !important #fff :hover é ž 😀 word if "
                "return function this color : , <b> x 0 _ echo script style php")
                .split(u' ');
        // And those with spaces or breaks in them.
        for (const char *s :
             {" ", "  ", "\t", "\r", "\u00a0", "\nEOT;", "<?= ", "<?xml ", "</script ",
              "<script type=\"text/template\">", "<script type='x-shader'>"})
            list << QString::fromUtf8(s);
        return list;
    }();
    return f;
}

QString randomLine(QRandomGenerator &rng)
{
    const QStringList &f = fragments();
    QString line;
    // Gives 0 to 39 fragments, so a line may be empty. One fragment starts with a line break, so
    // that character can also turn up inside a line.
    const int n = rng.bounded(40);
    for (int i = 0; i < n; ++i)
        line += f[rng.bounded(int(f.size()))];
    return line;
}

} // namespace

// Lets QTest keep a Grammar in a column of the data table and QFETCH read it back. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Grammar)

class TestHighlighter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void piecesColourAsTheWholeLine();
    void garbageIsReadToTheEnd();
    void fileNames_data();
    void fileNames();
};

void TestHighlighter::lines_data()
{
    QTest::addColumn<Grammar>("language");
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QStringList>("expected");
    const Grammar html = Grammar::Html, css = Grammar::Css, js = Grammar::Js;
    // Values go in the order the columns were added above. Each expected string must be as long as
    // its line of text, because colour() gives one letter for each character.
    auto row = [](const char *name, Grammar language, const QStringList &text,
                  const QStringList &expected) {
        QTest::newRow(name) << language << text << expected;
    };

    // HTML
    row("doctype", html, {R"(<!DOCTYPE html>)"}, //
        {R"(TCDDDDDDDDDDDDD)"});
    row("attributes quoted both ways, bare and empty", html,
        {R"(<a href="x" title='y' id=z hidden>)"}, //
        {R"(TT.AAAA.VVV.AAAAA.VVV.AA.V.AAAAAAT)"});
    row("end tag and self-closing tag", html, {R"(<p>Hi<br/></p>)"}, //
        {R"(TTT..TTTTTTTTT)"});
    row("entities", html, {R"(a &amp; b &#169; &#x1F600; AT&T)"}, //
        {R"(..EEEEE...EEEEEE.EEEEEEEEE...EE)"});
    row("entity in an attribute value", html, {R"(<a href="?a=1&amp;b=2">)"}, //
        {R"(TT.AAAA.VVVVVEEEEEVVVVT)"});
    row("comment", html, {R"(<!-- a -- b -->c)"}, //
        {R"(TCCCCCCCCCCCCCC.)"});
    row("comment ends at its first -->", html, {R"(<!-- x --> y -->)"}, //
        {R"(TCCCCCCCCC......)"});
    row("empty comment <!-->", html, {R"(<!-->x)"}, //
        {R"(TCCCC.)"});
    row("comment ended by --!>", html, {R"(<!-- x --!>y)"}, //
        {R"(TCCCCCCCCCC.)"});
    // Within a line the state has to remember the --, as > may open the next piece, while lineEnd
    // has to forget it: the > on the second line is still C and the comment runs to the later -->.
    row("comment over lines; a break parts -- from >", html, {R"(<!-- a --)", R"(> b -->c)"}, //
        {R"(TCCCCCCCC)", R"(CCCCCCC.)"});
    row("bogus comment", html, {R"(<!x>y</ z>w)"}, //
        {R"(TCCC.TTCCC.)"});
    // The < is T although no tag opens. A piece may end right after it, so its colour cannot
    // depend on the character that follows.
    row("lone < in text", html, {R"(a <3 b)"}, //
        {R"(..T...)"});
    row("< and a quote inside a tag", html, {R"(<a <b c"d=e>)"}, //
        {R"(TT.TA.A!A.VT)"});
    row("bad characters in a bare value, empty end tag", html, {R"(<a b=c"d></>)"}, //
        {R"(TT.A.V!VTTT!)"});
    row("tag over lines", html, {R"(<img)", R"(  src="a.png")", R"(  alt=x>t)"}, //
        {R"(TTTT)", R"(..AAA.VVVVVVV)", R"(..AAA.VT.)"});
    row("quote never closed runs on to the next quote", html, {R"(<a title="x)", R"(y">z)"}, //
        {R"(TT.AAAAA.VV)", R"(VVT.)"});
    // No tag opens inside, so <b> gives T for its < and dots for b>, but entities are still read:
    // &lt; is EEEE.
    row("textarea holds text", html, {R"(<textarea><b>&lt;</textarea>)"}, //
        {R"(TTTTTTTTTTT..EEEETTTTTTTTTTT)"});

    // Script and style inside a page
    row("script", html, {R"(<script>if (a < b) x = "s";</script>)"}, //
        {R"(TTTTTTTTKK.............SSS.TTTTTTTTT)"});
    // SSS covers the quote and the </ after it, and T starts at the name: until script has been
    // read, </ could be part of the string. The quote after the end tag is then plain page text.
    row("</script> inside a JavaScript string ends the script", html,
        {R"(<script>s = "</script>"; t)"}, //
        {R"(TTTTTTTT....SSSTTTTTTT....)"});
    row("</script> inside a JavaScript comment ends the script", html,
        {R"(<script>// </script>x)"}, //
        {R"(TTTTTTTTCCCCCTTTTTTT.)"});
    row("</scripts> does not end the script", html, {R"(<script>s = '</scripts>'; if)"}, //
        {R"(TTTTTTTT....SSSSSSSSSSSS..KK)"});
    row("script over lines", html,
        {R"(<script>)", R"(/* a)", R"(b */ var x;)", R"(</script>)", R"(<p>)"}, //
        {R"(TTTTTTTT)", R"(CCCC)", R"(CCCC.KKK...)", R"(TTTTTTTTT)", R"(TTT)"});
    // After the operand x the < is plain, as a less-than would be, and T starts at the slash.
    // Where the < follows a semicolon, as in the first script row, it is T.
    row("module script is JavaScript", html, {R"(<script type=module>import x</script>)"}, //
        {R"(TTTTTTT.AAAA.VVVVVVTKKKKKK...TTTTTTTT)"});
    row("JSON script is coloured as JavaScript", html,
        {R"(<script type="application/ld+json">{"a": 1}</script>)"}, //
        {R"(TTTTTTT.AAAA.VVVVVVVVVVVVVVVVVVVVVT.SSS..N.TTTTTTTTT)"});
    row("template script holds markup", html,
        {R"(<script type="text/template"><b>if</b></script>)"}, //
        {R"(TTTTTTT.AAAA.VVVVVVVVVVVVVVVTTTT..TTTTTTTTTTTTT)"});
    row("script of another language stays plain", html,
        {R"(<script type="x-shader/x-vertex">if (x) "s"</script>)"}, //
        {R"(TTTTTTT.AAAA.VVVVVVVVVVVVVVVVVVVT..........TTTTTTTTT)"});
    row("style element", html, {R"(<style>a { color: red }</style>)"}, //
        {R"(TTTTTTTL...PPPPP.......TTTTTTTT)"});
    row("</style> inside a CSS string ends the sheet", html,
        {R"(<style>a { content: "</style>" })"}, //
        {R"(TTTTTTTL...PPPPPPP..SSSTTTTTT...)"});
    // The quotes are V and the text between them is read as declarations from its first character:
    // color is P, not the L that a style sheet gives a leading name.
    row("CSS in a style attribute", html, {R"(<p style="color: red; width: 5px">)"}, //
        {R"(TT.AAAAA.VPPPPP.......PPPPP..NNNVT)"});
    row("JavaScript in an event attribute", html, {R"~(<a onclick="return f('x')">)~"}, //
        {R"(TT.AAAAAAA.VKKKKKK...SSS.VT)"});

    // PHP
    row("PHP block", html, {R"(<?php echo $a; ?>b)"}, //
        {R"(TXXXX.KKKK.$$..XX.)"});
    row("keywords in any case", html, {R"(<?PHP ECHO $X; ?>)"}, //
        {R"(TXXXX.KKKK.$$..XX)"});
    // The < takes the colour of what surrounds it, V here, S in a JavaScript string and C in an
    // HTML comment below; X starts at the ?. After ?> the surrounding state returns, so z and the
    // closing quote are V again.
    row("PHP inside an attribute value", html, {R"(<a href="x<?= $y ?>z" b>)"}, //
        {R"(TT.AAAA.VVVXX.$$.XXVV.AT)"});
    row("PHP as a bare attribute value", html, {R"(<a href=<?= $u ?>>x)"}, //
        {R"(TT.AAAA.VXX.$$.XXT.)"});
    row("PHP inside a JavaScript string", html,
        {R"(<script>s = "a<?php echo 1 ?>b"; if</script>)"}, //
        {R"(TTTTTTTT....SSSXXXX.KKKK.N.XXSS..KKTTTTTTTTT)"});
    row("PHP inside a CSS value", html, {R"(<style>a { color: <?= $c ?>; b: 1 }</style>)"}, //
        {R"(TTTTTTTL...PPPPP..TXX.$$.XX..P..N..TTTTTTTT)"});
    row("PHP inside an HTML comment", html, {R"(<!-- <?= $a ?> --> x)"}, //
        {R"(TCCCCCXX.$$.XXCCCC..)"});
    row("?> ends PHP inside a line comment", html, {R"(<?php // c ?> <b>)"}, //
        {R"(TXXXX.CCCCCCX.TTT)"});
    row("?> inside a string or block comment does not end PHP", html,
        {R"(<?php $s = "?>"; /* ?> */ ?>x)"}, //
        {R"(TXXXX.$$...SSSS..CCCCCCCC.XX.)"});
    row("PHP block over lines inside a tag", html, {R"(<a <?php)", R"(echo 1;)", R"(?> href=x>)"},
        {R"(TT.TXXXX)", R"(KKKK.N.)", R"(XX.AAAA.VT)"});
    // EOT at the end of the second line is S: the closing mark counts only as the first word of
    // its line, with blanks allowed before it. Those blanks are plain, and $b inside the text is
    // still coloured as a variable.
    row("heredoc", html, {R"(<?php $s = <<<EOT)", R"(a $b EOT)", R"(  EOT;)", R"(?>x)"}, //
        {R"(TXXXX.$$......KKK)", R"(SS$$SSSS)", R"(..KKK.)", R"(XX.)"});
    row("nowdoc", html, {R"(<?php $s = <<<'EOT')", R"( $b)", R"(EOT; ?>)"}, //
        {R"(TXXXX.$$......KKKKK)", R"(.SS)", R"(KKK..XX)"});
    row("member names are not keywords", html, {R"(<?php $o->class; A::new; new A; ?>)"}, //
        {R"(TXXXX.$$.................KKK....XX)"});
    row("XML declaration is not PHP", html, {R"(<?xml version="1.0"?><a>)"}, //
        {R"(TXDDDDDDDDDDDDDDDDDDDTTT)"});

    // CSS
    row("selectors, properties and values", css,
        {R"(a.b #c:hover > d[e="f"] { color: #fff; margin: 0 -1.5em; })"}, //
        {R"(LLL.LLLLLLLL...LLLLSSSL...PPPPP..NNNN..PPPPPP..N.NNNNNN...)"});
    row("at-rule with a block of rules", css,
        {R"(@media screen and (max-width: 600px) {)", R"(  .a { b: 10% })", R"(})"}, //
        {R"(KKKKKK........KKK.............NNNNN...)", R"(..LL...P..NNN..)", R"(.)"});
    row("at-rule with a block of declarations", css, {R"(@font-face { src: url("a.woff") })"}, //
        {R"(KKKKKKKKKK...PPP......SSSSSSSS...)"});
    row("url, !important and custom properties", css,
        {R"(:root { --gap: 4px; } a { b: url(x.png) var(--gap) !important })"}, //
        {R"(LLLLL...$$$$$..NNN....L...P......SSSSS......$$$$$..KKKKKKKKKK..)"});
    row("nested rule", css, {R"(a { &:hover { color: red } })"}, //
        {R"(L...LLLLLLL...PPPPP.........)"});
    row("string with an escaped quote, and a comment", css,
        {R"(a::after { content: "x\"y" /* c */ })"}, //
        {R"(LLLLLLLL...PPPPPPP..SSSSSS..CCCCCC..)"});
    // Only the string ends with the line. The value of content goes on, so color on the next line
    // is plain and not P.
    row("string never closed ends with its line", css, {R"(a { content: "x)", R"(  color: red })"},
        {R"(L...PPPPPPP..SS)", R"(..............)"});
    row("comment over lines", css, {R"(/* a)", R"(b */ p { })"}, //
        {R"(CCCC)", R"(CCCC.L....)"});
    row("stray closing brace", css, {R"(} a {})"}, //
        {R"(!.L...)"});
    row("deeply nested blocks", css, {QString(20, u'{'), R"(b: 1px)"}, //
        {QString(20, u'.'), R"(P..NNN)"});

    // JavaScript
    row("keywords and numbers", js, {R"(let n = 0x1F + 1.5e+3 + 10n + .5;)"}, //
        {R"(KKK.....NNNN...NNNNNN...NNN....N.)"});
    row("regular expression where an operand stands", js, {R"(x = /a[/]b/g; y)"}, //
        {R"(....SSSSSSSS...)"});
    row("comments after a comma and first on a line", js,
        {R"(f(/a/g, 1, // c)", R"(x = a)", R"(  // d)"}, //
        {R"(..SSSS..N..CCCC)", R"(.....)", R"(..CCCC)"});
    row("division after an operand", js, {R"(a = b / c / (d) / 2;)"}, //
        {R"(..................N.)"});
    row("line and block comments", js, {R"(x; // c)", R"(/* a)", R"(b */ if)"}, //
        {R"(...CCCC)", R"(CCCC)", R"(CCCC.KK)"});
    // The $ is S and the { plain, because a $ may also be ordinary text of the template. Each
    // closing brace returns to the template its substitution stands in, so e after the last one is
    // S again.
    row("template with nested substitutions", js, {R"(`a ${ b + `c ${d}` } e` + if)"}, //
        {R"(SSSS......SSSS...S..SSS...KK)"});
    row("template over lines", js, {R"(x = `a)", R"(b ${c} ` + 1)"}, //
        {R"(....SS)", R"(SSS...SS...N)"});
    // Three substitutions can be open at once. The fourth ${ is SS, mere template text, so the
    // next backtick closes the fourth template, x is code, and the backtick after x opens another
    // that holds one } and closes. The remaining three } pair up again, so the line ends in plain
    // code and if is KK.
    row("templates nested past the limit", js, {R"(`${`${`${`${`x`}`}`}`}`)", R"(if)"}, //
        {R"(SS.SS.SS.SSSS.SSS.S.S.S)", R"(KK)"});
    row("property names are not keywords", js, {R"(a.default = this.new;)"}, //
        {R"(............KKKK.....)"});
    row("string never closed ends with its line", js, {R"(s = "abc)", R"(if (x))"}, //
        {R"(....SSSS)", R"(KK....)"});
    row("string continued over a break", js, {R"(s = "a\)", R"(b"; if)"}, //
        {R"(....SSS)", R"(SS..KK)"});
    row("JSON", js, {R"({"a": [1, true, null]})"}, //
        {R"(.SSS...N..KKKK..KKKK..)"});
}

void TestHighlighter::lines()
{
    QFETCH(Grammar, language);
    QFETCH(QStringList, text);
    QFETCH(QStringList, expected);
    const QStringList got = colour(highlighterOf(language), text);
    if (got != expected) {
        // value(i) gives an empty string where got is shorter than text, as when colour() returned
        // its single message.
        for (qsizetype i = 0; i < text.size(); ++i)
            qWarning("%s\n%s got\n%s expected", qPrintable(text[i]), qPrintable(got.value(i)),
                     qPrintable(expected.value(i)));
    }
    QCOMPARE(got, expected);
}

// Random documents from a fixed seed, each line also cut into random pieces
// where a cut may fall: the pieces give the whole line's colours and state,
// and colouring without spans gives the same state.
void TestHighlighter::piecesColourAsTheWholeLine()
{
    QRandomGenerator rng(20240611);
    for (Grammar language : {Grammar::Html, Grammar::Css, Grammar::Js}) {
        const Highlighter &h = highlighterOf(language);
        for (int doc = 0; doc < 300; ++doc) {
            HighlightState state = 0;
            for (int n = 0; n < 12; ++n) {
                const QString line = randomLine(rng);
                QList<StyleSpan> spans;
                const HighlightState whole = h.highlight(line, state, &spans);
                QVERIFY(wellFormed(spans, line.size()));
                QString expected(line.size(), u'.');
                paint(expected, 0, spans);
                QCOMPARE(h.highlight(line, state, nullptr), whole);

                for (int cutting = 0; cutting < 4; ++cutting) {
                    QString got(line.size(), u'.');
                    HighlightState s = state;
                    qsizetype from = 0;
                    // An empty line is not cut at all, so s stays state, and the comparison below
                    // asks that highlight return its state unchanged for empty text.
                    while (from < line.size()) {
                        // A piece starts out 1 to 8 characters long and grows until its end no
                        // longer parts two word characters. In "return x" a first end of 3 grows
                        // to 6, where the n meets a blank. The end may pass the line's, so the
                        // loop tests it before reading and qMin brings it back.
                        qsizetype to = from + 1 + rng.bounded(8);
                        while (to < line.size() && isWordChar(line[to - 1]) && isWordChar(line[to]))
                            ++to;
                        to = qMin(to, line.size());
                        QList<StyleSpan> pieceSpans;
                        const QStringView piece = QStringView(line).mid(from, to - from);
                        // The state goes from piece to piece as it is. lineEnd is called once,
                        // after the whole line, since a cut is not a line break.
                        s = h.highlight(piece, s, &pieceSpans);
                        QVERIFY(wellFormed(pieceSpans, piece.size()));
                        paint(got, from, pieceSpans);
                        from = to;
                    }
                    if (got != expected || s != whole)
                        qWarning("%s\n%s in pieces\n%s whole", qPrintable(line), qPrintable(got),
                                 qPrintable(expected));
                    QCOMPARE(got, expected);
                    QCOMPARE(s, whole);
                }
                state = h.lineEnd(whole);
            }
        }
    }
}

// Random characters, lines short and very long, from states the colouring
// reached and from arbitrary ones: every line is read to its end.
void TestHighlighter::garbageIsReadToTheEnd()
{
    QRandomGenerator rng(7);
    const QString punctuation =
        QStringLiteral("<>/!?-=\"'`&#;{}()[]*\\$@:.,%+ \t\nabcdefphpscript");
    // Read after each line, so it covers the sum of all 1200 lines in the three languages, the
    // very long ones included.
    const QDeadlineTimer deadline(60000);
    for (Grammar language : {Grammar::Html, Grammar::Css, Grammar::Js}) {
        const Highlighter &h = highlighterOf(language);
        HighlightState state = 0;
        for (int n = 0; n < 400; ++n) {
            const qsizetype length = n % 100 == 0 ? 100000 : rng.bounded(300);
            QString line(length, Qt::Uninitialized);
            for (QChar &c : line)
                c = rng.bounded(4) ? punctuation[rng.bounded(int(punctuation.size()))]
                                   : QChar(char16_t(rng.bounded(0x10000)));
            // Every seventh line, the first included, starts from 64 random bits, so highlight
            // must cope with states it did not produce itself.
            if (n % 7 == 0)
                state = rng.generate64();
            QList<StyleSpan> spans;
            state = h.lineEnd(h.highlight(line, state, &spans));
            QVERIFY(wellFormed(spans, line.size()));
            QVERIFY2(!deadline.hasExpired(), "colouring random input takes far too long");
        }
    }
}

void TestHighlighter::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    // An empty language stands for a null pointer, no highlighter. A document without a name
    // counts as HTML, while a name with an unknown or missing extension gets none.
    QTest::newRow("never saved") << ""
                                 << "html";
    QTest::newRow("html") << "/home/a/index.html"
                          << "html";
    QTest::newRow("upper case") << "INDEX.HTM"
                                << "html";
    QTest::newRow("php") << "page.php"
                         << "html";
    QTest::newRow("phtml") << "view.phtml"
                           << "html";
    QTest::newRow("xhtml") << "a.xhtml"
                           << "html";
    QTest::newRow("template") << "/sablony/Stránka HTML5.sbl"
                              << "html";
    QTest::newRow("css") << "styl.css"
                         << "css";
    QTest::newRow("js") << "app.js"
                        << "js";
    QTest::newRow("module") << "app.mjs"
                            << "js";
    QTest::newRow("json") << "data.json"
                          << "js";
    QTest::newRow("text") << "readme.txt"
                          << "";
    QTest::newRow("unknown") << "photo.jpeg"
                             << "";
    QTest::newRow("no extension") << "Makefile"
                                  << "";
    QTest::newRow("dot in a folder only") << "/home/a.html/notes"
                                          << "";
    QTest::newRow("hidden file") << ".htaccess"
                                 << "";
}

void TestHighlighter::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    const Highlighter *h = highlighterForFileName(name);
    // Addresses are compared, so each accessor must return the same object on every call, and
    // highlighterForFileName a pointer to that object.
    const Highlighter *expected = language == u"html"  ? &htmlHighlighter()
                                  : language == u"css" ? &cssHighlighter()
                                  : language == u"js"  ? &javaScriptHighlighter()
                                                       : nullptr;
    QCOMPARE(h, expected);
}

QTEST_APPLESS_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
