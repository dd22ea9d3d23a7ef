// Where long lines are cut into rows, and that an edit cuts them again as a
// fresh cut would. The measure here is the test's own: every UTF-16 unit is
// one unit wide, a tab reaches the next multiple of four.

#include "tests/support/random.h"
#include "textengine/rowmap.h"
#include "textengine/textdocument.h"

#include <QTest>

using textengine::RowMap;
using textengine::TextChange;
using textengine::TextDocument;

namespace {

// Adds the widths up from the line's start on each call, because a tab's width depends on what
// stands before it: in "a\tb" the tab runs from 1 to 4, while one that begins at 4 runs on to 8.
qreal unitX(const TextDocument &document, qsizetype line, qsizetype column)
{
    const QString text = document.text(document.lineStart(line), column);
    qreal x = 0;
    for (QChar c : text)
        x = c == u'\t' ? (std::floor(x / 4) + 1) * 4 : x + 1;
    return x;
}

// The line with a '|' where each row after the first starts.
QString drawn(RowMap &rows, const TextDocument &document, qsizetype line)
{
    QString text = document.text(document.lineStart(line), document.lineLength(line));
    const std::vector<qsizetype> &starts = rows.rowStarts(line);
    // Goes from the last start down to the second, because an inserted '|' shifts all that follows
    // it; front to back, the later starts would no longer fit. Start 0 is left out, being the
    // line's own beginning.
    for (size_t i = starts.size(); i-- > 1;)
        text.insert(starts[i], u'|');
    return text;
}

} // namespace

class TestRowMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cuts_data();
    void cuts();
    void indentAndXInRow();
    void editsCutAsAFreshCut();
    void noWrapIsOneRowALine();
};

void TestRowMap::cuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QString>("rows");
    QTest::newRow("fits") << "abc def" << 10.0 << "abc def";
    QTest::newRow("exactly the width") << "abcd" << 4.0 << "abcd";
    QTest::newRow("at a word boundary") << "abc def ghi" << 8.0 << "abc def |ghi";
    QTest::newRow("blanks at the edge stay on the row") << "abcd    efgh" << 4.0 << "abcd    |efgh";
    QTest::newRow("a word longer than the row") << "abcdefghij" << 4.0 << "abcd|efgh|ij";
    QTest::newRow("long word after a short one") << "ab cdefghij" << 4.0 << "ab |cdef|ghij";
    QTest::newRow("tab at the edge") << "a\tb\tc" << 5.0 << "a\tb\t|c";
    // The mark is a unit of its own in this measure, so "abe" fills the width of 3 and the cut
    // would part e from its mark; it moves back before the e. The literals are split because a hex
    // escape would take the "c" and "d" as further digits.
    QTest::newRow("never before a combining mark") << QString::fromUtf8("abe\xCC\x81"
                                                                        "cd")
                                                   << 3.0
                                                   << QString::fromUtf8("ab|e\xCC\x81"
                                                                        "c|d");
    QTest::newRow("never inside a surrogate pair") << QString::fromUtf8("ab\xF0\x9F\x98\x80"
                                                                        "cd")
                                                   << 3.0
                                                   << QString::fromUtf8("ab|\xF0\x9F\x98\x80"
                                                                        "c|d");
    QTest::newRow("narrower than a letter: a letter a row") << "abc" << 0.5 << "a|b|c";
    // The second row begins 2 in, below the text: "def " then ends at 6 and "ghi" would reach 9,
    // past 8. Without the indent "def ghi" would fit in 7.
    QTest::newRow("indented rows are narrower") << "  abc def ghi" << 8.0 << "  abc |def |ghi";
    QTest::newRow("empty line") << "" << 4.0 << "";
}

void TestRowMap::cuts()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(QString, rows);
    TextDocument document;
    document.setText(QStringLiteral("first\r\n") + text + QStringLiteral("\r\nlast"));
    RowMap map(&document,
               [&](qsizetype line, qsizetype column) { return unitX(document, line, column); });
    map.setWidth(width);
    QCOMPARE(drawn(map, document, 1), rows);
}

void TestRowMap::indentAndXInRow()
{
    TextDocument document;
    document.setText(QStringLiteral("    abcd efgh ijkl"));
    RowMap map(&document,
               [&](qsizetype line, qsizetype column) { return unitX(document, line, column); });
    map.setWidth(10);
    QCOMPARE(drawn(map, document, 0), QStringLiteral("    abcd |efgh |ijkl"));
    QCOMPARE(map.indent(0), 4.0);
    QCOMPARE(map.rowOfColumn(0, 8), 0);
    QCOMPARE(map.rowOfColumn(0, 9), 1); // a row's start is shown on it
    // Row 1 starts at column 9 and is placed from the indent 4 on, so column 11 is at 4 + 2 = 6.
    // The call to lineX goes the other way: 6 - 4 + 9 = 11 in the uncut line.
    QCOMPARE(map.xInRow(0, 1, 9), 4.0);
    QCOMPARE(map.xInRow(0, 1, 11), 6.0);
    QCOMPARE(map.lineX(0, 1, 6.0), 11.0);
    // A line of blanks only is not indented; the indent is at most half the width.
    document.setText(QStringLiteral("            abc"));
    // Nothing passes this document's changes on to the map, so it must be told that its rows are
    // out of date. The twelve blanks would give an indent of 12, which half the width of 10 caps
    // at 5.
    map.invalidate();
    QCOMPARE(map.indent(0), 5.0);
}

void TestRowMap::editsCutAsAFreshCut()
{
    const quint32 seed = testSeed("rowmap edits");
    QRandomGenerator random(seed);
    TextDocument document;
    QString start;
    static const char *const words[] = {"a", "bc", "def", "ghij", "  ", "\t", "klmnopqrstu"};
    for (int i = 0; i < 400; ++i)
        start += QLatin1String(words[random.bounded(int(std::size(words)))]) +
                 (random.bounded(3) ? QStringLiteral(" ") : QString());
    document.setText(start + QStringLiteral("\r\nsecond line\r\n") + start);
    RowMap map(&document,
               [&](qsizetype line, qsizetype column) { return unitX(document, line, column); });
    map.setWidth(17);
    QObject::connect(&document, &TextDocument::changed, &document,
                     [&](const TextChange &change) { map.documentChanged(change); });
    // Rows are asked for over the whole text before the first edit, so that the edits meet
    // existing rows and not lines still to be cut.
    for (qsizetype line = 0; line < document.lineCount(); ++line)
        map.rowStarts(line);
    const int steps = testSteps(300);
    for (int step = 0; step < steps; ++step) {
        const qsizetype line = random.bounded(int(document.lineCount()));
        const qsizetype lineStart = document.lineStart(line);
        const qsizetype length = document.lineLength(line);
        const qsizetype at = lineStart + random.bounded(int(length + 1));
        // The removal stops at the line's end and so takes no part of a break: with 1 unit left
        // after the place, a drawn 3 becomes 1. Breaks are added here but not removed.
        const qsizetype removed = std::min<qsizetype>(random.bounded(4), lineStart + length - at);
        static const char *const inserts[] = {
            "", "x", " ", "yy zz", "\t", "\r\n", "long-word-here"};
        document.replace(at, removed,
                         QString::fromLatin1(inserts[random.bounded(int(std::size(inserts)))]));
        RowMap fresh(&document,
                     [&](qsizetype l, qsizetype column) { return unitX(document, l, column); });
        fresh.setWidth(17);
        // Lines the edit did not touch are compared too, as an inserted break moves the rows below
        // it to other line numbers.
        for (qsizetype l = 0; l < document.lineCount(); ++l)
            QVERIFY2(map.rowStarts(l) == fresh.rowStarts(l),
                     qPrintable(QStringLiteral("seed %1, step %2, line %3: %4 / %5")
                                    .arg(seed)
                                    .arg(step)
                                    .arg(l)
                                    .arg(drawn(map, document, l), drawn(fresh, document, l))));
    }
}

void TestRowMap::noWrapIsOneRowALine()
{
    TextDocument document;
    document.setText(QStringLiteral("abc def ghi jkl"));
    RowMap map(&document,
               [&](qsizetype line, qsizetype column) { return unitX(document, line, column); });
    // Width 0 turns wrapping off. At 4, a word and its blank fill a row, which gives 4 rows; the
    // way back to 0 shows that a new width takes effect without invalidate().
    map.setWidth(0);
    QCOMPARE(map.rowCount(0), 1);
    map.setWidth(4);
    QCOMPARE(map.rowCount(0), 4);
    map.setWidth(0);
    QCOMPARE(map.rowCount(0), 1);
    QCOMPARE(map.xInRow(0, 0, 5), 5.0);
}

QTEST_GUILESS_MAIN(TestRowMap)
#include "tst_rowmap.moc"
