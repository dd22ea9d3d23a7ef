/*
 * Checks how text from an INI file becomes an integer or a boolean, one table row for each
 * spelling. The integer rows give the text and the number expected from readInteger(), which falls
 * back to the caller's default when the text is not a whole number in range. The boolean rows show
 * that the text is judged as a number: nonzero is true, and a word such as "yes" yields the
 * default.
 */
#include "platform/inivalue.h"

#include <QTest>

class TestIniValue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Has to equal the default that readInteger() passes below. No row parses to 77, so a
        // fallback cannot be mistaken for a parsed value.
        const int def = 77;
        QTest::newRow("decimal") << "169" << 169;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("plus") << "+5" << 5;
        QTest::newRow("leading blanks") << "  12" << 12;
        QTest::newRow("trailing blank") << "12 " << def;
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("0x hex") << "0x10" << 16;
        QTest::newRow("0X hex") << "0X1" << 1;
        QTest::newRow("negative hex") << "-$10" << -16;
        // Eight hex digits are taken as a 32-bit pattern, so all bits set gives -1, while the
        // decimal 2147483648 is refused as too large.
        QTest::newRow("hex pattern") << "$FFFFFFFF" << -1;
        QTest::newRow("0x alone") << "0x" << def;
        QTest::newRow("dollar alone") << "$" << def;
        QTest::newRow("empty") << "" << def;
        QTest::newRow("blank") << "   " << def;
        QTest::newRow("word") << "yes" << def;
        QTest::newRow("junk after digits") << "12abc" << def;
        QTest::newRow("max") << "2147483647" << 2147483647;
        QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("above max") << "2147483648" << def;
        QTest::newRow("far above") << "99999999999999999999" << def;
        QTest::newRow("hex too long") << "$100000000" << def;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("non-ascii digit") << QString::fromUtf8("١٢") << def;
    }
    void readInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(inivalue::readInteger(text, 77), expected);
    }

    void readBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("0x1") << "0x1" << true;
        QTest::newRow("0x10") << "0x10" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("yes") << "yes" << false;
    }
    void readBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(inivalue::readBool(text, false), expected);
    }
};

QTEST_APPLESS_MAIN(TestIniValue)
#include "tst_inivalue.moc"
