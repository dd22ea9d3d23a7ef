/*
 * Checks the two calculations behind indentation: how many spaces a line starts with, and which of
 * them a smart Backspace removes in addition to the key's own deletion. Both count plain spaces
 * only, so a tab or a no-break space ends the run.
 */
#include "aids/indentation.h"

#include <QTest>

class TestIndentation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leadingSpaces_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("none") << "abc" << 0;
        QTest::newRow("four then word") << "    abc" << 4;
        QTest::newRow("spaces only") << "   " << 3;
        QTest::newRow("tab ends it") << "\t  abc" << 0;
        QTest::newRow("tab after spaces") << "  \t abc" << 2;
        QTest::newRow("no-break space is no space") << QString::fromUtf8("\u00a0 a") << 0;
    }
    void leadingSpaces()
    {
        QFETCH(QString, line);
        QFETCH(int, count);
        QCOMPARE(indentation::leadingSpaces(line), count);
    }

    // The line starts at caretOffset - column. The range begins one character later and is column
    // - 1 long, leaving one space for the key itself: column 4 at offset 14 means a line start of
    // 10, so start 11 and length 3. Column 1 is still smart, but with length 0.
    void backspaceRange_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("caretOffset");
        QTest::addColumn<bool>("smart");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("column 4 of four spaces") << "    abc" << 4 << 14 << true << 11 << 3;
        QTest::newRow("column 2") << "    abc" << 2 << 12 << true << 11 << 1;
        QTest::newRow("column 1: nothing before the key")
            << "    abc" << 1 << 11 << true << 11 << 0;
        QTest::newRow("after a letter") << "    abc" << 5 << 15 << false << 0 << 0;
        QTest::newRow("start of line") << "    abc" << 0 << 10 << false << 0 << 0;
        QTest::newRow("end of spaces-only line") << "   " << 3 << 3 << true << 1 << 2;
        QTest::newRow("tab left of caret") << " \t x" << 3 << 3 << false << 0 << 0;
    }
    void backspaceRange()
    {
        QFETCH(QString, line);
        QFETCH(int, column);
        QFETCH(int, caretOffset);
        QFETCH(bool, smart);
        QFETCH(int, start);
        QFETCH(int, length);
        indentation::Range r;
        QCOMPARE(indentation::smartBackspaceRange(line, column, caretOffset, r), smart);
        // When the answer is false the range has no meaning, so the zeros in those rows are
        // fillers and are not compared.
        if (smart) {
            QCOMPARE(r.start, start);
            QCOMPARE(r.length, length);
        }
    }
};

QTEST_GUILESS_MAIN(TestIndentation)
#include "tst_indentation.moc"
