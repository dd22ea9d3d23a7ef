/*
 * Checks the Czech message about replaced occurrences, whose verb and noun both change with the
 * count: one form for 1, another for 2 and 4, a third for 5 and more.
 */
#include "platform/messagetexts.h"

#include <QTest>

class TestMessageTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replacedText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "Nahrazen 1 výskyt.";
        QTest::newRow("two") << 2 << "Nahrazeny 2 výskyty.";
        QTest::newRow("four") << 4 << "Nahrazeny 4 výskyty.";
        QTest::newRow("five") << 5 << "Nahrazeno 5 výskytů.";
        QTest::newRow("twenty-two takes the many form") << 22 << "Nahrazeno 22 výskytů.";
        // The group separator is a no-break space, so an ordinary space would fail here.
        QTest::newRow("thousands grouped") << 100000 << "Nahrazeno 100\u00a0000 výskytů.";
    }
    void replacedText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(texts::occurrencesReplaced(count), text);
    }
};

QTEST_APPLESS_MAIN(TestMessageTexts)
#include "tst_messagetexts.moc"
