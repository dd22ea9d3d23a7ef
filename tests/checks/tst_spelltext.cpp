/*
 * Checks which words of an HTML page are offered for spelling and which language the page
 * declares. The tables pair a small page with the words expected from it, in order, so both a
 * missing and a superfluous word fail. The scanner under test works on a piece of text at a time
 * and hands its state on to the next piece, which sameInPieces tries at many cuts of one line.
 */
#include "checks/spelltext.h"

#include <QTest>

class TestSpellText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
    void sameInPieces();
    void language_data();
    void language();
};

// Turns positions back into text by cutting them out of the page, so a word with a wrong start or
// length fails the comparison as well.
static QStringList wordsOf(const QString &page, bool comments)
{
    QStringList words;
    for (const checks::Word &w : checks::readableWords(page, comments))
        words << page.mid(w.start, w.length);
    return words;
}

void TestSpellText::choice_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("comments");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("text, not tags")
        << "<p class=\"uvod\">Dobrý <b>den</b></p>" << false << QStringList{"Dobrý", "den"};
    QTest::newRow("visible attributes")
        << "<img alt=\"Obrázek\" src=\"kocka.png\" title='Titulek'><input placeholder=Jméno "
           "aria-label=\"Pole\">"
        << false << QStringList{"Obrázek", "Titulek", "Jméno", "Pole"};
    QTest::newRow("attribute names unread") << "<p title>text</p>" << false << QStringList{"text"};
    QTest::newRow("meta description") << "<meta name=\"description\" content=\"Popis stránky\">"
                                      << false << QStringList{"Popis", "stránky"};
    QTest::newRow("other meta content")
        << "<meta name=\"keywords\" content=\"klíč\"><meta content=\"x\">" << false
        << QStringList{};
    QTest::newRow("content of another element")
        << "<div content=\"obsah\" name=\"description\">" << false << QStringList{};
    QTest::newRow("no CSS") << "<style>body { colr: red }</style><p style=\"colr:red\">ano</p>"
                            << false << QStringList{"ano"};
    // The "</p>" in the string must not end the script; nothing but its own end tag does, so
    // "slovo" is not read and "po" is.
    QTest::newRow("no script, even with a tag in a string")
        << "<script>var s = '</p>slovo';</script>po" << false << QStringList{"po"};
    QTest::newRow("script ends at its end tag in any case")
        << "<script>x</SCRIPT >za" << false << QStringList{"za"};
    // A "?>" inside a string does not end the PHP, while one behind "//" does. That is why reading
    // starts again at "světe" and not at the quote.
    QTest::newRow("no PHP") << "<p>Ahoj <?php echo \"svete ?>\"; // jo ?> světe</p>" << false
                            << QStringList{"Ahoj", "světe"};
    QTest::newRow("PHP inside a value")
        << "<img alt=\"Pes <?= $jmeno ?> spí\">" << false << QStringList{"Pes", "spí"};
    QTest::newRow("PHP block comment")
        << "<?php /* ?> */ $a; ?>text" << false << QStringList{"text"};
    QTest::newRow("comments off") << "<!-- poznámka -->text" << false << QStringList{"text"};
    QTest::newRow("comments on") << "<!-- poznámka -->text" << true
                                 << QStringList{"poznámka", "text"};
    QTest::newRow("doctype") << "<!DOCTYPE html>slovo" << false << QStringList{"slovo"};
    QTest::newRow("entities") << "a&nbsp;b &amp; c&#160;d" << false
                              << QStringList{"a", "b", "c", "d"};
    QTest::newRow("numbers, addresses, mail")
        << "rok 2024 x1 www.example.cz a@b.cz http://x.cz/y" << false << QStringList{"rok"};
    // An apostrophe is part of the word, a hyphen divides it in two.
    QTest::newRow("apostrophe and hyphen")
        << "don't česko-slovenský" << false << QStringList{"don't", "česko", "slovenský"};
    QTest::newRow("tag across lines") << "<img\nalt=\"Na\nřádcích\"\nsrc=x>konec" << false
                                      << QStringList{"Na", "řádcích", "konec"};
    QTest::newRow("name across a line break")
        << "<script\n>kod</script>text" << false << QStringList{"text"};
    QTest::newRow("stray less-than") << "a < b" << false << QStringList{"a", "b"};
}

void TestSpellText::choice()
{
    QFETCH(QString, page);
    QFETCH(bool, comments);
    QFETCH(QStringList, words);
    QCOMPARE(wordsOf(page, comments), words);
}

// A line handed over in pieces cut between non-word characters reads the same.
void TestSpellText::sameInPieces()
{
    const QString line =
        "<p title=\"Titulek\">Text<!-- x --><?= 1 ?>&amp;<script>a<b</script>konec";
    const checks::ReadableTextScanner scanner(false);
    QList<textengine::StyleSpan> whole;
    const auto end = scanner.highlight(line, 0, &whole);
    for (qsizetype cut = 1; cut < line.size(); ++cut) {
        // Such a cut would divide a word, for example "Te" and "xt". Other cuts are tried, also
        // those that leave a lone "<" at the end of the first piece.
        if (line.at(cut - 1).isLetterOrNumber() && line.at(cut).isLetterOrNumber())
            continue;
        QList<textengine::StyleSpan> a, b;
        const auto mid = scanner.highlight(QStringView(line).left(cut), 0, &a);
        // The second piece starts from the state the first one ended in and has to end in the same
        // state as the whole line.
        QCOMPARE(scanner.highlight(QStringView(line).mid(cut), mid, &b), end);
        QString readWhole, readPieces;
        for (const auto &s : whole)
            readWhole += line.mid(s.start, s.length);
        for (const auto &s : a)
            readPieces += line.mid(s.start, s.length);
        // Spans count from the start of their own piece, so the cut is added to get back to the
        // line.
        for (const auto &s : b)
            readPieces += line.mid(cut + s.start, s.length);
        // The joined texts are compared, not the spans, so a span divided at the cut does no harm.
        QCOMPARE(readPieces, readWhole);
    }
}

void TestSpellText::language_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("language");
    QTest::newRow("none") << "<html><p>a"
                          << "cs";
    QTest::newRow("english") << "<!DOCTYPE html>\n<html class=x lang=\"en\">"
                             << "en";
    // Element and attribute names are found in any case, and the language comes back in lower
    // case.
    QTest::newRow("region") << "<HTML LANG='en-GB'>"
                            << "en-gb";
    QTest::newRow("not another element") << "<html><p lang=\"de\">"
                                         << "cs";
}

void TestSpellText::language()
{
    QFETCH(QString, page);
    QFETCH(QString, language);
    QCOMPARE(checks::pageLanguage(page), language);
}

QTEST_GUILESS_MAIN(TestSpellText)
#include "tst_spelltext.moc"
