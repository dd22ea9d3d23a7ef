// Which lines start a range that can fold and where it ends, in each
// language the editor colours and in markup as people really write it; and
// the folded lines' bookkeeping: which lines are hidden, where the lines
// shown stand, and how edits move or undo folds.

#include "textengine/foldedlines.h"
#include "textengine/foldranges.h"
#include "textengine/highlighters.h"
#include "textengine/linestates.h"
#include "textengine/textdocument.h"

#include <QTest>

using textengine::FoldedLines;
using textengine::FoldRanges;
using textengine::LineRange;
using textengine::LineStates;
using textengine::TextChange;
using textengine::TextDocument;

namespace {

// Every range found, as "first-last" from line 0 on, with spaces between.
QString rangesOf(const QString &fileName, const QString &text)
{
    // The document is declared first so that it outlives the states and ranges, which hold its
    // address.
    TextDocument document;
    document.setText(text);
    LineStates states(&document);
    const textengine::Highlighter *h = textengine::highlighterForFileName(fileName);
    // The same highlighter goes to the states and to the ranges, and the ranges read each line's
    // state through the callback. The callback captures the states by reference, so both must stay
    // in one scope.
    states.setHighlighter(h);
    FoldRanges ranges(&document);
    ranges.setLanguage(h, [&](qsizetype line) { return states.stateAt(line); });
    QStringList found;
    // Asks every line in turn, so ranges come out ordered by first line, outer before inner. Lines
    // that start nothing are skipped, which makes an empty result mean that nothing can fold. A
    // text ending in a break has one more, empty line, and it is asked too.
    for (qsizetype line = 0; line < document.lineCount(); ++line)
        if (const LineRange r = ranges.rangeAt(line); r.isValid())
            found << QStringLiteral("%1-%2").arg(r.first).arg(r.last);
    return found.join(u' ');
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with its `_data` twin by name, so the
// two must be renamed together. The tests down to endTagAcrossReads work on ranges found in a
// document; those after it work on FoldedLines alone, with line numbers given by hand.
class TestFoldRanges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ranges_data();
    void ranges();
    void rangeAroundALine();
    void keptRangesAfterAnEdit();
    void farEndNotLookedFor();
    void endTagAcrossReads();
    void shownLines();
    void foldTakesInTheFoldsInside();
    void editsMoveOrUnfold_data();
    void editsMoveOrUnfold();
};

void TestFoldRanges::ranges_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only the list spans lines: each item closes on the line it opens on and gives no range of
    // its own.
    QTest::newRow("element over lines") << "a.html"
                                        << "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"
                                        << "0-3";
    QTest::newRow("nested elements") << "a.html"
                                     << "<div>\n <p>\n  x\n </p>\n</div>\n"
                                     << "0-4 1-3";
    // A range hides the lines strictly between its first and last. The div covers 0-1, which
    // leaves none to hide, so it is not offered.
    QTest::newRow("two lines hide nothing") << "a.html"
                                            << "<div>\n</div>\n<p>\n"
                                            << "";
    QTest::newRow("closed on its own line") << "a.html"
                                            << "<b>x</b><div class=\"a\">\ny\nz\n</div>\n"
                                            << "0-3";
    QTest::newRow("attributes over lines") << "a.html"
                                           << "<div\n class=\"a\">\nx\n</div>\n"
                                           << "0-3";
    QTest::newRow("unclosed element") << "a.html"
                                      << "<div>\n<p>a\n<p>b\n\n"
                                      << "";
    QTest::newRow("unclosed inside closed") << "a.html"
                                            << "<section>\n<p>a\n<p>b\n</section>\n"
                                            << "0-3";
    QTest::newRow("items left open end with their list") << "a.html"
                                                         << "<ul>\n<li>a\n</ul>\nx\n</li>\n"
                                                         << "0-2";
    QTest::newRow("end tag closes what is open inside")
        << "a.html"
        << "<div>\n<span>a\n<b>b\n</div>\nx\n</span>\n"
        << "0-3";
    QTest::newRow("void elements") << "a.html"
                                   << "<br>\n<img src=x>\n<hr>\n<br/>\n"
                                   << "";
    QTest::newRow("self-closed") << "a.html"
                                 << "<div/>\nx\ny\n</div>\n"
                                 << "";
    // Tag names match whatever their case, as HTML has it.
    QTest::newRow("end tag case") << "a.html"
                                  << "<DIV>\nx\ny\n</div>\n"
                                  << "0-3";
    QTest::newRow("tag in text is no tag") << "a.html"
                                           << "a < b\nx\ny\n</b>\n"
                                           << "";
    QTest::newRow("tag in an attribute value") << "a.html"
                                               << "<a title=\"<div>\">\nx\ny\n</div>\n"
                                               << "";
    QTest::newRow("html comment") << "a.html"
                                  << "<!-- a\nb\nc -->\n<p>\n"
                                  << "0-2";
    QTest::newRow("one-line comments") << "a.html"
                                       << "<!-- a -->\n<!-- b -->\nx\n"
                                       << "";
    // The whole comment folds, but the div within it, which would be 1-3, is not seen as a tag.
    QTest::newRow("tags inside a comment") << "a.html"
                                           << "<!--\n<div>\nx\n</div>\n-->\n"
                                           << "0-4";
    // Inside the script the braces count, each nested block adding its own range: the function 1-5
    // and the condition 2-4.
    QTest::newRow("script element and its blocks")
        << "a.html"
        << "<script>\nfunction f() {\n  if (a) {\n    b();\n  }\n}\n</script>\n"
        << "0-6 1-5 2-4";
    QTest::newRow("script with a tag in a string")
        << "a.html"
        << "<script>\nvar s = \"<div>\";\nx();\n</script>\n<p>\n"
        << "0-3";
    QTest::newRow("style element and rules") << "a.html"
                                             << "<style>\nbody {\n  color: red;\n}\n</style>\n"
                                             << "0-4 1-3";
    QTest::newRow("brace in page text") << "a.html"
                                        << "<p>{\nx\ny\n}</p>\n"
                                        << "0-3";
    QTest::newRow("php block") << "a.php"
                               << "<?php\nif ($a) {\n  echo 1;\n}\n?>\n"
                               << "1-3";
    // The two braces stand in separate PHP blocks, so matching them has to carry on over the HTML
    // between.
    QTest::newRow("php braces around html")
        << "a.php"
        << "<?php if ($a) { ?>\n<b>x</b>\n<i>y</i>\n<?php } ?>\n"
        << "0-3";
    QTest::newRow("php string brace") << "a.php"
                                      << "<?php\n$s = '{';\nx();\ny();\n?>\n"
                                      << "";
    QTest::newRow("css rules")
        << "a.css"
        << "a {\n  color: red;\n}\n@media print {\n  b {\n    x: y;\n  }\n}\n"
        << "0-2 3-7 4-6";
    QTest::newRow("css comment") << "a.css"
                                 << "/* a\n b\n*/\np { }\n"
                                 << "0-2";
    QTest::newRow("css brace in a string") << "a.css"
                                           << "a { content: \"}\";\n  x: y;\n}\n"
                                           << "0-2";
    QTest::newRow("javascript") << "a.js"
                                << "var o = {\n  a: 1,\n  b: '}',\n};\n// {\nx\ny\n"
                                << "0-3";
    QTest::newRow("javascript block comment") << "a.js"
                                              << "/**\n * doc\n */\nf();\n"
                                              << "0-2";
    QTest::newRow("first of two openers that spans") << "a.js"
                                                     << "if (a) { b(); } else {\n  c();\n}\n"
                                                     << "0-2";
    QTest::newRow("close then open") << "a.js"
                                     << "if (a) {\n  b();\n} else {\n  c();\n}\n"
                                     << "0-2 2-4";
    QTest::newRow("unclosed brace") << "a.js"
                                    << "function f() {\n  a();\n  b();\n"
                                    << "";
    // The same braces and tags that fold elsewhere give nothing under a plain text name.
    QTest::newRow("plain text") << "a.txt"
                                << "{\n<div>\nx\n</div>\n}\n"
                                << "";
    QTest::newRow("CR LF breaks") << "a.html"
                                  << "<ul>\r\n<li>a\r\n</ul>\r\n"
                                  << "0-2";
}

void TestFoldRanges::ranges()
{
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(rangesOf(fileName, text), expected);
}

void TestFoldRanges::rangeAroundALine()
{
    TextDocument document;
    document.setText(QStringLiteral("<div>\n<p>\nx\n</p>\ny\n</div>\n"));
    LineStates states(&document);
    states.setHighlighter(&textengine::htmlHighlighter());
    FoldRanges ranges(&document);
    ranges.setLanguage(&textengine::htmlHighlighter(),
                       [&](qsizetype line) { return states.stateAt(line); });
    QCOMPARE(ranges.rangeAround(2), (LineRange{1, 3}));
    QCOMPARE(ranges.rangeAround(4), (LineRange{0, 5}));
    QCOMPARE(ranges.rangeAround(1), (LineRange{1, 3}));
    // The last line of a range is not inside it.
    QCOMPARE(ranges.rangeAround(3), (LineRange{0, 5}));
    QVERIFY(!ranges.rangeAround(6).isValid());
}

void TestFoldRanges::keptRangesAfterAnEdit()
{
    // Ranges are kept where an edit cannot change them and found again
    // elsewhere: a closing tag typed away ends the range it closed.
    TextDocument document;
    document.setText(QStringLiteral("<ul>\n<li>\n</li>\n</ul>\n<div>\nx\ny\n</div>\n"));
    LineStates states(&document);
    states.setHighlighter(&textengine::htmlHighlighter());
    FoldRanges ranges(&document);
    ranges.setLanguage(&textengine::htmlHighlighter(),
                       [&](qsizetype line) { return states.stateAt(line); });
    // Passes one edit on to both trackers as the document reports it. The connection serves a
    // single change; without that, a second edit would be reported twice and kept ranges would
    // move twice.
    const auto edit = [&](qsizetype offset, qsizetype length, const QString &text) {
        QObject::connect(
            &document, &TextDocument::changed, &document,
            [&](const TextChange &change) {
                // The states go first because the ranges read line states through the callback and
                // must not meet those from before the edit.
                states.documentChanged(change);
                ranges.documentChanged(change);
            },
            Qt::SingleShotConnection);
        document.replace(offset, length, text);
    };
    QCOMPARE(ranges.rangeAt(0), (LineRange{0, 3}));
    QCOMPARE(ranges.rangeAt(4), (LineRange{4, 7}));
    const qsizetype endDiv = document.lineStart(7);
    edit(endDiv, 6, QStringLiteral("</dvi>"));
    QCOMPARE(ranges.rangeAt(0), (LineRange{0, 3}));
    QVERIFY(!ranges.rangeAt(4).isValid());
    // A line added above moves what was found below with its lines.
    edit(0, 0, QStringLiteral("<p>x</p>\n"));
    QCOMPARE(ranges.rangeAt(1), (LineRange{1, 4}));
    QVERIFY(!ranges.rangeAt(5).isValid());
    QCOMPARE(ranges.rangeAt(0), LineRange{});
    // An edit inside a range found above finds it again.
    edit(document.lineStart(4), 5, QString());
    QVERIFY(!ranges.rangeAt(1).isValid());
}

void TestFoldRanges::farEndNotLookedFor()
{
    // An end beyond the reach is not looked for: a range that far is not
    // offered, however long the document.
    QString text = QStringLiteral("<div>\n");
    // Each filler line is 100 characters with its break. The loop therefore stops between 1000 and
    // 1099 characters past the reach, and the end tag starts there.
    const QString filler = QString(99, u'x') + u'\n';
    while (text.size() < FoldRanges::reach + 1000)
        text += filler;
    text += QStringLiteral("</div>\n");
    QCOMPARE(rangesOf(QStringLiteral("a.html"), text), QString());
    const QString near = QStringLiteral("<div>\n") + filler.repeated(100) + u"</div>\n";
    QCOMPARE(rangesOf(QStringLiteral("a.html"), near), QStringLiteral("0-101"));
}

void TestFoldRanges::endTagAcrossReads()
{
    // The end tag is read in pieces that start small: one cut anywhere by a
    // piece's end is found all the same.
    for (int n = 980; n < 1030; ++n) {
        const QString text =
            QStringLiteral("<div>\n") + QString(n, u'x') + QStringLiteral("\n\n</div>\n");
        QCOMPARE(rangesOf(QStringLiteral("a.html"), text), QStringLiteral("0-3"));
    }
    // Here other tags stand before the end, which starts at n + 20, so 3040 to 3119. A cut through
    // the void element or the paragraph must not leave either counted as open, or the div's end
    // would be missed.
    for (int n = 3020; n < 3100; ++n) {
        const QString text = QStringLiteral("<div>\n") + QString(n, u'x') +
                             QStringLiteral("<br>\n<p>a</p>\n</div>\n");
        QCOMPARE(rangesOf(QStringLiteral("a.html"), text), QStringLiteral("0-3"));
    }
}

void TestFoldRanges::shownLines()
{
    FoldedLines folded;
    folded.fold({2, 5});  // hides 3, 4
    folded.fold({8, 12}); // hides 9..11
    QVERIFY(!folded.isHidden(2));
    QVERIFY(folded.isHidden(3));
    QVERIFY(folded.isHidden(4));
    QVERIFY(!folded.isHidden(5));
    QVERIFY(folded.isHidden(11));
    QCOMPARE(folded.lineBelow(2), 5);
    QCOMPARE(folded.lineBelow(5), 6);
    QCOMPARE(folded.lineAbove(5), 2);
    QCOMPARE(folded.lineAbove(12), 8);
    // Two lines hidden by the first fold and three by the second leave 15 of 20.
    QCOMPARE(folded.shownCount(20), 15);
    // Every line shown maps to its index and back.
    QList<qsizetype> shown;
    for (qsizetype line = 0; line < 20; line = folded.lineBelow(line))
        shown << line;
    QCOMPARE(shown.size(), 15);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QCOMPARE(folded.shownIndex(shown[i]), i);
        QCOMPARE(folded.lineAtShownIndex(i, 20), shown[i]);
    }
    QCOMPARE(folded.shownIndex(10), folded.shownIndex(8));
    // An index past the end gives the last line.
    QCOMPARE(folded.lineAtShownIndex(99, 20), 19);
    QVERIFY(folded.unfold(2));
    QVERIFY(!folded.unfold(3));
    QCOMPARE(folded.shownCount(20), 17);
}

void TestFoldRanges::foldTakesInTheFoldsInside()
{
    FoldedLines folded;
    folded.fold({3, 5});
    folded.fold({7, 9});
    folded.fold({2, 8}); // takes in 3-5; 7-9 reaches past it and is taken too
    QCOMPARE(folded.folds().size(), size_t(1));
    QCOMPARE(folded.folds().front(), (LineRange{2, 8}));
    // A range starting in a hidden line is out of sight and not folded.
    folded.fold({4, 6});
    QCOMPARE(folded.folds().size(), size_t(1));
    folded.fold({1, 2});
    QCOMPARE(folded.folds().size(), size_t(1));
}

void TestFoldRanges::editsMoveOrUnfold_data()
{
    // A fold over lines 4..8; each row an edit and the folds after it.
    QTest::addColumn<qsizetype>("firstLine");
    QTest::addColumn<qsizetype>("removedBreaks");
    QTest::addColumn<qsizetype>("insertedBreaks");
    QTest::addColumn<bool>("atLineStart");
    QTest::addColumn<QString>("expected");
    QTest::newRow("above, a line more")
        << qsizetype(1) << qsizetype(0) << qsizetype(1) << false << "5-9";
    QTest::newRow("above, two lines joined")
        << qsizetype(1) << qsizetype(2) << qsizetype(0) << false << "2-6";
    QTest::newRow("joined into its first line")
        << qsizetype(3) << qsizetype(1) << qsizetype(0) << false << "";
    QTest::newRow("within its first line")
        << qsizetype(4) << qsizetype(0) << qsizetype(0) << false << "4-8";
    // A break inside the first line splits it and opens the fold. The later row with the same
    // numbers but atLineStart set pushes the whole line down instead, and the fold moves to 5-9.
    QTest::newRow("a break in its first line")
        << qsizetype(4) << qsizetype(0) << qsizetype(1) << false << "";
    // An edit in a hidden line opens the fold even when no break changes, whereas one within the
    // first or last line, which are shown, leaves it folded.
    QTest::newRow("in a hidden line")
        << qsizetype(6) << qsizetype(0) << qsizetype(0) << false << "";
    QTest::newRow("within its last line")
        << qsizetype(8) << qsizetype(0) << qsizetype(0) << false << "4-8";
    QTest::newRow("below") << qsizetype(9) << qsizetype(3) << qsizetype(0) << false << "4-8";
    QTest::newRow("a break before its first line")
        << qsizetype(4) << qsizetype(0) << qsizetype(1) << true << "5-9";
    QTest::newRow("over it from above")
        << qsizetype(2) << qsizetype(8) << qsizetype(0) << false << "";
}

void TestFoldRanges::editsMoveOrUnfold()
{
    QFETCH(qsizetype, firstLine);
    QFETCH(qsizetype, removedBreaks);
    QFETCH(qsizetype, insertedBreaks);
    QFETCH(bool, atLineStart);
    QFETCH(QString, expected);
    FoldedLines folded;
    folded.fold({4, 8});
    TextChange change;
    change.firstLine = firstLine;
    change.removedBreaks = removedBreaks;
    change.insertedBreaks = insertedBreaks;
    // The lengths only need to agree with the breaks: two characters for each, and zero where no
    // break changes.
    change.removedLength = removedBreaks * 2;
    change.insertedLength = insertedBreaks * 2;
    const bool unfolded = folded.documentChanged(change, atLineStart);
    QStringList left;
    for (const LineRange &r : folded.folds())
        left << QStringLiteral("%1-%2").arg(r.first).arg(r.last);
    QCOMPARE(left.join(u' '), expected);
    // The result tells whether the edit opened a fold, not whether one moved. With a single fold
    // to start from, that is true just when none is left.
    QCOMPARE(unfolded, expected.isEmpty());
}

// Runs under QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestFoldRanges)
#include "tst_foldranges.moc"
