/*
 * Checks the texts shown for new documents, file paths and caret positions; the table itself calls
 * the functions, and captions() compares the results.
 */
#include "platform/captions.h"

#include <QTest>

class TestCaptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        // The slot captions() does not hide the namespace, because a name before :: is looked up
        // among namespaces and types alone.
        QTest::newRow("first new") << captions::newDocument(1) << QStringLiteral("Nový1");
        QTest::newRow("twelfth new") << captions::newDocument(12) << QStringLiteral("Nový12");
        QTest::newRow("file") << captions::forPath(QStringLiteral("/home/u/web/index.htm"))
                              << "index.htm";
        QTest::newRow("hidden file")
            << captions::forPath(QStringLiteral("/u/.htaccess")) << ".htaccess";
        QTest::newRow("caret at start") << captions::caretPosition(0, 0) << "0 : 0";
        QTest::newRow("caret") << captions::caretPosition(12, 3405) << "12 : 3405";
    }
    void captions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        QCOMPARE(caption, expected);
    }
};

QTEST_APPLESS_MAIN(TestCaptions)
#include "tst_captions.moc"
