/*
 * Checks the arithmetic behind the colour picker: which colour and place a swatch number has, how
 * a packed colour value is shown as text, and how integers are written in another base. Most slots
 * take their rows from the slot of the same name ending in _data, which Qt Test runs first; the
 * columns named there must match the QFETCH lines in name and type. One test instead walks through
 * the whole palette to catch gaps and duplicates that sample rows would miss.
 */
#include "aids/colortext.h"

#include <QSet>
#include <QTest>

using colortext::Rgb;

class TestColorText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void swatch_data();
    void swatch();
    void swatchesFillTwoBlocksWithoutOverlap();
    void previewText_data();
    void previewText();
    void intToBase_data();
    void intToBase();
};

// The rows follow n - 1 = 36 * red + 6 * green + blue, with steps of 51 per channel. For 180, 179
// = 4 * 36 + 5 * 6 + 5 gives 204, 255, 255. Places run down columns of six, 15 pixels apart from
// 2, and the second 108 swatches start 90 pixels lower: 180 is index 71 there, column 11, row 5,
// so x = 2 + 165 = 167 and y = 2 + 75 + 90 = 167.
void TestColorText::swatch_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("1 black, top left") << 1 << 0 << 0 << 0 << QPoint(2, 2);
    QTest::newRow("2 first blue step, below") << 2 << 0 << 0 << 51 << QPoint(2, 17);
    QTest::newRow("6 bottom of the first column") << 6 << 0 << 0 << 255 << QPoint(2, 77);
    QTest::newRow("7 first green step, next column") << 7 << 0 << 51 << 0 << QPoint(17, 2);
    QTest::newRow("37 first red step") << 37 << 51 << 0 << 0 << QPoint(92, 2);
    QTest::newRow("108 end of the upper block") << 108 << 102 << 255 << 255 << QPoint(257, 77);
    QTest::newRow("109 start of the lower block") << 109 << 153 << 0 << 0 << QPoint(2, 92);
    QTest::newRow("110 lower block, second row") << 110 << 153 << 0 << 51 << QPoint(2, 107);
    QTest::newRow("180 red 204, green 255, blue 255")
        << 180 << 204 << 255 << 255 << QPoint(167, 167);
    QTest::newRow("216 white, bottom right") << 216 << 255 << 255 << 255 << QPoint(257, 167);
}

void TestColorText::swatch()
{
    QFETCH(int, n);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QPoint, position);
    QCOMPARE(colortext::swatchColor(n), (Rgb{red, green, blue}));
    QCOMPARE(colortext::swatchPosition(n), position);
}

// The bounds allow 18 columns and 12 rows, 216 cells in total, so 216 different places mean that
// each cell is taken.
void TestColorText::swatchesFillTwoBlocksWithoutOverlap()
{
    QSet<QPair<int, int>> places;
    QSet<quint32> colours;
    for (int n = 1; n <= colortext::swatchCount; ++n) {
        const QPoint p = colortext::swatchPosition(n);
        QVERIFY((p.x() - 2) % 15 == 0 && p.x() >= 2 && p.x() <= 257);
        QVERIFY(p.y() >= 2 && p.y() <= 167);
        QVERIFY((p.y() - 2) % 15 == 0);
        places.insert({p.x(), p.y()});
        // The packed value serves as the set key, so two swatches of equal colour would make the
        // set smaller than 216.
        colours.insert(colortext::colorValue(colortext::swatchColor(n)));
    }
    QCOMPARE(places.size(), 216);
    QCOMPARE(colours.size(), 216);
}

// Swatch channels are multiples of 51, so 357 and 408 are neighbouring sums and pin down where the
// text turns black. Several mixes share each sum, so a brightness formula that weights the
// channels differently could fail some of them.
void TestColorText::previewText_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blackText");
    QTest::newRow("black") << 0 << 0 << 0 << "#000000" << false;
    QTest::newRow("white") << 255 << 255 << 255 << "#FFFFFF" << true;
    QTest::newRow("blue 0 keeps six digits") << 51 << 0 << 0 << "#330000" << false;
    QTest::newRow("blue only") << 0 << 0 << 153 << "#000099" << false;
    QTest::newRow("orange, sum 408") << 255 << 153 << 0 << "#FF9900" << true;
    QTest::newRow("153 153 102, sum 408") << 153 << 153 << 102 << "#999966" << true;
    QTest::newRow("204 153 51, sum 408") << 204 << 153 << 51 << "#CC9933" << true;
    QTest::newRow("255 102 51, sum 408") << 255 << 102 << 51 << "#FF6633" << true;
    QTest::newRow("102 102 153, sum 357") << 102 << 102 << 153 << "#666699" << false;
    QTest::newRow("0 204 153, sum 357") << 0 << 204 << 153 << "#00CC99" << false;
}

void TestColorText::previewText()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QString, text);
    QFETCH(bool, blackText);
    const quint32 v = colortext::colorValue(Rgb{red, green, blue});
    // Red sits in the lowest byte, the reverse of the text order: 255, 153, 0 packs to 0x0099FF
    // but reads "#FF9900".
    QCOMPARE(v, quint32(red | green << 8 | blue << 16));
    QCOMPARE(colortext::previewText(v), text);
    QCOMPARE(colortext::previewTextIsBlack(v), blackText);
}

void TestColorText::intToBase_data()
{
    QTest::addColumn<int>("radix");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("digits");
    QTest::newRow("16, 0") << 16 << 0 << "0";
    QTest::newRow("16, 255") << 16 << 255 << "FF";
    QTest::newRow("16, -255") << 16 << -255 << "-FF";
    QTest::newRow("2, 5") << 2 << 5 << "101";
    QTest::newRow("36, 35") << 36 << 35 << "Z";
    QTest::newRow("36, 36") << 36 << 36 << "10";
    QTest::newRow("16, a swatch value") << 16 << 0x3399CC << "3399CC";
    // The magnitude 2147483648 does not fit in a qint32, so this row catches a conversion that
    // simply negates the value in 32 bits.
    QTest::newRow("16, lowest int") << 16 << std::numeric_limits<qint32>::min() << "-80000000";
    QTest::newRow("10, highest int") << 10 << std::numeric_limits<qint32>::max() << "2147483647";
    // 1 and 37 lie just outside the radices 2 to 36 that the rows above use.
    QTest::newRow("radix 1 is refused") << 1 << 5 << "";
    QTest::newRow("radix 37 is refused") << 37 << 5 << "";
}

void TestColorText::intToBase()
{
    QFETCH(int, radix);
    QFETCH(qint32, value);
    QFETCH(QString, digits);
    QCOMPARE(IntToBase(quint8(radix), value), digits);
}

// These functions need no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestColorText)
#include "tst_colortext.moc"
