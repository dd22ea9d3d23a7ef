/*
 * Checks how a file name is cut from a path and how a path is written relative to a folder, under
 * Windows and POSIX rules alike. The rules are passed as an argument, so both sets run on any
 * platform and no row needs its files to exist. Each table row feeds one call, and the result is
 * compared as text, separators and letter case included.
 */
#include "platform/paths.h"

#include <QTest>

using paths::Rules;
// Lets the enum travel through the QVariant-based test tables, as addColumn and QFETCH need. The
// macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(paths::Rules)

class TestPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileNamePart_data()
    {
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("posix") << Rules::Posix << "/home/a/index.htm"
                               << "index.htm";
        // Only the slash separates under POSIX rules, so "a\b.htm" is one name.
        QTest::newRow("posix backslash is a character") << Rules::Posix << "/x/a\\b.htm"
                                                        << "a\\b.htm";
        QTest::newRow("windows") << Rules::Windows << "C:\\web\\index.htm"
                                 << "index.htm";
        // "C:a.htm" has no backslash at all; the drive's colon ends the folder part instead.
        QTest::newRow("windows after drive colon") << Rules::Windows << "C:a.htm"
                                                   << "a.htm";
        QTest::newRow("no folder") << Rules::Posix << "a.htm"
                                   << "a.htm";
    }
    void fileNamePart()
    {
        QFETCH(Rules, rules);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(paths::fileNamePart(path, rules), name);
    }

    void relativePath_data()
    {
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // The recent-files captions against the current folder.
        QTest::newRow("same folder") << Rules::Windows << "C:\\web\\"
                                     << "C:\\web\\index.htm"
                                     << "index.htm";
        QTest::newRow("subfolder") << Rules::Windows << "C:\\web\\"
                                   << "C:\\web\\css\\main.css"
                                   << "css\\main.css";
        QTest::newRow("parent") << Rules::Windows << "C:\\web\\site\\"
                                << "C:\\web\\index.htm"
                                << "..\\index.htm";
        // The common part is "C:\". The base has two folders below it, web and site, so two steps
        // up are written before docs\a.txt.
        QTest::newRow("two up") << Rules::Windows << "C:\\web\\site\\"
                                << "C:\\docs\\a.txt"
                                << "..\\..\\docs\\a.txt";
        QTest::newRow("root base") << Rules::Windows << "C:\\"
                                   << "C:\\web\\a.htm"
                                   << "web\\a.htm";
        // The folders match without regard to case, but the result keeps the file's own spelling,
        // "Index.htm".
        QTest::newRow("case-insensitive") << Rules::Windows << "c:\\Web\\"
                                          << "C:\\web\\Index.htm"
                                          << "Index.htm";
        // No relative path leads from one drive to another, so the full path comes back unchanged.
        QTest::newRow("other drive") << Rules::Windows << "C:\\web\\"
                                     << "D:\\a.htm"
                                     << "D:\\a.htm";
        // The server and share names are compared without case as well, so "\\SRV\Share" and
        // "\\srv\share" count as the same root.
        QTest::newRow("unc share") << Rules::Windows << "\\\\srv\\share\\web\\"
                                   << "\\\\SRV\\Share\\web\\a.htm"
                                   << "a.htm";
        QTest::newRow("unc vs drive") << Rules::Windows << "C:\\web\\"
                                      << "\\\\srv\\share\\a.htm"
                                      << "\\\\srv\\share\\a.htm";
        // The element dialog's wizards against the document's folder.
        QTest::newRow("wizard subfolder") << Rules::Windows << "C:\\web\\"
                                          << "C:\\web\\img\\logo.gif"
                                          << "img\\logo.gif";
        QTest::newRow("wizard sibling") << Rules::Windows << "C:\\web\\"
                                        << "C:\\pics\\a.gif"
                                        << "..\\pics\\a.gif";
        QTest::newRow("wizard case") << Rules::Windows << "C:\\web\\"
                                     << "C:\\WEB\\b.gif"
                                     << "b.gif";
        QTest::newRow("wizard drive") << Rules::Windows << "C:\\web\\"
                                      << "D:\\x\\a.gif"
                                      << "D:\\x\\a.gif";
        // Linux: one root, names compared with case.
        QTest::newRow("posix same") << Rules::Posix << "/home/u/web/"
                                    << "/home/u/web/index.htm"
                                    << "index.htm";
        // This base has no closing slash, unlike its neighbours, and must still be read as a
        // folder: the result is not "web/css/a.css".
        QTest::newRow("posix sub") << Rules::Posix << "/home/u/web"
                                   << "/home/u/web/css/a.css"
                                   << "css/a.css";
        QTest::newRow("posix up") << Rules::Posix << "/home/u/web/site/"
                                  << "/home/u/docs/a.txt"
                                  << "../../docs/a.txt";
        // Web and web are two folders here, so the path climbs out of one and enters the other.
        // Windows rules would give just "a.htm".
        QTest::newRow("posix case counts") << Rules::Posix << "/home/u/Web/"
                                           << "/home/u/web/a.htm"
                                           << "../web/a.htm";
        // The root is already a separator; the result must neither begin with a slash nor lose a
        // letter of "etc".
        QTest::newRow("posix root") << Rules::Posix << "/"
                                    << "/etc/a.ini"
                                    << "etc/a.ini";
    }
    void relativePath()
    {
        QFETCH(Rules, rules);
        QFETCH(QString, base);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(paths::relativePath(base, file, rules), expected);
    }
};

QTEST_APPLESS_MAIN(TestPaths)
#include "tst_paths.moc"
