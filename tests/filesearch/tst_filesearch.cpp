/*
 * Tests a text search on three levels: a single line through LineMatcher, a whole text through
 * searchText(), and a folder tree through FileSearch, which reports by signals. The first two
 * levels are plain calls. The folder tests write files into a temporary directory and run a Query
 * over them, usually through runSearch(), which waits in an event loop and gathers the findings.
 * Findings and matches are turned into short strings before they are compared, so a row of test
 * data shows position, text and order at once.
 */
#include "filesearch/filesearch.h"

#include "tests/support/files.h"
#include "tests/support/searchflags.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using filesearch::Counts;
using filesearch::FileSearch;
using filesearch::Finding;
using filesearch::LineMatcher;
using filesearch::Query;

namespace {

// A finding as "line:column:text" with the mark drawn as [..]; an error as "!text".
QString drawn(const Finding &f)
{
    // For an error the text is the message itself, so no line, column or mark is drawn.
    if (f.error)
        return u'!' + f.text;
    // The closing bracket goes in first: inserting at the later position leaves markStart valid.
    // With text "a x", markStart 2 and markLength 1, "]" lands at 3 and "[" at 2, giving "a [x]".
    QString t = f.text;
    t.insert(f.markStart + f.markLength, u']');
    t.insert(f.markStart, u'[');
    // The text is filled in last, so a percent sign with a digit in a searched line is not taken
    // for a placeholder.
    return QStringLiteral("%1:%2:%3").arg(f.line).arg(f.column).arg(t);
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name without it, which then runs once for each row.
class TestFileSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineMatches_data();
    void lineMatches();
    void validity_data();
    void validity();
    void findings_data();
    void findings();
    void keepsOnlyTheLimit();
    void tooComplexIsAnError();
    void folder_data();
    void folder();
    void openDocumentAsItStands();
    void unreadableFolder();
    void manyFilesInOrder();
    void stopEndsTheSearch();
};

void TestFileSearch::lineMatches_data()
{
    QTest::addColumn<QString>("pattern");
    // Letters handed to searchOptions(): the rows use c for match case, w for whole words and r
    // for a regex, and they combine, as in "rw". With no letter the search is plain text in any
    // case.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected"); // start+length, ...

    // Starts count characters from 0. The third word, "čárka", gives nothing because it has "k"
    // where the pattern has its last "a".
    QTest::newRow("any case") << "čára"
                              << ""
                              << "Čára a ČÁRA, čárka"
                              << "0+4 7+4";
    QTest::newRow("match case") << "Div"
                                << "c"
                                << "div Div DIV"
                                << "4+3";
    // An underscore belongs to a word and a hyphen does not, so "my_nav" is passed over while the
    // "nav" of "nav-x" at 18 counts.
    QTest::newRow("whole words") << "nav"
                                 << "w"
                                 << "nav navbar my_nav nav-x"
                                 << "0+3 18+3";
    // The first "e" carries a combining accent at index 1, so it is not a whole word on its own;
    // only the plain "e" at 3 is.
    QTest::newRow("whole word before combining mark") << "e"
                                                      << "w"
                                                      << "e\u0301 e"
                                                      << "3+1";
    QTest::newRow("regex") << "h[1-6]"
                           << "r"
                           << "<h1>x</H2>"
                           << "1+2 7+2";
    QTest::newRow("regex anchors at the line") << "^\\s*<li"
                                               << "r"
                                               << "  <li>"
                                               << "0+5";
    // An empty match must still move the search on by one character, or it would never leave
    // position 0. The end of the line, position 2 here, is tried as well.
    QTest::newRow("regex empty matches move on") << "x*"
                                                 << "r"
                                                 << "ab"
                                                 << "0+0 1+0 2+0";
    QTest::newRow("regex whole words") << "col\\w*"
                                       << "rw"
                                       << "color xcolor col"
                                       << "0+5 13+3";
    // The search goes on behind the previous match, so "aaaa" gives 0 and 2 but not the
    // overlapping 1.
    QTest::newRow("overlapping plain") << "aa"
                                       << ""
                                       << "aaaa"
                                       << "0+2 2+2";
}

void TestFileSearch::lineMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, flags);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    const LineMatcher m(pattern, searchOptions(flags));
    QVERIFY(m.isValid());
    QList<LineMatcher::Match> found;
    // matchLine() reports success by its return value and puts the matches in the list, in order
    // from the left.
    QVERIFY(m.matchLine(line, found));
    QStringList got;
    for (const auto &f : found)
        got << QStringLiteral("%1+%2").arg(f.start).arg(f.length);
    QCOMPARE(got.join(u' '), expected);
}

void TestFileSearch::validity_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("empty regex") << ""
                                 << "r" << false;
    QTest::newRow("plain with a parenthesis") << "(menu"
                                              << "" << true;
    QTest::newRow("unbalanced regex") << "(menu"
                                      << "r" << false;
    QTest::newRow("regex") << "(menu)"
                           << "rw" << true;
}

void TestFileSearch::validity()
{
    QFETCH(QString, pattern);
    QFETCH(QString, flags);
    QFETCH(bool, valid);
    const LineMatcher m(pattern, searchOptions(flags));
    QCOMPARE(m.isValid(), valid);
    // An empty pattern is invalid yet has no error text, so a caller can't rely on patternError()
    // alone to tell whether the matcher is usable. The unbalanced regex is the row that must bring
    // a message.
    QCOMPARE(m.patternError().isEmpty(), valid || pattern.isEmpty());
}

void TestFileSearch::findings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("breaks of every kind")
        << "a x\r\nb\rx c\nd x"
        << "x"
        << "" << QStringList{"1:3:a [x]", "3:1:[x] c", "4:3:d [x]"};
    // The "$" has to match right before the CR of the first line, so the break can't be part of
    // the line that is matched.
    QTest::newRow("regex, breaks of every kind") << "a x\r\nb\rx c\nd x"
                                                 << "x$"
                                                 << "r" << QStringList{"1:3:a [x]", "4:3:d [x]"};
    // Columns count from 1: the first "class" starts at index 3 and the second at index 14, hence
    // 4 and 15.
    QTest::newRow("two on a line are two rows")
        << "<p class=a><p class=b>"
        << "class"
        << "" << QStringList{"1:4:<p [class]=a><p class=b>", "1:15:<p class=a><p [class]=b>"};
    // A tab counts as one column, whatever its width on screen: tab, two blanks and "<" put "td"
    // in column 5.
    QTest::newRow("tabs and blanks kept")
        << "\n\t  <td>x</td>"
        << "td"
        << "w" << QStringList{"2:5:\t  <[td]>x</td>", "2:11:\t  <td>x</[td]>"};
    // The text after a final break is a line of its own, even when it is empty.
    QTest::newRow("empty last line") << "x\n"
                                     << "^$"
                                     << "r" << QStringList{"2:1:[]"};
    // The excerpt keeps 300 characters before the match and 1000 in all: 300 + 5 + 695, with an
    // ellipsis at each cut end. The column still counts in the whole line, while the mark counts
    // in the excerpt, leading ellipsis included.
    const QString longLine = QString(2000, u'a') + QStringLiteral("MATCH") + QString(2000, u'b');
    QTest::newRow("long line cut around the match")
        << longLine << "match"
        << ""
        << QStringList{QStringLiteral("1:2001:…") + QString(300, u'a') + QStringLiteral("[MATCH]") +
                       QString(695, u'b') + QStringLiteral("…")};
}

void TestFileSearch::findings()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, flags);
    QFETCH(QStringList, expected);
    const filesearch::TextFindings found =
        filesearch::searchText(text, LineMatcher(pattern, searchOptions(flags)));
    QVERIFY(found.error.isEmpty());
    QStringList got;
    for (const Finding &f : found.findings)
        got << drawn(f);
    QCOMPARE(got, expected);
    // With fewer matches than the default limit the total equals the number of findings kept.
    QCOMPARE(found.matches, expected.size());
}

void TestFileSearch::keepsOnlyTheLimit()
{
    filesearch::TextLimits limits;
    // The limit cuts the stored findings, not the count: 2 matches on the first line and 3 on the
    // second make 5, of which 2 are kept. Plain and regex patterns must agree on this.
    limits.keep = 2;
    for (const QString &flags : {QString(), QStringLiteral("r")}) {
        const filesearch::TextFindings found =
            filesearch::searchText(QStringLiteral("a a\na a a"),
                                   LineMatcher(QStringLiteral("a"), searchOptions(flags)), limits);
        QCOMPARE(found.findings.size(), 2);
        QCOMPARE(found.matches, 5);
    }
}

void TestFileSearch::tooComplexIsAnError()
{
    // A pattern that backtracks past the engine's limit on the second line.
    const QString text = QStringLiteral("word word\n") + QString(3000, u'x') + u'!';
    // The second line ends in "!", so "$" can't match after the run of x, and the nested repeats
    // try one way of splitting the run after another until the engine gives up.
    const filesearch::TextFindings found = filesearch::searchText(
        text, LineMatcher(QStringLiteral("(\\w+\\s?)+$"), searchOptions("r")));
    QCOMPARE(found.findings.size(), 1); // the first line's match stays
    // The message is in Czech and names the line at which the search broke off.
    QVERIFY2(found.error.contains(QStringLiteral("řádku 2")), qPrintable(found.error));
}

namespace {

// What one run of FileSearch delivered, with the rows in the order they arrived.
struct FolderRun
{
    QStringList rows; // "relative:line:column" or "relative!error"
    Counts counts;
};

// Runs a search to its end and returns its result. A query that start() refuses gives no rows; a
// run that doesn't finish within 20 seconds adds a row that matches no expectation, so the
// caller's comparison fails instead of hanging.
FolderRun runSearch(const Query &query, const QHash<QString, textengine::TextSnapshot> &open = {},
                    int threads = 3)
{
    FolderRun r;
    FileSearch search;
    // The lambda writes into r by reference. That holds because r is declared before search and so
    // outlives it.
    QObject::connect(&search, &FileSearch::found, [&r](const QList<Finding> &fs) {
        for (const Finding &f : fs)
            r.rows
                << (f.error
                        ? f.relativePath + u'!' + f.text
                        : QStringLiteral("%1:%2:%3").arg(f.relativePath).arg(f.line).arg(f.column));
    });
    // wait() counts only signals that arrive while it runs the event loop, so finished has to be
    // emitted after start() has returned.
    QSignalSpy done(&search, &FileSearch::finished);
    if (!search.start(query, open, threads))
        return r;
    if (!done.wait(20000))
        r.rows << QStringLiteral("<not finished>");
    r.counts = search.counts();
    return r;
}

} // namespace

void TestFileSearch::folder_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("expected");
    // Five numbers in the order folder() prints them. Binary and huge files are not among the
    // searched ones, whereas a file whose regex failed counts as both searched and failed.
    QTest::addColumn<QString>("counts"); // searched binary huge failed matches

    const QString dflt = QStringLiteral("*.html;*.css;*.js;*.php");
    // Names sort without regard to case, so "Z.php" comes after "index.html", and the files of a
    // folder come before its sub-folders. The 7 searched files are the six listed and app.js,
    // which has no match; logo.php is the binary one and huge.html the huge one.
    QTest::newRow("default mask, sorted, folders after files")
        << dflt << true << "menu"
        << "" << QStringList{"b.css:1:2",         "index.html:2:6",     "Z.php:1:1",
                             "sub/deep.html:1:1", "sub/utf16.html:1:2", "sub/w1250.html:1:6"}
        << "7 1 1 0 6";
    QTest::newRow("without sub-folders")
        << dflt << false << "menu"
        << "" << QStringList{"b.css:1:2", "index.html:2:6", "Z.php:1:1"} << "4 1 1 0 3";
    QTest::newRow("a mask of the left panel") << "*.css" << true << "menu"
                                              << "" << QStringList{"b.css:1:2"} << "1 0 0 0 1";
    // This mask adds notes.txt, so 8 files are searched. Matching case drops the "Menu" in Z.php,
    // so there are still 6 matches.
    QTest::newRow("every file") << "*.*" << true << "menu"
                                << "c" << QStringList{"b.css:1:2",          "index.html:2:6",
                                                      "notes.txt:1:1",      "sub/deep.html:1:1",
                                                      "sub/utf16.html:1:2", "sub/w1250.html:1:6"}
                                << "8 1 1 0 6";
    // Columns count decoded characters, not bytes, and the byte order mark takes no column:
    // "<menu> " is 7 characters, so "žluť" starts in column 8.
    QTest::newRow("Windows-1250 and UTF-16 decoded")
        << dflt << true << "žluť"
        << "" << QStringList{"sub/utf16.html:1:8", "sub/w1250.html:1:1"} << "7 1 1 0 2";
    QTest::newRow("regex error is the file's") << "*.js" << true << "(\\w+\\s?)+$"
                                               << "r"
                                               << QStringList{"app.js!Regulární výraz je na řádku "
                                                              "2 příliš složitý, soubor nebyl "
                                                              "prohledán celý."}
                                               << "1 0 0 1 0";
}

void TestFileSearch::folder()
{
    QFETCH(QString, mask);
    QFETCH(bool, subfolders);
    QFETCH(QString, pattern);
    QFETCH(QString, flags);
    QFETCH(QStringList, expected);
    QFETCH(QString, counts);

    QTemporaryDir dir;
    const QString d = dir.path();
    QVERIFY(QDir(d).mkpath(QStringLiteral("sub")));
    QVERIFY(QDir(d).mkpath(QStringLiteral(".git")));
    writeBytes(d + "/index.html", "<html>\n<nav menu>\n");
    writeBytes(d + "/b.css", ".menu{}");
    writeBytes(d + "/Z.php", "Menu");
    writeBytes(d + "/notes.txt", "menu");
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    writeBytes(d + "/logo.php", QByteArray("menu\0\x01\x02", 7)); // binary
    writeBytes(d + "/app.js", "var x;\n" + QByteArray(3000, 'x') + "!");
    // This file and the one in .git fit the mask and contain the word, yet no row expects them:
    // hidden files and folders are left out and not counted.
    writeBytes(d + "/.hidden.html", "menu");
    writeBytes(d + "/.git/x.html", "menu");
    writeBytes(d + "/sub/deep.html", "menu");
    writeBytes(d + "/sub/w1250.html", "\x9elu\x9d menu"); // "žluť menu" in Windows-1250
    // Little-endian UTF-16: the byte order mark first, then each character with its low byte
    // before its high byte.
    QByteArray utf16("\xff\xfe");
    for (QChar c : QStringLiteral("<menu> žluť"))
        utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
    writeBytes(d + "/sub/utf16.html", utf16);
    {
        // One byte over the limit, with the word at its start, so reading the file would show up
        // as an extra row. The block closes the file before the search begins.
        QFile huge(d + "/huge.html");
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.write("menu") == 4 && huge.resize(filesearch::hugeFileSize + 1));
    }

    Query q;
    q.folder = d;
    q.mask = mask;
    q.subfolders = subfolders;
    q.pattern = pattern;
    q.options = searchOptions(flags);
    const FolderRun r = runSearch(q);
    QCOMPARE(r.rows, expected);
    const Counts &c = r.counts;
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(c.searched)
                 .arg(c.binary)
                 .arg(c.huge)
                 .arg(c.failed)
                 .arg(c.matches),
             counts);
}

void TestFileSearch::openDocumentAsItStands()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeBytes(d + "/a.html", "menu");
    // Two zero bytes would make the file binary if it were read from disk; the count of 0 below
    // shows that the editor's text is used instead.
    writeBytes(d + "/b.html", QByteArray("\0\0", 2)); // binary on disk, text in the editor
    textengine::TextDocument a, b;
    a.setText(QStringLiteral("nothing\r\nnew menu"));
    b.setText(QStringLiteral("menu"));
    Query q;
    q.folder = d + u'/';
    q.pattern = QStringLiteral("menu");
    // An open document stands in for its file. The key with "/./" and the folder's trailing slash
    // check that paths are compared by what they point to, not letter by letter. The hit moves
    // from 1:1 on disk to 2:5 in the open text.
    const FolderRun r =
        runSearch(q, {{d + "/a.html", a.snapshot()}, {d + "/./b.html", b.snapshot()}});
    QCOMPARE(r.rows, (QStringList{"a.html:2:5", "b.html:1:1"}));
    QCOMPARE(r.counts.binary, 0);
}

void TestFileSearch::unreadableFolder()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeBytes(d + "/a.html", "menu");
    Query q;
    q.pattern = QStringLiteral("menu");
    q.folder = d + "/missing";
    FolderRun r = runSearch(q);
    QCOMPARE(r.rows.size(), 1);
    // An error on the searched folder itself carries its full path, as there is no relative one to
    // show.
    QVERIFY2(r.rows.first().startsWith(d + "/missing!"), qPrintable(r.rows.first()));
    QCOMPARE(r.counts.failed, 1);

    // Permission bits don't hold root back, so the rest would fail there. QSKIP leaves the
    // function, and the missing folder has been checked by then.
    if (geteuid() == 0)
        QSKIP("root reads every folder");
    QVERIFY(QDir(d).mkpath(QStringLiteral("locked")));
    writeBytes(d + "/locked/b.html", "menu");
    QVERIFY(QFile::setPermissions(d + "/locked", QFileDevice::Permissions()));
    q.folder = d;
    r = runSearch(q);
    // Permissions come back before the comparisons, since a failing QCOMPARE returns at once and
    // the temporary directory could not then be emptied.
    QFile::setPermissions(d + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(r.rows.size(), 2);
    // A folder that can't be read gives one error row under its relative name and doesn't stop the
    // rest of the search.
    QCOMPARE(r.rows.at(0), QStringLiteral("a.html:1:1"));
    QVERIFY2(r.rows.at(1).startsWith(QStringLiteral("locked!")), qPrintable(r.rows.at(1)));
}

void TestFileSearch::manyFilesInOrder()
{
    // More files than the walker runs ahead of the findings handed on.
    QTemporaryDir dir;
    QStringList expected;
    for (const QString &sub : {QStringLiteral("a"), QStringLiteral("b")}) {
        QVERIFY(QDir(dir.path()).mkpath(sub));
        for (int i = 0; i < 2600; ++i) {
            // Padding to four digits makes the order of creation the order of names, so expected
            // can be built in the same loop.
            const QString name = sub + QStringLiteral("/f%1.html").arg(i, 4, 10, QLatin1Char('0'));
            writeBytes(dir.path() + u'/' + name, i % 7 ? "x menu" : "nothing");
            // Every seventh file, starting with 0, has no match: 372 of 2600 in each folder. Such
            // files must leave no gap or shift in the order, though four threads finish them in
            // varying order.
            if (i % 7)
                expected << name + QStringLiteral(":1:3");
        }
    }
    Query q;
    q.folder = dir.path();
    q.pattern = QStringLiteral("menu");
    const FolderRun r = runSearch(q, {}, 4);
    QCOMPARE(r.rows, expected);
    QCOMPARE(r.counts.searched, 5200);
}

void TestFileSearch::stopEndsTheSearch()
{
    QTemporaryDir dir;
    for (int i = 0; i < 300; ++i)
        writeBytes(dir.path() + QStringLiteral("/f%1.html").arg(i, 3, 10, QLatin1Char('0')),
                   QByteArray(20000, 'y') + "menu\n");
    Query q;
    q.folder = dir.path();
    q.pattern = QStringLiteral("menu");
    FileSearch search;
    QSignalSpy done(&search, &FileSearch::finished);
    // A single thread and 300 files of about 20 kB leave work to be done when stop() comes right
    // after start().
    QVERIFY(search.start(q, {}, 1));
    search.stop();
    // A stopped search still has to emit finished, and isRunning() must be false by then. A count
    // below 300 shows that it ended early and did not just run through.
    QVERIFY(done.wait(20000));
    QVERIFY(!search.isRunning());
    QVERIFY(search.counts().searched < 300);
}

// No GUI is needed, but the application object is, as waiting for signals runs an event loop. The
// moc file is included below because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestFileSearch)
#include "tst_filesearch.moc"
