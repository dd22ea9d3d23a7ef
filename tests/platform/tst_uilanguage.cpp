// The interface speaks Czech whatever the system's locale (the tests run in C).

#include "platform/uilanguage.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QKeySequence>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

// Installs the Czech interface once, before the tests, then checks wording that Qt itself
// supplies: key names, a file type and a decimal number.
class TestUiLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Under a Czech system locale the number check could pass without install(); a failure
        // here makes Qt Test skip the test functions.
        QCOMPARE(QLocale::system().language(), QLocale::C);
        uilanguage::install(qApp);
    }

    void keyNames_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("shown");
        const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
        QTest::newRow("Enter") << QKeySequence(shift | ctrl | Qt::Key_Return) << "Ctrl+Shift+Enter";
        // Key_Return and Key_Enter are distinct codes, which Qt names differently by default; both
        // must read Enter.
        QTest::newRow("keypad Enter")
            << QKeySequence(shift | ctrl | Qt::Key_Enter) << "Ctrl+Shift+Enter";
        QTest::newRow("Space") << QKeySequence(ctrl | Qt::Key_Space) << "Ctrl+Mezerník";
        QTest::newRow("Right") << QKeySequence(alt | Qt::Key_Right) << "Alt+Vpravo";
    }
    void keyNames()
    {
        QFETCH(QKeySequence, key);
        // NativeText gives the translated names; PortableText would stay English.
        QTEST(key.toString(QKeySequence::NativeText), "shown");
    }

    void fileTypesAndNumbers()
    {
        QTemporaryDir dir;
        QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("Složka"));
        // The C locale would give "1.5".
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    }
};

QTEST_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
