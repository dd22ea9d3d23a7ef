// A document printed into a PDF file, read back with poppler's tools: its
// pages, the header, the whole text with wrapped lines, line numbers and colours.

#include "platform/editor.h"

#include <QImage>
#include <QPageRanges>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns what the program wrote to standard output, decoded as UTF-8. A program that does not
// start, runs past 30 s or exits with a nonzero code gives a text such as "<pdfinfo failed>"
// instead. None of the expected strings occur in it, so the caller's own check is what fails.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the rest of the line after "Pages:", so "Pages:   5" gives 5. Without that word, as in the
// failure text of run(), the result is -1, which no real page count equals.
int pdfPages(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? -1 : info.mid(at + 6).section(u'\n', 0, 0).trimmed().toInt();
}

// Pixels of page 1 clearly coloured (not black, white or grey).
int colouredPixels(const QString &pdf, const QString &dir)
{
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf,
         dir + QStringLiteral("/page")});
    // The tool pads the page number to the width of the document's page count: page-1.png below
    // ten pages, page-01.png from 10 to 99. If neither file loads, the image has no size and the
    // count stays 0.
    QImage image(dir + QStringLiteral("/page-1.png"));
    if (image.isNull())
        image.load(dir + QStringLiteral("/page-01.png"));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Measures the distance between the strongest and the weakest channel: (200, 30, 30)
            // gives 170 and counts, any grey gives 0. The margin of 60 leaves out faint tints at
            // the edges of glyphs.
            n += qMax(qMax(c.red(), c.green()), c.blue()) -
                     qMin(qMin(c.red(), c.green()), c.blue()) >
                 60;
        }
    return n;
}

} // namespace

class TestPrintout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Checked once before the other tests: a missing tool would otherwise show up there as a
        // wrong page count or missing text.
        for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is needed (scripts/install-deps.sh installs it)");
    }

    void pdf_data()
    {
        QTest::addColumn<bool>("lineNumbers");
        QTest::addColumn<bool>("highlighting");
        QTest::newRow("numbers and colours") << true << true;
        QTest::newRow("plain") << false << false;
    }

    void pdf()
    {
        QFETCH(bool, lineNumbers);
        QFETCH(bool, highlighting);
        QString text;
        for (int i = 1; i <= 200; ++i)
            text += QStringLiteral("<p class=\"radek\">Řádek číslo %1</p>\r\n").arg(i);
        // Wider than the page: it wraps, and its end is on paper too.
        text += QStringLiteral("<p>") + QStringLiteral("slovo ").repeated(60) +
                QStringLiteral("KONECDLOUHEHO</p>\r\nPOSLEDNI");
        Editor editor;
        editor.setFileName(QStringLiteral("stranka.html"));
        editor.load(text, {});
        editor.setLineNumbers(lineNumbers);
        editor.setHighlighting(highlighting);

        QTemporaryDir dir;
        const QString pdf = dir.path() + QStringLiteral("/out.pdf");
        int pages = 0;
        {
            // The writer lives in a block of its own so that it is destroyed, and the PDF
            // complete, before the tools open the file.
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(300);
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            pages = editor.print(&writer, QStringLiteral("stranka.html"));
        }
        QVERIFY(pages >= 3);
        QCOMPARE(pdfPages(pdf), pages);
        const QString printed =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        const QString last = QStringLiteral("Strana %1 z %1").arg(pages);
        for (const QString &expected :
             {QStringLiteral("stranka.html"), QStringLiteral("Strana 1 z %1").arg(pages), last,
              QStringLiteral("Řádek číslo 1<"), QStringLiteral("Řádek číslo 200<"),
              QStringLiteral("KONECDLOUHEHO"), QStringLiteral("POSLEDNI")})
            QVERIFY2(printed.contains(expected), qPrintable(expected));
        // A line number stands before its line only when the numbers are shown.
        const bool numbered =
            printed.contains(QRegularExpression(QStringLiteral("\\b150\\s+<p class")));
        QCOMPARE(numbered, lineNumbers);
        QCOMPARE(colouredPixels(pdf, dir.path()) > 100, highlighting);
    }

    // Only page 2 goes into the file, yet print() must return the count of the whole document,
    // since the page's own "Strana 2 z N" is built from it.
    void pageRange()
    {
        QString text;
        for (int i = 1; i <= 300; ++i)
            text += QStringLiteral("řádek %1\r\n").arg(i);
        Editor editor;
        editor.load(text, {});
        QTemporaryDir dir;
        const QString pdf = dir.path() + QStringLiteral("/range.pdf");
        int pages = 0;
        {
            QPdfWriter writer(pdf);
            QPageRanges ranges;
            ranges.addPage(2);
            writer.setPageRanges(ranges);
            pages = editor.print(&writer, QStringLiteral("Nový1"));
        }
        QVERIFY(pages >= 3);
        QCOMPARE(pdfPages(pdf), 1);
        const QString printed = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(printed.contains(QStringLiteral("Strana 2 z %1").arg(pages)));
        // The line break keeps "řádek 1" from matching řádek 10 or 100, which may stand on the
        // printed page.
        QVERIFY(!printed.contains(QStringLiteral("řádek 1\n")));
    }
};

QTEST_MAIN(TestPrintout)
#include "tst_printout.moc"
