/*
 * Checks the functions that turn template files into menu entries and put the caret marker "||"
 * into a text or take it out. The text functions run from tables: a _data slot fills the rows, and
 * the slot of the same name without the suffix runs once per row. The folder functions work on
 * real files in a QTemporaryDir, which goes when the test returns. The last test reads the
 * templates shipped with the program, so one added without a marker fails here.
 */
#include "platform/textfile.h"
#include "tools/templates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestTemplates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nameFromFileName_data();
    void nameFromFileName();
    void menuCaption();
    void takeMarker_data();
    void takeMarker();
    void withMarker_data();
    void withMarker();
    void listsRegularTemplateFilesOnly();
    void saveFolderFallsBackToUserFolder();
    void shippedTemplatesHoldOneMarker();
};

void TestTemplates::nameFromFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "a.sbl"
                           << "a";
    QTest::newRow("x.y.sbl") << "x.y.sbl"
                             << "x.y";
    // Just the last extension goes, so dots inside a name survive: "a.b.c.sbl" gives "a.b.c", and
    // a name without a dot comes back whole.
    QTest::newRow("several dots") << "a.b.c.sbl"
                                  << "a.b.c";
    QTest::newRow("no dot") << "readme"
                            << "readme";
    QTest::newRow("leading dot only") << ".sbl"
                                      << "";
    QTest::newRow("upper-case extension") << "Page.SBL"
                                          << "Page";
    QTest::newRow("ampersand") << "R&D.sbl"
                               << "R&D";
    QTest::newRow("Czech") << QString::fromUtf8("Stránka.sbl") << QString::fromUtf8("Stránka");
}

void TestTemplates::nameFromFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QCOMPARE(templates::nameFromFileName(fileName), name);
}

void TestTemplates::menuCaption()
{
    // In a Qt menu a single "&" marks the next character as the shortcut and is not drawn, so each
    // one is doubled: "R&D & co" gives "R&&D && co".
    QCOMPARE(templates::menuCaption(QStringLiteral("R&D & co")), QStringLiteral("R&&D && co"));
    QCOMPARE(templates::menuCaption(QStringLiteral("x.y")), QStringLiteral("x.y"));
}

// A line break is this one character in the texts here, so it moves a position by one: in "<b>",
// break, "||x" the marker stands at 3 + 1 = 4.
static const QChar br = QChar::ParagraphSeparator;

void TestTemplates::takeMarker_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("rest");
    QTest::newRow("none") << "<p></p>" << -1 << "<p></p>";
    QTest::newRow("one") << "<p>||</p>" << 3 << "<p></p>";
    QTest::newRow("two: the first goes") << "<a>||</a>||" << 3 << "<a></a>||";
    QTest::newRow("three bars: the first two") << "a|||b" << 1 << "a|b";
    QTest::newRow("at the start") << "||<p>" << 0 << "<p>";
    QTest::newRow("at the end") << "<p>||" << 3 << "<p>";
    QTest::newRow("before a line break")
        << QString(QStringLiteral("<b>||") + br + QStringLiteral("x")) << 3
        << QString(QStringLiteral("<b>") + br + QStringLiteral("x"));
    QTest::newRow("after a line break")
        << QString(QStringLiteral("<b>") + br + QStringLiteral("||x")) << 4
        << QString(QStringLiteral("<b>") + br + QStringLiteral("x"));
    QTest::newRow("bars split by a line break")
        << QString(QStringLiteral("|") + br + QStringLiteral("|")) << -1
        << QString(QStringLiteral("|") + br + QStringLiteral("|"));
    QTest::newRow("second line between tags")
        << QString(QStringLiteral("<html>") + br + QStringLiteral("<b>||</b>")) << 10
        << QString(QStringLiteral("<html>") + br + QStringLiteral("<b></b>"));
}

void TestTemplates::takeMarker()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, rest);
    // takeMarker() changes its argument in place and returns where the marker stood, or -1 with
    // the text left as it was, so both are compared.
    QCOMPARE(templates::takeMarker(text), position);
    QCOMPARE(text, rest);
}

void TestTemplates::withMarker_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty text") << "" << 0 << "||";
    QTest::newRow("start") << "abc" << 0 << "||abc";
    QTest::newRow("middle") << "abc" << 1 << "a||bc";
    QTest::newRow("end") << "abc" << 3 << "abc||";
    QTest::newRow("past the end") << "abc" << 9 << "abc||";
    QTest::newRow("at a line break")
        << QString(QStringLiteral("ab") + br + QStringLiteral("c")) << 2
        << QString(QStringLiteral("ab||") + br + QStringLiteral("c"));
}

void TestTemplates::withMarker()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, result);
    const QString marked = templates::withMarker(text, position);
    QCOMPARE(marked, result);
    // Taking the marker out again gives the text and the spot back.
    QString back = marked;
    // A position past the end is clamped on insertion, so 9 in "abc" comes back as 3. The round
    // trip needs texts without bars: one just before the spot would be taken for the marker's
    // first.
    QCOMPARE(templates::takeMarker(back), qMin(position, int(text.size())));
    QCOMPARE(back, text);
}

static void touch(const QString &path)
{
    // A failed QVERIFY returns from touch() alone, not from the test that called it. The empty
    // file is closed when f is destroyed.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TestTemplates::listsRegularTemplateFilesOnly()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + QStringLiteral("/b.sbl"));
    touch(d + QStringLiteral("/a.sbl"));
    touch(d + QStringLiteral("/x.y.sbl"));
    touch(d + QStringLiteral("/Upper.SBL"));
    touch(d + QStringLiteral("/R&D.sbl"));
    touch(d + QStringLiteral("/notes.txt"));
    touch(d + QStringLiteral("/.hidden.sbl"));
    QVERIFY(QDir(d).mkdir(QStringLiteral("folder.sbl")));

    const QList<templates::Entry> entries = templates::list(d);
    QStringList names, files;
    for (const auto &e : entries) {
        names << e.name;
        files << QFileInfo(e.path).fileName();
    }
    // The order ignores case: by character code "R&D" and "Upper" would come before "a". The text
    // file, the hidden file and the folder named like a template are left out.
    QCOMPARE(names, QString::fromUtf8("a,b,R&D,Upper,x.y").split(QLatin1Char(',')));
    QCOMPARE(files,
             QString::fromUtf8("a.sbl,b.sbl,R&D.sbl,Upper.SBL,x.y.sbl").split(QLatin1Char(',')));
    QVERIFY(templates::list(d + QStringLiteral("/missing")).isEmpty());
}

void TestTemplates::saveFolderFallsBackToUserFolder()
{
    QTemporaryDir tmp;
    const QString program = tmp.path() + QStringLiteral("/program/sablony");
    const QString user = tmp.path() + QStringLiteral("/user/share/sablony");
    QString error;
    // Missing beside the program: the user's folder, created.
    QCOMPARE(templates::saveFolder(program, user, error), user);
    QVERIFY(QFileInfo(user).isDir());
    QVERIFY(QDir().mkpath(program));
    QCOMPARE(templates::saveFolder(program, user, error), program);
    // Root may write into a folder whatever its permission bits, so the read-only case can be
    // tried only as another user.
    if (geteuid() != 0) {
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(templates::saveFolder(program, user, error), user);
    }
    // Nowhere to go.
    touch(tmp.path() + QStringLiteral("/file"));
    // A plain file can neither serve as the folder nor have one made below it, so both choices
    // fail: the path is empty and error holds the reason.
    QVERIFY(templates::saveFolder(tmp.path() + QStringLiteral("/file"),
                                  tmp.path() + QStringLiteral("/file/sablony"), error)
                .isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestTemplates::shippedTemplatesHoldOneMarker()
{
    const QList<templates::Entry> entries =
        templates::list(QStringLiteral(KALTO_SHIPPED_TEMPLATES));
    QVERIFY(entries.size() >= 4);
    for (const auto &e : entries) {
        QByteArray bytes;
        QString error;
        QVERIFY2(textfile::readFile(e.path, bytes, error), qPrintable(error));
        QString text = textfile::decode(bytes).text.toString();
        // This call also removes the first marker from text, so the check after it finds a second
        // one. Together they ask for exactly one.
        QVERIFY2(templates::takeMarker(text) >= 0, qPrintable(e.path));
        QVERIFY2(!text.contains(templates::marker()), qPrintable(e.path));
    }
}

QTEST_APPLESS_MAIN(TestTemplates)
#include "tst_templates.moc"
