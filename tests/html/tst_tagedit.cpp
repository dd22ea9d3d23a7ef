/*
 * Checks three ways of handling a start tag: reading it into dialog fields, writing changed fields
 * back into it, and building it afresh from its attributes. Tag text goes through parse() and a
 * compact dialog description through dialog(). Fields carry no names, so the tests pair each value
 * with an attribute by its position among fields of the same kind. Rebuilding must leave untouched
 * text as it was, while building afresh evens out the spacing.
 */
#include "html/tagedit.h"
#include "tests/support/tagtext.h"

#include <QTest>

using tagscan::Quote;
using tagscan::StartTag;
using tagscan::TagAttribute;
using tagtext::dialog;

namespace {

// The result may be invalid. rebuild() checks that first, so a mistyped tag in its table fails
// there and not in the comparison.
StartTag parse(const QString &tagText)
{
    return tagscan::startTagAt(tagText, 0, 1);
}

} // namespace

class TestTagEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldsFromTag()
    {
        // Covers the ways an attribute can be written: a capital in the name, no quotes, single
        // quotes, a name alone, and a value repeating the name.
        const StartTag tag = parse(
            QStringLiteral("<INPUT Type=checkbox name='a b' checked disabled=\"disabled\" value>"));
        const auto list = dialog(QStringLiteral(
            "type:C name:E value:E checked:X disabled:X required:X title:E label:N"));
        const elementdef::Fields f = tagedit::fieldsFromTag(tag, list);
        QCOMPARE(f.combos, QStringList{QStringLiteral("checkbox")});
        // One text for each E entry in dialog order: name, value, title. An attribute written
        // alone and a missing one both give empty text.
        QCOMPARE(f.edits, (QStringList{QStringLiteral("a b"), QString(), QString()}));
        // Presence is what ticks a box: checked stands alone, disabled has a value, required is
        // missing.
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
        // Both values change here. A value left as it was keeps its old quoting, as width=10 does
        // in the row on emptied boxes.
        QTest::newRow("changed values get double quotes")
            << "<a href='a' id=x>"
            << "href:E id:E" << QStringList{"b", "y"} << "<a href=\"b\" id=\"y\">";
        QTest::newRow("a value holding double quotes")
            << "<a title=\"t\">"
            << "title:E" << QStringList{"say \"hi\""} << "<a title='say \"hi\"'>";
        // The two spaces before alt go with it, so one space remains between src and width.
        QTest::newRow("an emptied box removes the attribute")
            << "<img src=\"a.png\"  alt=\"x\" width=10>"
            << "src:E alt:E width:E" << QStringList{"a.png", "", "10"}
            << "<img src=\"a.png\" width=10>";
        QTest::newRow("a cleared check box removes the attribute")
            << "<input type=checkbox checked disabled>"
            << "type:C checked:X disabled:X" << QStringList{"checkbox", "0", "1"}
            << "<input type=checkbox disabled>";
        // The empty size adds nothing, and the new attributes go in front of the space and slash
        // that end the tag.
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
        // The second class is left alone even though it has the same name.
        QTest::newRow("the first of two is the field's")
            << "<p class=\"a\" class=\"b\">"
            << "class:E" << QStringList{"c"} << "<p class=\"c\" class=\"b\">";
        // An N entry takes no value from the list, so an empty list is complete here.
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
        // title gets no value from the list and is not in the tag, so nothing is added for it.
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
        // The fetched string named dialog hides the function, so the global scope has to be named.
        const auto list = ::dialog(dialog);
        elementdef::Fields f;
        qsizetype i = 0;
        for (const elementdef::FilledAttribute &a : list) {
            // Entries without a field must not advance i, or later values would land in the wrong
            // attributes.
            if (a.type == elementdef::FieldType::None || i >= fields.size())
                continue;
            // For name:E type:C required:X size:E the values a, text, 1 and empty become edits {a,
            // empty}, combos {text} and checks {true}.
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
        // The kinds are mixed on purpose, so that an order by kind would differ from the dialog
        // order.
        const auto list = dialog(QStringLiteral("href:E target:C hidden:X rel:C download:X"));
        elementdef::Fields f;
        f.edits = QStringList{QStringLiteral("a b.html")};
        f.combos = QStringList{QStringLiteral("_blank"), QString()};
        f.checks = QList<bool>{true, false};
        // The text from build() starts at the element name, so the opening bracket is put in front
        // before comparing.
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
        // Just the name, attributes and closing flag are passed on, so line breaks and repeated
        // spaces of the source cannot survive.
        QCOMPARE(tagedit::buildStartTag(parsed.name, parsed.attributes, parsed.selfClosed),
                 expected);
    }

    void buildStartTagQuotes()
    {
        QList<TagAttribute> attributes(3);
        // The value contains the quote it asks for, so the other kind has to be used. The second
        // attribute is the same case the other way round, and the third has no quotes and gets
        // double ones.
        attributes[0] = {QStringLiteral("a"), QStringLiteral("say \"x\""), true, Quote::Double};
        attributes[1] = {QStringLiteral("b"), QStringLiteral("it's"), true, Quote::Single};
        attributes[2] = {QStringLiteral("c"), QStringLiteral("1"), true, Quote::None};
        QCOMPARE(tagedit::buildStartTag(QStringLiteral("Q"), attributes, false),
                 QStringLiteral("<Q a='say \"x\"' b=\"it's\" c=\"1\">"));
    }
};

// No widgets are used, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestTagEdit)
#include "tst_tagedit.moc"
