/*
 * Tests finding the HTML start tag around a caret and finding the tag that pairs with the one
 * under the caret. Rows are written as marked text: | stands for the caret and « » enclose the
 * range the scan must return, so a row without « » expects no result. Both data-driven tests ask
 * the same question twice, once of a string that begins at offset 100 and once of a TextDocument,
 * and hold both answers to the same expectation. A further test looks up a tag near the end of a
 * long document.
 */
#include "html/tagedit.h"
#include "tests/support/tagtext.h"
#include "textengine/tagscan.h"
#include "textengine/textdocument.h"

#include <QTest>

using tagscan::MatchedTag;
using tagscan::Quote;
using tagscan::StartTag;
using tagscan::TagAttribute;
using textengine::TextDocument;

using namespace tagtext;

// Qt Test runs the private slots as test functions and pairs a slot with its rows by name, so
// startTag_data() feeds startTag() and matchingTag_data() feeds matchingTag(). Renaming one of a
// pair without the other leaves the test without its rows.
class TestTagScan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The attributes column holds what describe() returns for the parsed list: entries joined with
    // " | " and quotes kept as typed. This column never goes through Marked, so « » here do not
    // mark a range; they enclose a value written without quotes.
    void startTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("selfClosed");

        QTest::newRow("double quotes") << "<p>«<a hr|ef=\"a.html\" title=\"Úvod\">»x</a>"
                                       << "a"
                                       << "href=\"a.html\" | title=\"Úvod\"" << false;
        QTest::newRow("single quotes") << "«<img src='p.png' al|t='a \"b\"'>»"
                                       << "img"
                                       << "src='p.png' | alt='a \"b\"'" << false;
        QTest::newRow("no quotes") << "«<td width=100 al|ign=left>»"
                                   << "td"
                                   << "width=«100» | align=«left»" << false;
        QTest::newRow("boolean attributes") << "«<input type=\"checkbox\" checked disab|led>»"
                                            << "input"
                                            << "type=\"checkbox\" | checked | disabled" << false;
        // Names keep the case they were typed in. The test body derives the expected lowerName
        // from the name column, here "div" from "DIV".
        QTest::newRow("upper-case names") << "«<DIV CLASS=\"x\" ID=y|>»"
                                          << "DIV"
                                          << "CLASS=\"x\" | ID=«y»" << false;
        QTest::newRow("spanning lines") << "<p>\n«<img\n  src=\"a.png\"\n  alt=\"b\"|\n>»\n</p>"
                                        << "img"
                                        << "src=\"a.png\" | alt=\"b\"" << false;
        // A > inside quotes belongs to the value, so the tag must run on to the last >. The next
        // row puts the caret after such a >, where a scan that ignores quotes would take the caret
        // to be in text.
        QTest::newRow("> inside double quotes") << "«<a title=\"a>b\" hr|ef=\"c\">»"
                                                << "a"
                                                << "title=\"a>b\" | href=\"c\"" << false;
        QTest::newRow("caret after a > inside single quotes") << "«<a title='a>|b'>»"
                                                              << "a"
                                                              << "title='a>b'" << false;
        // This row and the next fix the tightest caret positions that still count as inside: just
        // after < and just before >. The rows "before <" and "after >" lie one step further out
        // and expect nothing.
        QTest::newRow("caret right after <") << "x «<|p>»"
                                             << "p"
                                             << "" << false;
        QTest::newRow("caret right before >") << "«<p|>»"
                                              << "p"
                                              << "" << false;
        QTest::newRow("spaces around =") << "«<a href = \"x\" |>»"
                                         << "a"
                                         << "href=\"x\"" << false;
        // An empty value differs from no value: src= is described as src=«», while checked in the
        // boolean row is described by its name alone.
        QTest::newRow("empty values") << "«<img alt=\"\" s|rc= >»"
                                      << "img"
                                      << "alt=\"\" | src=«»" << false;
        QTest::newRow("self-closed") << "«<br cl|ass=\"x\" />»"
                                     << "br"
                                     << "class=\"x\"" << true;
        QTest::newRow("self-closed without a space") << "«<br|/>»"
                                                     << "br"
                                                     << "" << true;
        // The slash is part of the unquoted value, which becomes x/, so selfClosed stays false. In
        // <br/> the slash follows the tag name and does set it.
        QTest::newRow("an unquoted value takes a slash before >") << "«<a href=x|/>»"
                                                                  << "a"
                                                                  << "href=«x/»" << false;
        QTest::newRow("slash inside an unquoted value") << "«<a href=/x/|>»"
                                                        << "a"
                                                        << "href=«/x/»" << false;
        QTest::newRow("custom element") << "«<my-el data-x=\"1\"|>»"
                                        << "my-el"
                                        << "data-x=\"1\"" << false;
        // Values are kept as source text. If &quot; were decoded, the value would hold bare quotes
        // and the tag could not be written back unchanged.
        QTest::newRow("character references stay") << "«<a title=\"&quot;ž&quot;\"|>»"
                                                   << "a"
                                                   << "title=\"&quot;ž&quot;\"" << false;
        // Repeated attributes stay in the list in source order, which the rebuild check in
        // startTag() relies on as well.
        QTest::newRow("an attribute twice") << "«<p class=a class=b|>»"
                                            << "p"
                                            << "class=«a» | class=«b»" << false;
        // A < followed by a space opens no tag. Otherwise the scan would start a tag at "< b" and
        // miss the <i> under the caret.
        QTest::newRow("a < in the text before") << "a < b «<i|>»"
                                                << "i"
                                                << "" << false;
        // Quotes and > inside a PHP block end neither the value nor the tag, so the inner "x>y"
        // has to be skipped as part of the title value.
        QTest::newRow("PHP inside values")
            << "«<a href=\"<?= $u ?>\" ti|tle=\"<?php echo \"x>y\"; "
               "?>\">»"
            << "a"
            << "href=\"<?= $u ?>\" | title=\"<?php echo \"x>y\"; ?>\"" << false;
        // A PHP block standing between attributes is listed as an entry of its own, with the whole
        // block as its name. The test body recognises such entries by their leading "<?".
        QTest::newRow("PHP among attributes")
            << "«<input <?php if ($c) echo 'checked'; ?> na|me=\"a\">»"
            << "input"
            << "<?php if ($c) echo 'checked'; ?> | name=\"a\"" << false;
        QTest::newRow("script start tag") << "«<script sr|c=\"a.js\">»</script>"
                                          << "script"
                                          << "src=\"a.js\"" << false;

        // From here on most rows expect an invalid tag. Their name and attributes are left empty
        // because the test body skips those comparisons when nothing is found.
        QTest::newRow("before <") << "|<p>"
                                  << ""
                                  << "" << false;
        QTest::newRow("after >") << "<p>|"
                                 << ""
                                 << "" << false;
        QTest::newRow("in the text") << "<p>te|xt</p>"
                                     << ""
                                     << "" << false;
        QTest::newRow("end tag") << "<p>x</|p>"
                                 << ""
                                 << "" << false;
        QTest::newRow("comment") << "<!-- a > b <a hr|ef=\"x\"> -->"
                                 << ""
                                 << "" << false;
        // A bare -- does not end a comment; the caret is still inside it until -->.
        QTest::newRow("comment holding --") << "<!-- a -- <b|> -->"
                                            << ""
                                            << "" << false;
        QTest::newRow("doctype") << "<!DOC|TYPE html>"
                                 << ""
                                 << "" << false;
        // Script content is plain text up to </script>, so "<b) x = c >" is no tag although it has
        // both brackets.
        QTest::newRow("script text") << "<script>if (a <b|) x = c > d;</script>"
                                     << ""
                                     << "" << false;
        QTest::newRow("PHP block") << "<?php $a = '<b|>'; ?>"
                                   << ""
                                   << "" << false;
        // The unfinished <a inside the comment must not swallow what follows: the comment ends at
        // --> and scanning resumes there with <b>. The next row asks the same of a stray <b before
        // </script>.
        QTest::newRow("tag after a comment that holds a tag") << "<!-- <a -->«<b|>»"
                                                              << "b"
                                                              << "" << false;
        QTest::newRow("tag after script text") << "<script>a<b</script>«<i|>»"
                                               << "i"
                                               << "" << false;
        QTest::newRow("tag never closed") << "<p class=\"a|"
                                          << ""
                                          << "" << false;
        // The > falls inside the open quote, so it cannot close the tag, and the text ends without
        // another.
        QTest::newRow("quote never closed") << "<p title=\"a>|b"
                                            << ""
                                            << "" << false;
    }
    void startTag()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, attributes);
        QFETCH(bool, selfClosed);
        const Marked m(text);
        TextDocument doc;
        buildFromPieces(doc, m.text);
        // A piece of the text that starts at offset 100 of a document, and the model.
        const QList<StartTag> tags = {tagscan::startTagAt(m.text, 100, m.caret + 100),
                                      tagscan::startTagAt(doc, m.caret)};
        for (qsizetype k = 0; k < tags.size(); ++k) {
            const StartTag &tag = tags[k];
            // Results come back in the coordinates of the caret passed in. For the first row the
            // tag starts at 3 and the caret is at 8, so the string call gets 108 and must answer
            // 103, while the document call gets 8 and must answer 3.
            const qsizetype base = k == 0 ? 100 : 0;
            QCOMPARE(tag.isValid(), m.offset >= 0);
            if (!tag.isValid())
                continue;
            QCOMPARE(tag.offset, m.offset + base);
            QCOMPARE(tag.text, m.text.mid(m.offset, m.length));
            QCOMPARE(tag.name, name);
            QCOMPARE(tag.lowerName, name.toLower());
            QCOMPARE(describe(tag.attributes), attributes);
            QCOMPARE(tag.selfClosed, selfClosed);
            // Attribute offsets count from the start of the tag, not of the text, so they index
            // tag.text directly and need no base.
            for (const TagAttribute &a : tag.attributes)
                QVERIFY(tag.text.mid(a.offset, a.length).startsWith(a.name));
        }
        // The dialog filled from the tag and left alone gives the tag back as it was.
        if (tags[0].isValid()) {
            // Builds the field list for the dialog from the tag itself, with :E for an attribute
            // that has a value and :X for one without. The boolean attributes row gives "type:E
            // checked:X disabled:X ".
            QString fieldNames;
            QStringList seen;
            for (const TagAttribute &a : tags[0].attributes) {
                // PHP blocks get no field, and a repeated name gets one field. The rebuilt tag
                // must still contain both the block and the second class=b.
                if (a.name.startsWith(QStringLiteral("<?")) || seen.contains(a.name))
                    continue;
                seen.append(a.name);
                fieldNames += a.name + (a.hasValue ? QStringLiteral(":E ") : QStringLiteral(":X "));
            }
            const auto list = dialog(fieldNames);
            // The comparison is with the exact source text, so spacing such as href = "x" and the
            // original quoting have to survive the round trip too.
            QCOMPARE(tagedit::rebuildStartTag(tags[0], list, tagedit::fieldsFromTag(tags[0], list)),
                     tags[0].text);
        }
    }

    // A tag far into a long document is found in the model without reading
    // it all, and the reading from a line start before the caret holds.
    void startTagDeepInDocument()
    {
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("<p class=\"x\">řádek %1 <!-- <i> --></p>\r\n").arg(i);
        const qsizetype at = text.size();
        text += QStringLiteral("<a\r\n href=\"x>y\"\r\n title='t'>odkaz</a>");
        TextDocument doc;
        doc.setText(text);
        // The caret lands before the t in title='t', on the third line of the tag. Starting at the
        // caret's own line would miss the <a, and the > in "x>y" lies on the line between. Offsets
        // count \r\n as two characters, as in the string.
        const StartTag tag = tagscan::startTagAt(doc, at + 25);
        QCOMPARE(tag.offset, at);
        QCOMPARE(describe(tag.attributes), QStringLiteral("href=\"x>y\" | title='t'"));
        // The search starts 100 characters before the tag and finds an <i> inside a comment of one
        // of the last lines; adding 1 puts the caret just after its <. Nothing may be found there,
        // however far back the scan begins.
        QVERIFY(
            !tagscan::startTagAt(doc, text.indexOf(QStringLiteral("<i>"), at - 100) + 1).isValid());
    }

    // Here « » mark the partner tag, not the one under the caret. inTag says whether the caret is
    // in a tag at all and endTag whether that tag is an end tag, so a row can have inTag true and
    // still expect no partner.
    void matchingTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inTag");
        QTest::addColumn<bool>("endTag");

        QTest::newRow("start tag") << "<d|iv>a«</div>»" << true << false;
        // Nested elements of the same name are counted: the inner <div> uses up the first </div>,
        // the second one matches, and the surplus third is left alone.
        QTest::newRow("nested") << "<d|iv><div></div>«</div>»</div>" << true << false;
        QTest::newRow("from the end tag") << "«<div>»<div></div></d|iv>" << true << true;
        QTest::newRow("from an inner end tag") << "<div>«<div>»</di|v></div>" << true << true;
        QTest::newRow("other elements between")
            << "<u|l><li><ul></ul></li>«</ul>»" << true << false;
        QTest::newRow("ignoring case") << "<DI|V>x«</div>»" << true << false;
        QTest::newRow("end tag inside a comment")
            << "<d|iv><!-- a > </div> -->«</div>»" << true << false;
        // Searching backwards must also skip comments, although from that side the <div> in the
        // comment is met first.
        QTest::newRow("start tag inside a comment")
            << "«<div>»<!-- <div> --></di|v>" << true << true;
        QTest::newRow("end tag inside a value") << "<a| title=\"</a>\">x«</a>»" << true << false;
        QTest::newRow("script text")
            << "<scr|ipt>if (a<div) x=\"</div>\";«</script>»" << true << false;
        // <g/> opens nothing. If it were counted, the single </g> would close it and the outer <g>
        // would have no partner.
        QTest::newRow("self-closed ones do not nest") << "<g|><g/>«</g>»" << true << false;
        QTest::newRow("spanning lines")
            << "«<div\n class=\"x\">»\n<p>\n</p>\n</di|v>" << true << true;
        QTest::newRow("void element") << "<b|r>" << true << false;
        // A void element has no partner even when an end tag for it follows. The tag under the
        // caret is still reported.
        QTest::newRow("void element with an end tag after it")
            << "<im|g src=x></img>" << true << false;
        QTest::newRow("self-closed") << "<svg><pa|th d=\"M0\"/></svg>" << true << false;
        QTest::newRow("end tag of a void element") << "<br></b|r>" << true << true;
        QTest::newRow("no end tag") << "<d|iv><p></p>" << true << false;
        QTest::newRow("no start tag") << "<p></d|iv>" << true << true;
        QTest::newRow("outside a tag") << "<div>|x</div>" << false << false;
        QTest::newRow("in a comment") << "<!-- <d|iv> --></div>" << false << false;
    }
    void matchingTag()
    {
        QFETCH(QString, text);
        QFETCH(bool, inTag);
        QFETCH(bool, endTag);
        const Marked m(text);
        TextDocument doc;
        buildFromPieces(doc, m.text);
        const QList<MatchedTag> found = {tagscan::matchingTag(m.text, 100, m.caret + 100),
                                         tagscan::matchingTag(doc, m.caret)};
        for (qsizetype k = 0; k < found.size(); ++k) {
            const MatchedTag &f = found[k];
            const qsizetype base = k == 0 ? 100 : 0;
            QCOMPARE(f.tag.isValid(), inTag);
            QCOMPARE(f.endTag, endTag);
            if (inTag) {
                // Rows do not mark the tag under the caret, so it is checked by its shape: it
                // begins with <, its last character is > and the caret lies strictly between its
                // ends. For <d|iv> that means offset 0, length 5 and caret 2.
                QCOMPARE(m.text.at(f.tag.offset - base), u'<');
                QCOMPARE(m.text.at(f.tag.offset - base + f.tag.length - 1), u'>');
                QVERIFY(f.tag.offset - base < m.caret &&
                        m.caret < f.tag.offset - base + f.tag.length);
            }
            QCOMPARE(f.match.isValid(), m.offset >= 0);
            if (f.match.isValid()) {
                QCOMPARE(f.match.offset, m.offset + base);
                QCOMPARE(f.match.length, m.length);
            }
        }
    }
};

// The tests need no windows, so a main without a GUI application is enough. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTagScan)
#include "tst_tagscan.moc"
