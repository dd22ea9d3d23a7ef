/*
 * Feeds whole pages and fragments with PHP to checks::checkHtml and looks at the findings that
 * come back. The data functions supply the rows for the two table-driven tests: one compares the
 * line and column of a finding, the other demands no findings at all around PHP blocks. The
 * remaining tests try the option switches and a message that stays in English. The expected texts
 * are Czech, and the shared page head shifts the line numbers in the rows that use it.
 */
#include "checks/htmlcheck.h"
#include "checks/phpmask.h"

#include <QTest>

using checks::HtmlFinding;

class TestHtmlCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findingPlaces_data();
    void findingPlaces();
    void phpBlocksStoodIn_data();
    void phpBlocksStoodIn();
    void options();
    void untranslatedKeepsCheckerText();
};

static const QString head =
    QStringLiteral("<!DOCTYPE html>\n<html lang=\"cs\"><head><title>t</title></head><body>\n");

// Where the finding whose message contains `what` stands: line and column from 0.
void TestHtmlCheck::findingPlaces_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("LF") << head + "<p>a\n<b>x</p>\n</body></html>\n"
                        << "chybí </b>" << 3 << 0;
    // CR LF must count as one line end: the expected place is the same 3:0 as in the row with
    // plain LF.
    QTest::newRow("CR LF")
        << QString(head + "<p>a\n<b>x</p>\n</body></html>\n").replace("\n", "\r\n") << "chybí </b>"
        << 3 << 0;
    QTest::newRow("lone CR")
        << QString(head + "<p>a\n<b>x</p>\n</body></html>\n").replace("\n", "\r") << "chybí </b>"
        << 3 << 0;
    // The BOM takes column 0, "<p>" columns 1 to 3 and "x" column 4, so "</i>" stands at 5.
    QTest::newRow("BOM counts on line 0")
        << QChar(0xFEFF) + QStringLiteral("<p>x</i>") << "nečekané </i>" << 0 << 5;
    QTest::newRow("tab is one column") << head + "\t\t<p>x</i></p>"
                                       << "nečekané </i>" << 2 << 6;
    // Columns count UTF-16 units: "<p>" takes 0 to 2, the letter outside the basic plane 3 and 4,
    // and "</i>" begins at 5.
    QTest::newRow("astral letter is two")
        << head + QString::fromUtf8("<p>\xF0\x9F\x98\x80</i></p>") << "nečekané </i>" << 2 << 5;
    QTest::newRow("after a PHP block") << head + "<?php\n$a = '?>'; // x ?>\n<p>x</i></p>"
                                       << "nečekané </i>" << 4 << 4;
    QTest::newRow("unknown element") << head + "<blink2>x</blink2>"
                                     << "<blink2> není známý prvek!" << 2 << 0;
}

void TestHtmlCheck::findingPlaces()
{
    QFETCH(QString, page);
    QFETCH(QString, what);
    QFETCH(int, line);
    QFETCH(int, column);
    const QList<HtmlFinding> findings = checks::checkHtml(page, {});
    QStringList seen;
    for (const HtmlFinding &f : findings) {
        seen << QStringLiteral("%1:%2 %3").arg(f.line).arg(f.column).arg(f.message);
        // The first finding that contains the text decides, and other findings on the page are
        // ignored. If none matches, the failure lists them with their places.
        if (f.message.contains(what)) {
            QCOMPARE(f.line, line);
            QCOMPARE(f.column, column);
            return;
        }
    }
    QFAIL(qPrintable("not found among: " + seen.join(" | ")));
}

// PHP blocks neither count as errors nor leave the HTML around them wrong.
void TestHtmlCheck::phpBlocksStoodIn_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("whole");
    QTest::newRow("echo in text") << "<p><?php echo $x; ?></p>" << true;
    QTest::newRow("short echo in text") << "<p><?= $x ?></p>" << true;
    QTest::newRow("address") << "<a href=\"<?= $url ?>\">odkaz</a>" << true;
    QTest::newRow("between attributes") << "<p <?php if ($a) echo 'class=\"x\"'; ?>>a</p>" << true;
    QTest::newRow("control flow between list items")
        << "<ul>\n<?php foreach ($a as $i): ?>\n<li>a</li>\n<?php endforeach; ?>\n</ul>" << true;
    // This row goes in without the page head, so it also shows that a piece starting with PHP is
    // not blamed for lacking a doctype or title.
    QTest::newRow("an included piece of a page")
        << "<?php // menu.php ?>\n<nav><a href=\"/\">Domů</a></nav>" << false;
    QTest::newRow("string holding ?>") << "<?php $s = \"?>\"; /* ?> */ ?><p>a</p>" << true;
}

void TestHtmlCheck::phpBlocksStoodIn()
{
    QFETCH(QString, body);
    QFETCH(bool, whole);
    const QString page = whole ? head + body + "\n</body></html>\n" : body;
    // The masked text must keep its length, otherwise places found in it would no longer fit the
    // page as written.
    QCOMPARE(checks::maskPhp(page).size(), page.size());
    const QList<HtmlFinding> findings = checks::checkHtml(page, {});
    QStringList messages;
    for (const HtmlFinding &f : findings)
        messages << f.message;
    QVERIFY2(findings.isEmpty(), qPrintable(messages.join(" | ")));
}

void TestHtmlCheck::options()
{
    // The page has two deliberate flaws: an image without alt, and "&nbsp" without its semicolon.
    const QString page = head + "<img src=\"a.png\"><p>a &nbsp b</p>\n</body></html>\n";
    auto levels = [&](checks::HtmlCheckOptions o) {
        QList<HtmlFinding::Level> l;
        for (const HtmlFinding &f : checks::checkHtml(page, o))
            l << f.level;
        return l;
    };
    // The first switch turns warnings on and the second the accessibility findings; each is tried
    // on and off against the same page.
    QVERIFY(levels({true, false}).contains(HtmlFinding::Level::Warning));
    QVERIFY(!levels({false, false}).contains(HtmlFinding::Level::Warning));
    QVERIFY(!levels({true, false}).contains(HtmlFinding::Level::Accessibility));
    bool alt = false;
    for (const HtmlFinding &f : checks::checkHtml(page, {true, true}))
        alt = alt || (f.level == HtmlFinding::Level::Accessibility && f.message.contains("alt"));
    QVERIFY(alt);
}

void TestHtmlCheck::untranslatedKeepsCheckerText()
{
    // A finding without a Czech text keeps the checker's own English one.
    const QList<HtmlFinding> findings =
        checks::checkHtml(head + "<a href=\"zvuk.wav\">zvuk</a></body></html>", {true, true});
    bool english = false;
    for (const HtmlFinding &f : findings)
        english = english || f.message.contains("audio missing text transcript (wav)");
    QVERIFY(english);
}

QTEST_GUILESS_MAIN(TestHtmlCheck)
#include "tst_htmlcheck.moc"
