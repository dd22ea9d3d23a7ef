/*
 * Checks gotoline::parseLineNumber() against a table of inputs. parse_data() fills the table and
 * Qt Test then runs parse() once for each row, comparing the parsed line, the validity flag and
 * the exact Czech message.
 */
#include "editing/gotoline.h"

#include <QTest>

class TestGoToLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("error");

        // The upper bound in this text matches a lineCount of 10, so a row with another count has
        // to spell out its own message.
        const QString range = QStringLiteral("Číslo řádku musí být mezi 1 a 10.");
        QTest::newRow("first line") << "1" << 10 << 1 << "";
        QTest::newRow("last line, spaces around") << " 10\t" << 10 << 10 << "";
        QTest::newRow("leading zeros") << "007" << 10 << 7 << "";
        QTest::newRow("empty") << "" << 10 << 0 << "Zadejte číslo řádku.";
        QTest::newRow("spaces only") << "   " << 10 << 0 << "Zadejte číslo řádku.";
        QTest::newRow("zero") << "0" << 10 << 0 << range;
        QTest::newRow("past the last line") << "11" << 10 << 0 << range;
        QTest::newRow("negative") << "-3" << 10 << 0 << range;
        // Digits that overflow a 64-bit integer still count as a number, so the bare range message
        // is expected, without the "není číslo řádku" prefix.
        QTest::newRow("too long for any integer") << "99999999999999999999999" << 10 << 0 << range;
        QTest::newRow("one line only") << "2" << 1 << 0 << "Číslo řádku musí být mezi 1 a 1.";
        QTest::newRow("letters") << "abc" << 10 << 0 << "„abc“ není číslo řádku. " + range;
        QTest::newRow("digits then letters")
            << "12a" << 10 << 0 << "„12a“ není číslo řádku. " + range;
        QTest::newRow("decimal point") << "1.5" << 10 << 0 << "„1.5“ není číslo řádku. " + range;
        QTest::newRow("minus alone") << "-" << 10 << 0 << "„-“ není číslo řádku. " + range;
    }
    void parse()
    {
        QFETCH(QString, input);
        QFETCH(int, lineCount);
        QFETCH(int, line);
        QFETCH(QString, error);
        const gotoline::LineNumberInput result = gotoline::parseLineNumber(input, lineCount);
        QCOMPARE(result.line, qsizetype(line));
        // Lines start at 1, which leaves 0 free to mark a rejected input in the table.
        QCOMPARE(result.isValid(), line > 0);
        QCOMPARE(result.error, error);
    }
};

QTEST_GUILESS_MAIN(TestGoToLine)
#include "tst_gotoline.moc"
