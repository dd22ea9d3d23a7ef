/*
 * Checks the functions that turn an element's attribute definitions into dialog fields and the
 * filled fields into tag text. The tests follow the data: a definition is parsed into field type,
 * wizard and payload, a payload is split into proposals, the filled values are joined into a tag,
 * and a chosen file becomes a path relative to the document; labels are shortened to fit a width.
 * Qt Test runs a test once for each row of its _data function, and the rows state the rules as
 * examples.
 */
#include "html/elementdef.h"

#include <QTest>

using namespace elementdef;

// Read as UTF-8 because the expected labels contain the ellipsis character.
static QStringList L(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *i : items)
        list.append(QString::fromUtf8(i));
    return list;
}

static FilledAttribute F(const char *name, FieldType type)
{
    return {QString::fromUtf8(name), type};
}

// Qt Test carries the columns of a data table as meta types, so both types must be declared before
// parseDefinition_data() uses them.
Q_DECLARE_METATYPE(elementdef::FieldType)
Q_DECLARE_METATYPE(elementdef::Wizard)

class TestElementDef : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseDefinition_data();
    void parseDefinition();
    void proposals_data();
    void proposals();
    void elementText_data();
    void elementText();
    void wizardPaths_data();
    void wizardPaths();
    void labelsStayDistinct_data();
    void labelsStayDistinct();
};

// A definition is read by position: the first character gives the field type, the second the
// wizard, the rest is the payload. In cfa|b, c makes a combo box, f the file wizard, and a|b is
// left over. Both letters count in either case, and a definition may end early, as e and X do.
void TestElementDef::parseDefinition_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<Wizard>("wizard");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("checked");
    auto row = [](const char *name, const char *def, FieldType t, Wizard w, const char *payload,
                  bool checked = false) {
        QTest::newRow(name) << QString::fromUtf8(def) << t << w << QString::fromUtf8(payload)
                            << checked;
    };
    row("one lower-case letter: plain edit", "e", FieldType::Edit, Wizard::None, "");
    row("Ec: edit with colour button", "Ec", FieldType::Edit, Wizard::Colour, "");
    row("E0abc: edit starting with abc", "E0abc", FieldType::Edit, Wizard::None, "abc");
    row("EP picture", "EP", FieldType::Edit, Wizard::Picture, "");
    row("cf lower-case file combo", "cfa|b", FieldType::Combo, Wizard::File, "a|b");
    row("CC colour combo, no proposals", "CC", FieldType::Combo, Wizard::Colour, "");
    row("unknown wizard character", "CZred", FieldType::Combo, Wizard::None, "red");
    row("X0 unticked", "X0", FieldType::Check, Wizard::None, "");
    row("X unticked", "X", FieldType::Check, Wizard::None, "");
    // The first payload character decides the tick: X01 has a 1 there, X0x1 has an x, and the
    // later 1 does not matter.
    row("X01 ticked", "X01", FieldType::Check, Wizard::None, "1", true);
    row("X0x1: only position 3 counts", "X0x1", FieldType::Check, Wizard::None, "x1", false);
    row("XC: check boxes get no wizard", "XC1", FieldType::Check, Wizard::None, "1", true);
    row("Z0abc: label only", "Z0abc", FieldType::None, Wizard::None, "abc");
    row("00 default: label only", "00", FieldType::None, Wizard::None, "");
    row("empty value: label only", "", FieldType::None, Wizard::None, "");
    // The literal is split because a hexadecimal escape takes in all hex digits that follow it;
    // the 0 would otherwise join the last byte of the letter.
    row("non-ASCII letter is not upper-cased",
        "\xc3\xa9"
        "0x",
        FieldType::None, Wizard::None, "x");
}

void TestElementDef::parseDefinition()
{
    QFETCH(QString, definition);
    const Attribute a = parse(definition);
    QTEST(a.type, "type");
    QTEST(a.wizard, "wizard");
    QTEST(a.payload, "payload");
    QTEST(a.checked, "checked");
    // fieldType() reads the type alone and has to agree with the full parse.
    QCOMPARE(fieldType(definition), a.type);
}

// A bar separates only when the value before it has at least one character; at the start of a
// value it belongs to the value. So in ||| the first bar is a value, the second separates and the
// third is a value again. Nothing is added when the text ends right after a separator.
void TestElementDef::proposals_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("plain") << "red|green|blue" << L({"red", "green", "blue"});
    QTest::newRow("trailing bar adds nothing") << "red|green|" << L({"red", "green"});
    QTest::newRow("double bar starts a value") << "red||green" << L({"red", "|green"});
    QTest::newRow("leading bar belongs to the value") << "|red" << L({"|red"});
    QTest::newRow("single character") << "q" << L({"q"});
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only bars") << "|||" << L({"|", "|"});
    QTest::newRow("blanks kept") << " a | b" << L({" a ", " b"});
}

void TestElementDef::proposals()
{
    QFETCH(QString, payload);
    QTEST(splitProposals(payload), "values");
}

// Each attribute takes the next value from the list of its own field type, and the output keeps
// the order of the attributes. For font, color and size take the combo values, empty and 3, and
// face takes the edit value; the empty one drops its attribute. The expected text starts with the
// name, as build() does not supply the opening bracket.
void TestElementDef::elementText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<FilledAttribute>>("attributes");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("combos");
    QTest::addColumn<QList<bool>>("checks");
    QTest::addColumn<bool>("endTag");
    QTest::addColumn<QString>("text");
    // Steps from the end of the text back to the caret. 7 is the length of the closing font tag,
    // so the caret lands between the tags; without an end tag it is 0.
    QTest::addColumn<int>("caretBack");

    const QList<FilledAttribute> font{F("color", FieldType::Combo), F("size", FieldType::Combo),
                                      F("face", FieldType::Edit)};
    QTest::newRow("font: size picked, colour empty")
        << "font" << font << L({"Courier New CE"}) << L({"", "3"}) << QList<bool>{} << true
        << "font size=\"3\" face=\"Courier New CE\"></font>" << 7;
    QTest::newRow("hr: width typed, noshade ticked")
        << "hr"
        << QList<FilledAttribute>{F("width", FieldType::Edit), F("noshade", FieldType::Check)}
        << L({"100"}) << QStringList() << QList<bool>{true} << false << "hr width=\"100\" noshade>"
        << 0;
    // An unticked box writes nothing but still uses its place in the list. If it did not, b would
    // get the false that belongs to a.
    QTest::newRow("an unticked check box before a ticked one")
        << "x" << QList<FilledAttribute>{F("a", FieldType::Check), F("b", FieldType::Check)}
        << QStringList() << QStringList() << QList<bool>{false, true} << false << "x b>" << 0;
    QTest::newRow("everything empty, end tag unticked")
        << "font" << font << L({""}) << L({"", ""}) << QList<bool>{} << false << "font>" << 0;
    QTest::newRow("no attributes, end tag")
        << "b" << QList<FilledAttribute>{} << QStringList() << QStringList() << QList<bool>{}
        << true << "b></b>" << 4;
    QTest::newRow("quote in a value goes in unchanged")
        << "a" << QList<FilledAttribute>{F("title", FieldType::Edit)} << L({"say \"hi\""})
        << QStringList() << QList<bool>{} << false << "a title=\"say \"hi\"\">" << 0;
    // z has no field and must not use up a value: the 1 is meant for w.
    QTest::newRow("label-only attribute writes nothing")
        << "x" << QList<FilledAttribute>{F("z", FieldType::None), F("w", FieldType::Edit)}
        << L({"1"}) << QStringList() << QList<bool>{} << false << "x w=\"1\">" << 0;
    // There is one edit value for two edit attributes and no tick for c, so b and c are dropped
    // instead of being read past the end of a list.
    QTest::newRow("more attributes than fields (database changed) adds nothing")
        << "x"
        << QList<FilledAttribute>{F("a", FieldType::Edit), F("b", FieldType::Edit),
                                  F("c", FieldType::Check)}
        << L({"1"}) << QStringList() << QList<bool>{} << false << "x a=\"1\">" << 0;
}

void TestElementDef::elementText()
{
    QFETCH(QString, name);
    QFETCH(QList<FilledAttribute>, attributes);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, combos);
    QFETCH(QList<bool>, checks);
    QFETCH(bool, endTag);
    const ElementText built = build(name, attributes, Fields{edits, combos, checks}, endTag);
    QTEST(built.text, "text");
    QTEST(built.caretBack, "caretBack");
}

void TestElementDef::wizardPaths_data()
{
    QTest::addColumn<int>("rules");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    const int win = int(paths::Rules::Windows), posix = int(paths::Rules::Posix);
    QTest::newRow("win: subfolder") << win << "C:\\web\\index.htm"
                                    << "C:\\web\\img\\logo.gif"
                                    << "img/logo.gif";
    QTest::newRow("win: sibling folder") << win << "C:\\web\\index.htm"
                                         << "C:\\pics\\a.gif"
                                         << "../pics/a.gif";
    QTest::newRow("win: case of folders ignored") << win << "C:\\web\\index.htm"
                                                  << "C:\\WEB\\b.gif"
                                                  << "b.gif";
    // No relative path leads to another drive, so the full path stays.
    QTest::newRow("win: other drive, slashes only") << win << "C:\\web\\index.htm"
                                                    << "D:\\x\\a.gif"
                                                    << "D:/x/a.gif";
    QTest::newRow("win: unsaved document") << win << ""
                                           << "C:\\web\\img\\logo.gif"
                                           << "logo.gif";
    QTest::newRow("posix: subfolder") << posix << "/home/u/web/index.htm"
                                      << "/home/u/web/img/logo.gif"
                                      << "img/logo.gif";
    // Both files share /home/u. Leaving a and web takes two steps up, then pics leads down.
    QTest::newRow("posix: up two") << posix << "/home/u/web/a/index.htm"
                                   << "/home/u/pics/a.gif"
                                   << "../../pics/a.gif";
    QTest::newRow("posix: case counts") << posix << "/home/u/web/index.htm"
                                        << "/home/u/WEB/b.gif"
                                        << "../WEB/b.gif";
    QTest::newRow("posix: unsaved document") << posix << ""
                                             << "/home/u/img/logo.gif"
                                             << "logo.gif";
}

void TestElementDef::wizardPaths()
{
    QFETCH(int, rules);
    QFETCH(QString, document);
    QFETCH(QString, file);
    QTEST(wizardPath(document, file, paths::Rules(rules)), "text");
}

void TestElementDef::labelsStayDistinct_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("short names whole") << L({"id", "class"}) << L({"id =", "class ="});
    // The room for 14 includes the blank and the equals sign: the ellipsis, 11 characters of the
    // name and those 2. shadowrootmode would need 16 in full and is cut as well.
    QTest::newRow("a shared start: the ends are kept")
        << L({"shadowrootmode", "shadowrootdelegatesfocus", "shadowrootclonable",
              "shadowrootserializable"})
        << L({"…dowrootmode =", "…egatesfocus =", "…ootclonable =", "…erializable ="});
    QTest::newRow("a shared end: the starts are kept")
        << L({"formtargetaction", "popovertargetaction"})
        << L({"formtargeta… =", "popovertarg… ="});
    QTest::newRow("nothing shared: both ends")
        << L({"allowfullscreen", "id"}) << L({"allowf…creen =", "id ="});
    // Cut at the front, the first and third names would both read shared-tail. The third therefore
    // keeps 6 characters of its start and 5 of its end around the ellipsis, again 14 with the
    // ending.
    QTest::newRow("a cut another label has: another manner")
        << L({"xxxxxxxxxxxxshared-tail", "xxxxxxxxxxxxdifferent", "qqqqqqqqqqqqshared-tail",
              "qqqqqqqqqqqqanother"})
        << L({"…shared-tail =", "…xxdifferent =", "qqqqqq…-tail =", "…qqqqanother ="});
}

void TestElementDef::labelsStayDistinct()
{
    QFETCH(QStringList, names);
    // Every character one unit wide, room for 14.
    QTEST(attributeLabels(names, 14, [](const QString &t) { return int(t.size()); }), "labels");
}

// The functions under test work on plain values, so no application object is needed.
QTEST_APPLESS_MAIN(TestElementDef)
#include "tst_elementdef.moc"
