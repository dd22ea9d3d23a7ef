/*
 * Checks how the recent-files list takes in a path and how a path is shortened for display against
 * a base folder. Each test function runs once per row of its matching `_data` table and fetches
 * the row's columns by name. The path rules travel as int and are cast back to `Rules` for the
 * call, so Windows and Posix behaviour are both tested on one platform.
 */
#include "settings/history.h"

#include <QTest>

using paths::Rules;
using namespace Qt::StringLiterals;

class TestHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void add_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("into empty")
            << QStringList() << u"/a"_s << int(Rules::Posix) << QStringList{u"/a"_s};
        QTest::newRow("head again") << QStringList{u"/a"_s, u"/b"_s} << u"/a"_s << int(Rules::Posix)
                                    << QStringList{u"/a"_s, u"/b"_s};
        QTest::newRow("moves to head")
            << QStringList{u"/a"_s, u"/b"_s, u"/c"_s} << u"/c"_s << int(Rules::Posix)
            << QStringList{u"/c"_s, u"/a"_s, u"/b"_s};
        QTest::newRow("case counts on posix")
            << QStringList{u"/web/a.htm"_s} << u"/Web/A.htm"_s << int(Rules::Posix)
            << QStringList{u"/Web/A.htm"_s, u"/web/a.htm"_s};
        // The old entry is recognised in spite of its case and removed, and the new spelling takes
        // the head: the list keeps two entries, not three.
        QTest::newRow("case ignored on windows")
            << QStringList{u"x"_s, u"c:\\web\\a.htm"_s} << u"C:\\Web\\A.htm"_s
            << int(Rules::Windows) << QStringList{u"C:\\Web\\A.htm"_s, u"x"_s};
        QStringList ten, tenAfter{u"/new"_s};
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("/f%1").arg(i);
        // The new path takes one of the ten places, so /f0 to /f8 stay and /f9 drops out.
        tenAfter << ten.mid(0, 9);
        QTest::newRow("eleventh pushes the last out")
            << ten << u"/new"_s << int(Rules::Posix) << tenAfter;
        // An overlong list is cut to the limit, not just shortened by one: here /f9, /g and /h all
        // go.
        QStringList twelve = ten;
        twelve << u"/g"_s << u"/h"_s;
        QTest::newRow("loaded twelve cut to ten")
            << twelve << u"/new"_s << int(Rules::Posix) << tenAfter;
        // /new already stands at index 4. Taking it out before the cut leaves nine others, so /f9
        // survives; cutting first would lose it.
        QStringList withDup = ten;
        withDup[4] = u"/new"_s;
        QStringList dupAfter{u"/new"_s};
        for (int i = 0; i < 10; ++i)
            if (i != 4)
                dupAfter << ten.at(i);
        QTest::newRow("duplicate removed first")
            << withDup << u"/new"_s << int(Rules::Posix) << dupAfter;
    }
    void add()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, path);
        QFETCH(int, rules);
        QFETCH(QStringList, after);
        // The list is changed in place, so `before` holds the result when it is compared.
        history::add(before, path, Rules(rules));
        QCOMPARE(before, after);
    }

    void relativeCaption_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("caption");
        const int w = int(Rules::Windows), p = int(Rules::Posix);
        QTest::newRow("w same folder")
            << u"C:\\web\\"_s << u"C:\\web\\index.htm"_s << w << u"index.htm"_s;
        QTest::newRow("w below") << u"C:\\web\\"_s << u"C:\\web\\css\\main.css"_s << w
                                 << u"css\\main.css"_s;
        QTest::newRow("w above") << u"C:\\web\\site\\"_s << u"C:\\web\\index.htm"_s << w
                                 << u"..\\index.htm"_s;
        QTest::newRow("w beside") << u"C:\\web\\site\\"_s << u"C:\\docs\\a.txt"_s << w
                                  << u"..\\..\\docs\\a.txt"_s;
        QTest::newRow("w root") << u"C:\\"_s << u"C:\\web\\a.htm"_s << w << u"web\\a.htm"_s;
        QTest::newRow("w case") << u"c:\\Web\\"_s << u"C:\\web\\Index.htm"_s << w << u"Index.htm"_s;
        // No relative path leads to another drive, so the full path is the caption.
        QTest::newRow("w other drive") << u"C:\\web\\"_s << u"D:\\a.htm"_s << w << u"D:\\a.htm"_s;
        QTest::newRow("p same folder") << u"/web/"_s << u"/web/index.htm"_s << p << u"index.htm"_s;
        QTest::newRow("p below") << u"/web/"_s << u"/web/css/main.css"_s << p << u"css/main.css"_s;
        QTest::newRow("p beside") << u"/web/site/"_s << u"/docs/a.txt"_s << p
                                  << u"../../docs/a.txt"_s;
        // /Web and /web are different folders here, hence one step up and down again.
        QTest::newRow("p case counts")
            << u"/Web/"_s << u"/web/Index.htm"_s << p << u"../web/Index.htm"_s;
        // Qt shows a doubled ampersand as one; a single one would mark a shortcut key.
        QTest::newRow("p ampersand kept") << u"/web/"_s << u"/web/R&D.htm"_s << p << u"R&&D.htm"_s;
    }
    void relativeCaption()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(int, rules);
        QFETCH(QString, caption);
        QCOMPARE(history::relativeCaption(base, path, Rules(rules)), caption);
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
