#include "html/tagedit.h"
#include "textengine/textdocument.h"

#include <QTest>

using tagedit::MatchedTag;
using tagedit::Quote;
using tagedit::StartTag;
using tagedit::TagAttribute;
using textengine::TextDocument;

namespace {

// A text written with the caret as "|" and the expected tag between "«" and
// "»" (none when there are no marks); breaks become CR LF as in the model.
struct Marked
{
    QString text;
    qsizetype caret = 0;
    qsizetype offset = -1;
    qsizetype length = 0;

    explicit Marked(const QString &written)
    {
        text = written;
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QList<std::pair<qsizetype, QChar>> marks;
        for (QChar m : {u'|', u'«', u'»'})
            marks.append({text.indexOf(m), m});
        std::sort(marks.begin(), marks.end());
        qsizetype removed = 0;
        for (const auto &[at, m] : marks) {
            if (at < 0)
                continue;
            const qsizetype place = at - removed++;
            if (m == u'|')
                caret = place;
            else if (m == u'«')
                offset = place;
            else
                length = place - offset;
        }
        for (QChar m : {u'|', u'«', u'»'})
            text.remove(m);
    }
};

// The model with the text in pieces of three characters, inserted last first.
void buildFromPieces(TextDocument &doc, const QString &text)
{
    QStringList pieces;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = std::min<qsizetype>(3, text.size() - i);
        if (text.at(i + n - 1) == u'\r')
            ++n;
        pieces.append(text.mid(i, n));
        i += n;
    }
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
        doc.insert(0, pieces[i]);
}

// name="value", name='value', name=«value» unquoted, or the name alone.
QString describe(const QList<TagAttribute> &attributes)
{
    QStringList parts;
    for (const TagAttribute &a : attributes) {
        if (!a.hasValue) {
            parts.append(a.name);
            continue;
        }
        switch (a.quote) {
        case Quote::Double:
            parts.append(a.name + QStringLiteral("=\"") + a.value + u'"');
            break;
        case Quote::Single:
            parts.append(a.name + QStringLiteral("='") + a.value + u'\'');
            break;
        case Quote::None:
            parts.append(a.name + QStringLiteral("=«") + a.value + u'»');
            break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// "name:E" edit box, ":C" combo box, ":X" check box, ":N" a label only.
QList<elementdef::FilledAttribute> dialog(const QString &written)
{
    QList<elementdef::FilledAttribute> list;
    for (const QString &item : written.split(u' ', Qt::SkipEmptyParts)) {
        const QChar kind = item.back();
        const elementdef::FieldType type = kind == u'E'   ? elementdef::FieldType::Edit
                                           : kind == u'C' ? elementdef::FieldType::Combo
                                           : kind == u'X' ? elementdef::FieldType::Check
                                                          : elementdef::FieldType::None;
        list.append({item.chopped(2), type});
    }
    return list;
}

StartTag parse(const QString &tagText)
{
    return tagedit::startTagAt(tagText, 0, 1);
}

} // namespace

class TestTagEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        QTest::newRow("upper-case names") << "«<DIV CLASS=\"x\" ID=y|>»"
                                          << "DIV"
                                          << "CLASS=\"x\" | ID=«y»" << false;
        QTest::newRow("spanning lines") << "<p>\n«<img\n  src=\"a.png\"\n  alt=\"b\"|\n>»\n</p>"
                                        << "img"
                                        << "src=\"a.png\" | alt=\"b\"" << false;
        QTest::newRow("> inside double quotes") << "«<a title=\"a>b\" hr|ef=\"c\">»"
                                                << "a"
                                                << "title=\"a>b\" | href=\"c\"" << false;
        QTest::newRow("caret after a > inside single quotes") << "«<a title='a>|b'>»"
                                                              << "a"
                                                              << "title='a>b'" << false;
        QTest::newRow("caret right after <") << "x «<|p>»"
                                             << "p"
                                             << "" << false;
        QTest::newRow("caret right before >") << "«<p|>»"
                                              << "p"
                                              << "" << false;
        QTest::newRow("spaces around =") << "«<a href = \"x\" |>»"
                                         << "a"
                                         << "href=\"x\"" << false;
        QTest::newRow("empty values") << "«<img alt=\"\" s|rc= >»"
                                      << "img"
                                      << "alt=\"\" | src=«»" << false;
        QTest::newRow("self-closed") << "«<br cl|ass=\"x\" />»"
                                     << "br"
                                     << "class=\"x\"" << true;
        QTest::newRow("self-closed without a space") << "«<br|/>»"
                                                     << "br"
                                                     << "" << true;
        QTest::newRow("an unquoted value takes a slash before >") << "«<a href=x|/>»"
                                                                  << "a"
                                                                  << "href=«x/»" << false;
        QTest::newRow("slash inside an unquoted value") << "«<a href=/x/|>»"
                                                        << "a"
                                                        << "href=«/x/»" << false;
        QTest::newRow("custom element") << "«<my-el data-x=\"1\"|>»"
                                        << "my-el"
                                        << "data-x=\"1\"" << false;
        QTest::newRow("character references stay") << "«<a title=\"&quot;ž&quot;\"|>»"
                                                   << "a"
                                                   << "title=\"&quot;ž&quot;\"" << false;
        QTest::newRow("an attribute twice") << "«<p class=a class=b|>»"
                                            << "p"
                                            << "class=«a» | class=«b»" << false;
        QTest::newRow("a < in the text before") << "a < b «<i|>»"
                                                << "i"
                                                << "" << false;
        QTest::newRow("PHP inside values")
            << "«<a href=\"<?= $u ?>\" ti|tle=\"<?php echo \"x>y\"; "
               "?>\">»"
            << "a"
            << "href=\"<?= $u ?>\" | title=\"<?php echo \"x>y\"; ?>\"" << false;
        QTest::newRow("PHP among attributes")
            << "«<input <?php if ($c) echo 'checked'; ?> na|me=\"a\">»"
            << "input"
            << "<?php if ($c) echo 'checked'; ?> | name=\"a\"" << false;
        QTest::newRow("script start tag") << "«<script sr|c=\"a.js\">»</script>"
                                          << "script"
                                          << "src=\"a.js\"" << false;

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
        QTest::newRow("comment holding --") << "<!-- a -- <b|> -->"
                                            << ""
                                            << "" << false;
        QTest::newRow("doctype") << "<!DOC|TYPE html>"
                                 << ""
                                 << "" << false;
        QTest::newRow("script text") << "<script>if (a <b|) x = c > d;</script>"
                                     << ""
                                     << "" << false;
        QTest::newRow("PHP block") << "<?php $a = '<b|>'; ?>"
                                   << ""
                                   << "" << false;
        QTest::newRow("tag after a comment that holds a tag") << "<!-- <a -->«<b|>»"
                                                              << "b"
                                                              << "" << false;
        QTest::newRow("tag after script text") << "<script>a<b</script>«<i|>»"
                                               << "i"
                                               << "" << false;
        QTest::newRow("tag never closed") << "<p class=\"a|"
                                          << ""
                                          << "" << false;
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
        const QList<StartTag> tags = {tagedit::startTagAt(m.text, 100, m.caret + 100),
                                      tagedit::startTagAt(doc, m.caret)};
        for (qsizetype k = 0; k < tags.size(); ++k) {
            const StartTag &tag = tags[k];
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
            for (const TagAttribute &a : tag.attributes)
                QVERIFY(tag.text.mid(a.offset, a.length).startsWith(a.name));
        }
        // The dialog filled from the tag and left alone gives the tag back as it was.
        if (tags[0].isValid()) {
            QString fieldNames;
            QStringList seen;
            for (const TagAttribute &a : tags[0].attributes) {
                if (a.name.startsWith(QStringLiteral("<?")) || seen.contains(a.name))
                    continue;
                seen.append(a.name);
                fieldNames += a.name + (a.hasValue ? QStringLiteral(":E ") : QStringLiteral(":X "));
            }
            const auto list = dialog(fieldNames);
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
        const StartTag tag = tagedit::startTagAt(doc, at + 25);
        QCOMPARE(tag.offset, at);
        QCOMPARE(describe(tag.attributes), QStringLiteral("href=\"x>y\" | title='t'"));
        QVERIFY(
            !tagedit::startTagAt(doc, text.indexOf(QStringLiteral("<i>"), at - 100) + 1).isValid());
    }

    void matchingTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inTag");
        QTest::addColumn<bool>("endTag");

        QTest::newRow("start tag") << "<d|iv>a«</div>»" << true << false;
        QTest::newRow("nested") << "<d|iv><div></div>«</div>»</div>" << true << false;
        QTest::newRow("from the end tag") << "«<div>»<div></div></d|iv>" << true << true;
        QTest::newRow("from an inner end tag") << "<div>«<div>»</di|v></div>" << true << true;
        QTest::newRow("other elements between")
            << "<u|l><li><ul></ul></li>«</ul>»" << true << false;
        QTest::newRow("ignoring case") << "<DI|V>x«</div>»" << true << false;
        QTest::newRow("end tag inside a comment")
            << "<d|iv><!-- a > </div> -->«</div>»" << true << false;
        QTest::newRow("start tag inside a comment")
            << "«<div>»<!-- <div> --></di|v>" << true << true;
        QTest::newRow("end tag inside a value") << "<a| title=\"</a>\">x«</a>»" << true << false;
        QTest::newRow("script text")
            << "<scr|ipt>if (a<div) x=\"</div>\";«</script>»" << true << false;
        QTest::newRow("self-closed ones do not nest") << "<g|><g/>«</g>»" << true << false;
        QTest::newRow("spanning lines")
            << "«<div\n class=\"x\">»\n<p>\n</p>\n</di|v>" << true << true;
        QTest::newRow("void element") << "<b|r>" << true << false;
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
        const QList<MatchedTag> found = {tagedit::matchingTag(m.text, 100, m.caret + 100),
                                         tagedit::matchingTag(doc, m.caret)};
        for (qsizetype k = 0; k < found.size(); ++k) {
            const MatchedTag &f = found[k];
            const qsizetype base = k == 0 ? 100 : 0;
            QCOMPARE(f.tag.isValid(), inTag);
            QCOMPARE(f.endTag, endTag);
            if (inTag) {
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

    void fieldsFromTag()
    {
        const StartTag tag = parse(
            QStringLiteral("<INPUT Type=checkbox name='a b' checked disabled=\"disabled\" value>"));
        const auto list = dialog(QStringLiteral(
            "type:C name:E value:E checked:X disabled:X required:X title:E label:N"));
        const elementdef::Fields f = tagedit::fieldsFromTag(tag, list);
        QCOMPARE(f.combos, QStringList{QStringLiteral("checkbox")});
        QCOMPARE(f.edits, (QStringList{QStringLiteral("a b"), QString(), QString()}));
        QCOMPARE(f.checks, (QList<bool>{true, true, false}));
    }

    void rebuild_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("fields"); // in dialog order; "1"/"0" for check boxes
        QTest::addColumn<QString>("expected");

        QTest::newRow("a changed value")
            << "<a href=\"a.html\" title=\"t\">"
            << "href:E title:E" << QStringList{"b.html", "t"} << "<a href=\"b.html\" title=\"t\">";
        QTest::newRow("changed values get double quotes")
            << "<a href='a' id=x>"
            << "href:E id:E" << QStringList{"b", "y"} << "<a href=\"b\" id=\"y\">";
        QTest::newRow("a value holding double quotes")
            << "<a title=\"t\">"
            << "title:E" << QStringList{"say \"hi\""} << "<a title='say \"hi\"'>";
        QTest::newRow("an emptied box removes the attribute")
            << "<img src=\"a.png\"  alt=\"x\" width=10>"
            << "src:E alt:E width:E" << QStringList{"a.png", "", "10"}
            << "<img src=\"a.png\" width=10>";
        QTest::newRow("a cleared check box removes the attribute")
            << "<input type=checkbox checked disabled>"
            << "type:C checked:X disabled:X" << QStringList{"checkbox", "0", "1"}
            << "<input type=checkbox disabled>";
        QTest::newRow("new ones in dialog order before the end")
            << "<input name=\"a\" />"
            << "name:E type:C required:X size:E" << QStringList{"a", "text", "1", ""}
            << "<input name=\"a\" type=\"text\" required />";
        QTest::newRow("unknown attributes stay in their places")
            << "<div data-x='1' class=\"a\" onclick=\"f()\">"
            << "id:E class:E" << QStringList{"", "b"}
            << "<div data-x='1' class=\"b\" onclick=\"f()\">";
        QTest::newRow("names matched ignoring case")
            << "<IMG SRC=\"a.png\">"
            << "src:E" << QStringList{"b.png"} << "<IMG SRC=\"b.png\">";
        QTest::newRow("the first of two is the field's")
            << "<p class=\"a\" class=\"b\">"
            << "class:E" << QStringList{"c"} << "<p class=\"c\" class=\"b\">";
        QTest::newRow("a label without a field keeps its attribute")
            << "<x foo=\"1\">"
            << "foo:N" << QStringList{} << "<x foo=\"1\">";
        QTest::newRow("lines kept") << "<img\n  src=\"a.png\"\n  alt=\"x\"\n>"
                                    << "src:E alt:E" << QStringList{"a.png", "y"}
                                    << "<img\n  src=\"a.png\"\n  alt=\"y\"\n>";
        QTest::newRow("PHP among attributes kept")
            << "<input <?php echo $c; ?> name=a>"
            << "name:E" << QStringList{"b"} << "<input <?php echo $c; ?> name=\"b\">";
        QTest::newRow("a value for an attribute written alone")
            << "<td nowrap>"
            << "nowrap:E" << QStringList{"1"} << "<td nowrap=\"1\">";
        QTest::newRow("fewer fields than attributes")
            << "<a href=\"x\">"
            << "href:E title:E" << QStringList{"x"} << "<a href=\"x\">";
    }
    void rebuild()
    {
        QFETCH(QString, tag);
        QFETCH(QString, dialog);
        QFETCH(QStringList, fields);
        QFETCH(QString, expected);
        const StartTag parsed = parse(tag);
        QVERIFY(parsed.isValid());
        const auto list = ::dialog(dialog);
        elementdef::Fields f;
        qsizetype i = 0;
        for (const elementdef::FilledAttribute &a : list) {
            if (a.type == elementdef::FieldType::None || i >= fields.size())
                continue;
            const QString v = fields.at(i++);
            if (a.type == elementdef::FieldType::Edit)
                f.edits.append(v);
            else if (a.type == elementdef::FieldType::Combo)
                f.combos.append(v);
            else
                f.checks.append(v == u'1');
        }
        QCOMPARE(tagedit::rebuildStartTag(parsed, list, f), expected);
    }

    // New attributes are written exactly as the element dialog inserts them.
    void rebuildWritesAsTheDialog()
    {
        const auto list = dialog(QStringLiteral("href:E target:C hidden:X rel:C download:X"));
        elementdef::Fields f;
        f.edits = QStringList{QStringLiteral("a b.html")};
        f.combos = QStringList{QStringLiteral("_blank"), QString()};
        f.checks = QList<bool>{true, false};
        const QString inserted = u'<' + elementdef::build(QStringLiteral("a"), list, f, false).text;
        QCOMPARE(tagedit::rebuildStartTag(parse(QStringLiteral("<a>")), list, f), inserted);
    }

    void buildStartTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quotes kept, unquoted values quoted")
            << "<a href='x' title=\"y\" disabled width=10 />"
            << "<a href='x' title=\"y\" disabled width=\"10\" />";
        QTest::newRow("spacing made single") << "<p\n  class=\"a\"   id=b>"
                                             << "<p class=\"a\" id=\"b\">";
    }
    void buildStartTag()
    {
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        const StartTag parsed = parse(tag);
        QCOMPARE(tagedit::buildStartTag(parsed.name, parsed.attributes, parsed.selfClosed),
                 expected);
    }

    void buildStartTagQuotes()
    {
        QList<TagAttribute> attributes(3);
        attributes[0] = {QStringLiteral("a"), QStringLiteral("say \"x\""), true, Quote::Double};
        attributes[1] = {QStringLiteral("b"), QStringLiteral("it's"), true, Quote::Single};
        attributes[2] = {QStringLiteral("c"), QStringLiteral("1"), true, Quote::None};
        QCOMPARE(tagedit::buildStartTag(QStringLiteral("Q"), attributes, false),
                 QStringLiteral("<Q a='say \"x\"' b=\"it's\" c=\"1\">"));
    }
};

QTEST_GUILESS_MAIN(TestTagEdit)
#include "tst_tagedit.moc"
