/*
 * Tests link checking in two separate halves. The first gives HTML or CSS text to
 * findLinkReferences and compares the addresses found, in the order they stand in the text. The
 * second asks a LinkChecker about single addresses, against a small site of empty files that
 * initTestCase builds once in a temporary folder. An empty problem text means the link is fine,
 * and the other expected texts are Czech.
 */
#include "checks/linkcheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLinkCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void references_data();
    void references();
    void problems_data();
    void problems();

private:
    QTemporaryDir m_site;
};

void TestLinkCheck::initTestCase()
{
    QVERIFY(m_site.isValid());
    const QDir root(m_site.path());
    QVERIFY(root.mkpath("obrazky"));
    QVERIFY(root.mkpath("clanky/2024"));
    // The capital in Logo.png, the space in "a b.jpg" and the accent in malý.png serve the rows on
    // letter case and percent encoding. The files stay empty because only their existence matters.
    for (const char *name : {"obrazky/Logo.png", "obrazky/a b.jpg", "obrazky/malý.png", "styl.css",
                             "clanky/2024/index.html", "index.html"}) {
        QFile f(root.filePath(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

void TestLinkCheck::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("css");
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("attributes") << "<a href=\"a.html\"><img src='b.png'><form action=c.php></form>"
                                << false << QStringList{"a.html", "b.png", "c.php"};
    QTest::newRow("names in any case, spaces around")
        << "<IMG SRC = \" b.png \">" << false << QStringList{"b.png"};
    // A comma ends an entry only after a descriptor: "b,c.png" stays one address, while "2x,d.png"
    // splits although no space follows the comma.
    QTest::newRow("srcset with descriptors") << "<img srcset=\"a.png 1x, b,c.png 2x,d.png\">"
                                             << false << QStringList{"a.png", "b,c.png", "d.png"};
    QTest::newRow("srcset width descriptors") << "<source srcset=\"m.jpg 480w,\n  l.jpg 1080w\">"
                                              << false << QStringList{"m.jpg", "l.jpg"};
    QTest::newRow("entities decoded")
        << "<a href=\"a&amp;b.html\">" << false << QStringList{"a&b.html"};
    // The addresses are expected without the quotes and spaces inside url(), "URL" counts in
    // capitals too, and the one in the CSS comment is left out.
    QTest::newRow("style element and attribute")
        << "<style>@import \"x.css\"; body{background:url( 'y.png' )} /* url(z.png) */</style>"
           "<p style=\"background: URL(w.gif)\">"
        << false << QStringList{"x.css", "y.png", "w.gif"};
    // With css set the whole text is a style sheet. The url(no) inside a quoted string is content,
    // not a link.
    QTest::newRow("style sheet")
        << "@import url(a.css);\n.x{content:\"url(no)\";background:url(b.png)}" << true
        << QStringList{"a.css", "b.png"};
    QTest::newRow("not in comments or scripts")
        << "<!-- <img src=a.png> --><script>var s = '<img src=b.png>';</script><img src=c.png>"
        << false << QStringList{"c.png"};
    // An address that PHP completes at run time is skipped whole, so ".png" is not reported as a
    // file. Markup inside an echo is not searched either.
    QTest::newRow("not what PHP writes")
        << "<img src=\"<?= $a ?>.png\"><?php echo '<img src=x.png>'; ?>" << false << QStringList{};
    QTest::newRow("other attributes")
        << "<a title=\"a.png\" data-src=\"b.png\">" << false << QStringList{};
}

void TestLinkCheck::references()
{
    QFETCH(QString, text);
    QFETCH(bool, css);
    QFETCH(QStringList, addresses);
    QStringList found;
    for (const checks::LinkReference &r : checks::findLinkReferences(text, css)) {
        // The address is decoded but offset and length cover the source text: "a&b.html" is
        // written as "a&amp;b.html". The whole address need not occur there, so only its first
        // character is looked for.
        found << r.address;
        // The offset and length point at the address as written.
        QVERIFY(text.mid(r.offset, r.length).contains(r.address.left(1)));
    }
    QCOMPARE(found, addresses);
}

void TestLinkCheck::problems_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("problem"); // empty: fine
    QTest::newRow("existing") << "obrazky/Logo.png"
                              << "";
    QTest::newRow("missing") << "obrazky/logo2.png"
                             << "Soubor neexistuje";
    // The message gives the name as it is on disk, so the author sees which spelling to use.
    QTest::newRow("case differs") << "obrazky/logo.png"
                                  << "Soubor neexistuje; velikostí písmen se liší „Logo.png“";
    // The folder is the part that differs here, so the message names "obrazky" and not the file,
    // whose own name is right.
    QTest::newRow("folder case differs") << "Obrazky/Logo.png"
                                         << "Soubor neexistuje; velikostí písmen se liší „obrazky“";
    QTest::newRow("dot dot") << "../clanky/2024/index.html"
                             << "";
    QTest::newRow("dot dot missing") << "../clanky/2023/index.html"
                                     << "Soubor neexistuje";
    QTest::newRow("absolute from the site root") << "/styl.css"
                                                 << "";
    // A ".." at the site root stays at the root, as in a browser, so this leads to styl.css in the
    // site's folder.
    QTest::newRow("absolute cannot leave the root") << "/../styl.css"
                                                    << "";
    QTest::newRow("absolute missing") << "/css/styl.css"
                                      << "Soubor neexistuje";
    QTest::newRow("query and fragment") << "../index.html?a=1#top"
                                        << "";
    QTest::newRow("fragment of a missing file") << "../nic.html#top"
                                                << "Soubor neexistuje";
    QTest::newRow("percent-encoded space") << "obrazky/a%20b.jpg"
                                           << "";
    // %C3%BD are the two UTF-8 bytes of "ý", so the address leads to malý.png.
    QTest::newRow("percent-encoded UTF-8") << "obrazky/mal%C3%BD.png"
                                           << "";
    QTest::newRow("folder") << "obrazky/"
                            << "";
    QTest::newRow("missing folder") << "videa/"
                                    << "Složka neexistuje";
    // The slash at the end asks for a folder, so an existing file of that name is still a problem.
    QTest::newRow("a file is not a folder") << "../styl.css/"
                                            << "Není to složka";
    // Without the fragment no path is left, and the link points into the document itself. The row
    // with only a query works the same way.
    QTest::newRow("only a fragment") << "#nahoru"
                                     << "";
    QTest::newRow("only a query") << "?strana=2"
                                  << "";
    // This row and the two after it lead off the site, so no file is expected for them and no
    // problem is reported.
    QTest::newRow("external") << "https://example.org/nic.png"
                              << "";
    QTest::newRow("no scheme, a host") << "//cdn.example.org/a.js"
                                       << "";
    QTest::newRow("mail") << "mailto:a@example.org"
                          << "";
}

void TestLinkCheck::problems()
{
    QFETCH(QString, address);
    QFETCH(QString, problem);
    // The document lies in clanky/, the left panel shows the site's folder.
    checks::LinkChecker inFolder(QDir(m_site.path()).filePath("clanky"), m_site.path());
    // Rows that name folders of the site root are written without "../" to stay readable. The
    // document lies one folder lower, so "obrazky/Logo.png" is checked as "../obrazky/Logo.png";
    // the other addresses go in as they stand.
    const QString relative = address.startsWith("obrazky/") || address.startsWith("Obrazky/") ||
                                     address.startsWith("videa/")
                                 ? "../" + address
                                 : address;
    QCOMPARE(inFolder.problem(relative), problem);
}

QTEST_GUILESS_MAIN(TestLinkCheck)
#include "tst_linkcheck.moc"
