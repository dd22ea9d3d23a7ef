/*
 * Drives the spelling checker through its public calls, with the personal word list kept in a
 * fresh temporary directory for each case. A speller is built on the path of that list, given a
 * language and then asked about single words. After setLanguage the questions can follow at once,
 * while useLanguage may answer Loading and has to be asked again until it says Ready.
 */
#include "checks/speller.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSpeller : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void words_data();
    void words();
    void suggestions();
    void personalList();
    void missingDictionary();
    void dictionaryReadInTheBackground();
};

void TestSpeller::words_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");
    QTest::newRow("cs right") << "cs"
                              << "příliš" << true;
    QTest::newRow("cs wrong") << "cs"
                              << "přílyš" << false;
    QTest::newRow("en right") << "en"
                              << "colour" << false; // American English by default
    QTest::newRow("en-us right") << "en-us"
                                 << "color" << true;
    QTest::newRow("en wrong") << "en"
                              << "recieve" << false;
}

void TestSpeller::words()
{
    QFETCH(QString, language);
    QFETCH(QString, word);
    QFETCH(bool, correct);
    QTemporaryDir dir;
    checks::Speller speller(dir.filePath("slova.txt"));
    QVERIFY(speller.setLanguage(language));
    QCOMPARE(speller.isCorrect(word), correct);
    // This holds for the misspelled rows too, so isKnown is no second opinion on whether the word
    // is right.
    QVERIFY(speller.isKnown(word));
}

void TestSpeller::suggestions()
{
    QTemporaryDir dir;
    checks::Speller speller(dir.filePath("slova.txt"));
    QVERIFY(speller.setLanguage("cs"));
    QVERIFY(speller.suggestions("přílyš").contains("příliš"));
    QVERIFY(speller.setLanguage("en"));
    QVERIFY(speller.suggestions("recieve").contains("receive"));
}

void TestSpeller::personalList()
{
    QTemporaryDir dir;
    // The test does not make the data directory, so addToPersonal has to create it, or there would
    // be no file to open below.
    const QString path = dir.filePath("data/slova.txt");
    {
        checks::Speller speller(path);
        QVERIFY(speller.setLanguage("cs"));
        QVERIFY(!speller.isCorrect("Kalťák"));
        QString error;
        QVERIFY(speller.addToPersonal("Kalťák", error));
        QVERIFY(speller.isCorrect("Kalťák"));
        speller.ignore("blbostyx");
        QVERIFY(speller.isCorrect("blbostyx"));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QString("Kalťák\n"));
    // The next run knows the personal word, not the ignored one.
    checks::Speller again(path);
    QVERIFY(again.setLanguage("cs"));
    QVERIFY(again.isCorrect("Kalťák"));
    QVERIFY(!again.isCorrect("blbostyx"));
}

void TestSpeller::missingDictionary()
{
    QTemporaryDir dir;
    checks::Speller speller(dir.filePath("slova.txt"));
    QVERIFY(!speller.setLanguage("xq"));
    QVERIFY(!speller.hasDictionary());
    // Without a dictionary the answer is "correct", so a missing language does not get the text
    // marked.
    QVERIFY(speller.isCorrect("cokoli"));
}

// The window thread never waits while a dictionary is read; one read stays.
void TestSpeller::dictionaryReadInTheBackground()
{
    QTemporaryDir dir;
    checks::Speller speller(dir.filePath("slova.txt"));
    using D = checks::Speller::Dictionary;
    QCOMPARE(speller.useLanguage("cs"), D::Loading);
    QVERIFY(speller.isCorrect("přílyš")); // nothing is marked meanwhile
    // The macro repeats the call while the event loop runs, until the reading is done.
    QTRY_COMPARE(speller.useLanguage("cs"), D::Ready);
    QVERIFY(!speller.isCorrect("přílyš"));
    QCOMPARE(speller.useLanguage("en"), D::Loading);
    QTRY_COMPARE(speller.useLanguage("en"), D::Ready);
    // cs was read before en and is still held, so the first call says Ready without another
    // Loading.
    QCOMPARE(speller.useLanguage("cs"), D::Ready);
    QCOMPARE(speller.useLanguage("xq"), D::Missing);
}

QTEST_GUILESS_MAIN(TestSpeller)
#include "tst_speller.moc"
