// The command line: which action it asks for and which files, made absolute
// from the caller's working folder.

#include "app/commandline.h"

#include <QTest>

using commandline::Action;

// Checks how command line arguments become an action, an instance flag, absolute paths and an
// error text, and how raw argv bytes become strings. The table passes parse() a fixed working
// folder, /home/u/web, so the results do not depend on where the test runs. The remaining tests
// give arguments() hand-made argv arrays.
class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("newInstance");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");
        const int run = int(Action::Run), help = int(Action::Help), version = int(Action::Version),
                  error = int(Action::Error);

        QTest::newRow("nothing") << QStringList() << run << false << QStringList() << "";
        QTest::newRow("files in order, relative ones from the working folder")
            << QStringList{"b.css", "sub/a.html", "/srv/c.php"} << run << false
            << QStringList{"/home/u/web/b.css", "/home/u/web/sub/a.html", "/srv/c.php"} << "";
        // "../other/b.css" climbs one level from /home/u/web to /home/u/other/b.css, and "dir/"
        // loses its trailing slash.
        QTest::newRow("dots and doubled slashes cleaned")
            << QStringList{"./a.html", "../other/b.css", "/srv//x/./c.php", "dir/"} << run << false
            << QStringList{"/home/u/web/a.html", "/home/u/other/b.css", "/srv/x/c.php",
                           "/home/u/web/dir"}
            << "";
        QTest::newRow("a lone dash is a file")
            << QStringList{"-"} << run << false << QStringList{"/home/u/web/-"} << "";
        // The first "--" is consumed as the separator; the second comes after it and so becomes
        // the file /home/u/web/--.
        QTest::newRow("after -- everything is a file")
            << QStringList{"--", "--help", "-x", "--"} << run << false
            << QStringList{"/home/u/web/--help", "/home/u/web/-x", "/home/u/web/--"} << "";
        QTest::newRow("--new-instance among the files")
            << QStringList{"a", "--new-instance", "b"} << run << true
            << QStringList{"/home/u/web/a", "/home/u/web/b"} << "";
        // The file named before --help is not reported: the expected list is empty.
        QTest::newRow("--help") << QStringList{"a.html", "--help"} << help << false << QStringList()
                                << "";
        QTest::newRow("-h") << QStringList{"-h"} << help << false << QStringList() << "";
        QTest::newRow("--version")
            << QStringList{"--version"} << version << false << QStringList() << "";
        // Of two such options the earlier one decides: -v comes before --help, so the action is
        // Version.
        QTest::newRow("-v") << QStringList{"-v", "--help"} << version << false << QStringList()
                            << "";
        // The same order rule covers mistakes: --help comes first here and hides --bogus, while in
        // the next row --bogus comes first and the error wins.
        QTest::newRow("help before a mistake")
            << QStringList{"--help", "--bogus"} << help << false << QStringList() << "";
        QTest::newRow("unknown long option")
            << QStringList{"a.html", "--bogus", "--help"} << error << false << QStringList()
            << "neznámý přepínač „--bogus“";
        QTest::newRow("unknown short option")
            << QStringList{"-x"} << error << false << QStringList() << "neznámý přepínač „-x“";
        // The option is matched as a whole, so "=yes" makes it unknown and the flag stays false.
        QTest::newRow("a known option with a value")
            << QStringList{"--new-instance=yes"} << error << false << QStringList()
            << "neznámý přepínač „--new-instance=yes“";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        const commandline::Parsed parsed = commandline::parse(arguments, "/home/u/web");
        QTEST(int(parsed.action), "action");
        QTEST(parsed.newInstance, "newInstance");
        QTEST(parsed.files, "files");
        QTEST(parsed.error, "error");
    }

    void argumentsSkipTheProgramName()
    {
        // The count of 3 leaves out the closing nullptr. Options pass through unchanged here; only
        // parse() gives them a meaning.
        const char *argv[] = {"/usr/bin/kalto", "Stránka.html", "--help", nullptr};
        QCOMPARE(commandline::arguments(3, argv), QStringList({"Stránka.html", "--help"}));
    }

    // Bytes that are not UTF-8 would decode to another name: the argument is
    // held back and shown as its bytes.
    void aNameThatIsNotUtf8IsHeldBack()
    {
        // The byte FF cannot occur in UTF-8, while C3 A9 is a valid é. The shown form escapes just
        // the bad byte and keeps the é readable.
        const char *argv[] = {"kalto", "bad\xff\xc3\xa9.html", "ok.html", nullptr};
        QStringList undecodable;
        QCOMPARE(commandline::arguments(3, argv, &undecodable), QStringList({"ok.html"}));
        QCOMPARE(undecodable, QStringList({"bad\\xFFé.html"}));
    }
};

// No application object is created, as nothing here needs an event loop or widgets.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
