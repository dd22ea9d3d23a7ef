// The colours of the colouring styles: readable on light, dark and middling
// bases, and the main styles told apart from one another.

#include "textengine/highlightcolors.h"

#include <QtTest>

using namespace textengine;

// Checks the character formats that highlightFormats() derives from a palette, one row of colours
// at a time. Each row gives a base colour, a text colour and whether hues can be told apart on
// that base. The test builds a palette from the row, requires one format per TextStyle, then
// measures each coloured style against the base and, where hues can show, the main styles against
// one another.
class TestHighlightColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readable_data();
    void readable();
};

void TestHighlightColors::readable_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("distinct"); // a base where hues can show
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black) << true;
    QTest::newRow("dark") << QColor(0x1e, 0x1e, 0x1e) << QColor(0xdc, 0xdc, 0xdc) << true;
    QTest::newRow("cream") << QColor(0xfd, 0xf6, 0xe3) << QColor(0x65, 0x7b, 0x83) << true;
    QTest::newRow("dark blue") << QColor(0x00, 0x2b, 0x36) << QColor(0x93, 0xa1, 0xa1) << true;
    // By the usual WCAG formula black on this grey reaches about 5.3 and white only about 3.9, so
    // a ratio of 4.5 leaves nothing but near-black colours.
    QTest::newRow("middle grey") << QColor(0x80, 0x80, 0x80) << QColor(Qt::black) << false;
}

void TestHighlightColors::readable()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(bool, distinct);
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    const QList<QTextCharFormat> formats = highlightFormats(palette);
    QCOMPARE(formats.size(), int(TextStyle::Error) + 1);
    QCOMPARE(formats[int(TextStyle::Normal)].foreground().color(), text);
    for (int s = 1; s < formats.size(); ++s) {
        const QColor c = formats[s].foreground().color();
        QVERIFY2(contrastRatio(c, base) >= 4.5,
                 qPrintable(QStringLiteral("style %1: %2 on %3 has contrast %4")
                                .arg(s)
                                .arg(c.name(), base.name())
                                .arg(contrastRatio(c, base))));
    }
    // Matches found are marked on the text: the mark stands out from the
    // base and from the caret line's tint, and every ink stays readable on it.
    const QColor mark = foundMarkColour(palette);
    const QColor caretLine =
        QColor::fromRgbF(float(base.redF() + (text.redF() - base.redF()) * 0.07),
                         float(base.greenF() + (text.greenF() - base.greenF()) * 0.07),
                         float(base.blueF() + (text.blueF() - base.blueF()) * 0.07));
    const auto distance = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    QVERIFY2(distance(mark, base) >= 80 && distance(mark, caretLine) >= 60,
             qPrintable(mark.name()));
    // Body text as readable as on the base, nearly (a base of low contrast
    // to begin with gives little room).
    QVERIFY2(contrastRatio(mark, text) >= qMin(4.5, 0.85 * contrastRatio(base, text)),
             qPrintable(mark.name()));
    for (const QTextCharFormat &f : formats) {
        const QColor c = f.foreground().color();
        QVERIFY2(contrastRatio(c, mark) >= 2.5, qPrintable(QStringLiteral("%1 on the mark %2: %3")
                                                               .arg(c.name(), mark.name())
                                                               .arg(contrastRatio(c, mark))));
    }
    if (!distinct)
        return;
    // Styles of different families must not look alike, nor like body text.
    const TextStyle families[] = {TextStyle::Normal,        TextStyle::Tag,
                                  TextStyle::AttributeName, TextStyle::String,
                                  TextStyle::Comment,       TextStyle::Entity,
                                  TextStyle::Keyword,       TextStyle::Number,
                                  TextStyle::Variable,      TextStyle::ProcessingDelimiter};
    for (TextStyle a : families) {
        for (TextStyle b : families) {
            if (a >= b)
                continue;
            const QColor ca = formats[int(a)].foreground().color();
            const QColor cb = formats[int(b)].foreground().color();
            const int distance = qAbs(ca.red() - cb.red()) + qAbs(ca.green() - cb.green()) +
                                 qAbs(ca.blue() - cb.blue());
            QVERIFY2(distance >= 60, qPrintable(QStringLiteral("styles %1 and %2: %3 and %4")
                                                    .arg(int(a))
                                                    .arg(int(b))
                                                    .arg(ca.name(), cb.name())));
        }
    }
    QVERIFY(formats[int(TextStyle::Comment)].fontItalic());
    QCOMPARE(formats[int(TextStyle::Error)].underlineStyle(), QTextCharFormat::WaveUnderline);
}

QTEST_MAIN(TestHighlightColors)
#include "tst_highlightcolors.moc"
