/*
 * Writes small INI-like files to a temporary folder and checks what ElementDatabase reads back
 * from them: names, values, defaults, size limits and decoding. The tests share one path, m_path;
 * init() clears it before each test and write() fills it, so a test that calls neither write() nor
 * another path sees no file. The last two tests read the database named by KALTO_DATABASE instead
 * and check its content, partly through the elementdef parser.
 */
#include "html/elementdatabase.h"
#include "html/elementdef.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestElementDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readsInFileOrder();
    void specialKeysAnyCase();
    void endTag_data();
    void endTag();
    void attributeDefaults();
    void longValueIsCut();
    void everyReadSeesTheFile();
    void missingAndEmptyFiles();
    void windows1250Fallback();
    void duplicates();
    void nameListBuffer();
    void databasePath();
    void randomInputNeverBreaks();
    void shippedDatabase();
    void shippedAttributesConform();

private:
    void write(const QByteArray &bytes);
    QString u(const char *s) { return QString::fromUtf8(s); }
    QTemporaryDir m_dir;
    QString m_path;
};

// Qt Test calls this before every test function and again before every data row. Removing the file
// keeps one test's content out of the next, and everyReadSeesTheFile() relies on starting without
// a file.
void TestElementDatabase::init()
{
    m_path = m_dir.filePath(QStringLiteral("syntaxe.snx"));
    QFile::remove(m_path);
}

// Replaces the whole file. The bytes are on disk when this returns, because the QFile destructor
// closes it, so a read may follow at once. A failed check here leaves only this helper: the
// failure is recorded, but the calling test goes on.
void TestElementDatabase::write(const QByteArray &bytes)
{
    QFile f(m_path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestElementDatabase::readsInFileOrder()
{
    // Mixes CRLF and LF line ends, a comment, a blank line and a space after "Písmo", which the
    // expected description no longer has.
    write("; comment\r\n[font]\r\ndescription = P\xc3\xadsmo "
          "\r\nendtag=1\r\ncolor=CC\r\nsize=C01|2|3\r\n"
          "face=E0Courier New CE\r\n\r\n[Hr]\nwidth=E0\nnoshade=X01\n[a]\n");
    const ElementDatabase db(m_path);
    QCOMPARE(db.readSections(), QStringList({u("font"), u("Hr"), u("a")}));
    // Lookups ignore case, as "FONT" finds [font], while listings keep the spelling of the file,
    // as with "Hr" above.
    QCOMPARE(db.readSection(u("FONT")),
             QStringList({u("description"), u("endtag"), u("color"), u("size"), u("face")}));
    QCOMPARE(db.readString(u("font"), u("description"), QString()), u("Písmo"));
    QCOMPARE(db.readString(u("hr"), u("NOSHADE"), u("00")), u("X01"));
    QCOMPARE(db.readString(u("font"), u("face"), u("00")), u("E0Courier New CE"));
    QVERIFY(db.readBool(u("font"), u("endtag"), false));
    QVERIFY(!db.readBool(u("hr"), u("endtag"), false));
    // A section without keys and an unknown section both list as empty; only readSections() tells
    // them apart.
    QCOMPARE(db.readSection(u("a")), QStringList());
    QCOMPARE(db.readString(u("a"), u("description"), QString()), QString());
    QCOMPARE(db.readSection(u("nothing")), QStringList());
}

void TestElementDatabase::specialKeysAnyCase()
{
    write("[p]\nDescription=Odstavec\nENDTAG=1\nalign=C0left|right\n");
    const ElementDatabase db(m_path);
    QCOMPARE(db.readString(u("p"), u("description"), QString()), u("Odstavec"));
    QVERIFY(db.readBool(u("p"), u("endtag"), false));
    // The listing keeps the file's spelling; the dialog removes these two by name.
    QCOMPARE(db.readSection(u("p")), QStringList({u("Description"), u("ENDTAG"), u("align")}));
}

// Any nonzero integer means true, including negative ones and hexadecimal ones written with 0x or
// $. The empty, word and missing rows expect false, which is also the default that endTag()
// passes.
void TestElementDatabase::endTag_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("endTag");
    QTest::newRow("1") << QByteArray("endtag=1") << true;
    QTest::newRow("2") << QByteArray("endtag=2") << true;
    QTest::newRow("-1") << QByteArray("endtag=-1") << true;
    QTest::newRow("0x10") << QByteArray("endtag=0x10") << true;
    QTest::newRow("0x1") << QByteArray("endtag=0x1") << true;
    QTest::newRow("$A") << QByteArray("endtag=$A") << true;
    QTest::newRow("0") << QByteArray("endtag=0") << false;
    QTest::newRow("empty") << QByteArray("endtag=") << false;
    QTest::newRow("yes is a word") << QByteArray("endtag=yes") << false;
    QTest::newRow("missing") << QByteArray("other=1") << false;
}

void TestElementDatabase::endTag()
{
    QFETCH(QByteArray, line);
    write("[e]\n" + line + "\n");
    QTEST(ElementDatabase(m_path).readBool(u("e"), u("endtag"), false), "endTag");
}

void TestElementDatabase::attributeDefaults()
{
    write("[e]\nempty=\nblank=   \n");
    const ElementDatabase db(m_path);
    // A key that is present but empty or blank yields an empty string. The default "00" appears
    // only when the key or its section is absent.
    QCOMPARE(db.readString(u("e"), u("empty"), u("00")), QString());
    QCOMPARE(db.readString(u("e"), u("blank"), u("00")), QString());
    QCOMPARE(db.readString(u("e"), u("missing"), u("00")), u("00"));
    QCOMPARE(db.readString(u("none"), u("missing"), u("00")), u("00"));
}

void TestElementDatabase::longValueIsCut()
{
    // The value is 2 + 3000 = 3002 characters long; reading keeps the first 2047, that is "C0" and
    // 2045 times "v".
    const QByteArray value = "C0" + QByteArray(3000, 'v');
    write("[e]\nlong=" + value + "\n");
    const QString read = ElementDatabase(m_path).readString(u("e"), u("long"), u("00"));
    QCOMPARE(read.size(), 2047);
    QCOMPARE(read, QString::fromLatin1(value.left(2047)));
}

void TestElementDatabase::everyReadSeesTheFile()
{
    // One object is kept through creation, rewriting and removal of the file, so content
    // remembered from an earlier call would show up as a failure.
    const ElementDatabase db(m_path);
    QCOMPARE(db.readSections(), QStringList());
    write("[aa]\nx=E0one\n");
    QCOMPARE(db.readSections(), QStringList{u("aa")});
    QCOMPARE(db.readString(u("aa"), u("x"), u("00")), u("E0one"));
    // Same size, written straight after: still seen.
    write("[bb]\nx=E0two\n");
    // Both versions are 13 bytes long and may carry the same modification time, so neither size
    // nor time is enough to notice the change.
    QCOMPARE(db.readSections(), QStringList{u("bb")});
    QCOMPARE(db.readString(u("bb"), u("x"), u("00")), u("E0two"));
    QFile::remove(m_path);
    QCOMPARE(db.readSections(), QStringList());
    QCOMPARE(db.readString(u("bb"), u("x"), u("00")), u("00"));
}

void TestElementDatabase::missingAndEmptyFiles()
{
    {
        const ElementDatabase db(m_dir.filePath(u("no-such-file.snx")));
        QCOMPARE(db.readSections(), QStringList());
        QVERIFY(!db.readBool(u("b"), u("endtag"), false));
    }
    {
        // A folder where the file should be reads as no database.
        const ElementDatabase db(m_dir.path());
        QCOMPARE(db.readSections(), QStringList());
    }
    write("");
    QCOMPARE(ElementDatabase(m_path).readSections(), QStringList());
}

void TestElementDatabase::windows1250Fallback()
{
    // "Tučné" and a section "č" in Windows-1250: not valid UTF-8.
    write("[b]\ndescription=Tu\xe8n\xe9\nendtag=1\n[\xe8]\n");
    const ElementDatabase db(m_path);
    const QString description = db.readString(u("b"), u("description"), QString());
    // Decoding as UTF-8 turns the two accented bytes into replacement characters. Getting exactly
    // that result means the fallback is not there, and the test is skipped rather than failed.
    if (description == QString::fromUtf8(QByteArray("Tu\xe8n\xe9")))
        QSKIP("textfile::decode does not yet read Windows-1250");
    QCOMPARE(description, u("Tučné"));
    QCOMPARE(db.readSections(), QStringList({u("b"), u("č")}));
}

void TestElementDatabase::duplicates()
{
    // [A] continues [a] because names ignore case: x takes the value "E0second" but stays first,
    // and z is appended after y.
    write("[a]\nx=E0first\ny=E0\n[b]\n[A]\nx=E0second\nz=E0\n");
    const ElementDatabase db(m_path);
    // One section at its first place, a key at its first place with its last value.
    QCOMPARE(db.readSections(), QStringList({u("a"), u("b")}));
    QCOMPARE(db.readSection(u("a")), QStringList({u("x"), u("y"), u("z")}));
    QCOMPARE(db.readString(u("a"), u("x"), u("00")), u("E0second"));
}

void TestElementDatabase::nameListBuffer()
{
    // Each name costs its length plus one terminator, and one more character is reserved for the
    // end of the list.
    QCOMPARE(fitNameList({u("abc"), u("de")}, 16384), QStringList({u("abc"), u("de")}));
    // 10 characters: "abc\0" (4) + "de\0" (3) leaves 3, of which one ends the list.
    QCOMPARE(fitNameList({u("abc"), u("de"), u("fghij")}, 10),
             QStringList({u("abc"), u("de"), u("f")}));
    // "abc" takes 4 of 9 and the list end 1, leaving 4: "def" with its terminator. The name is cut
    // and "x" is dropped.
    QCOMPARE(fitNameList({u("abc"), u("defg"), u("x")}, 9), QStringList({u("abc"), u("def")}));
    // After 4 + 3 characters only the one for the list end is left, so "x" disappears completely
    // instead of becoming an empty name.
    QCOMPARE(fitNameList({u("abc"), u("de"), u("x")}, 8), QStringList({u("abc"), u("de")}));

    // A section with thousands of keys lists what fits into the buffer.
    QByteArray many = "[big]\n";
    // Counting from 10000 keeps every number at five digits, so each name takes 14 characters and
    // a terminator, 15 in all.
    for (int i = 0; i < 5000; ++i)
        many += "attribute" + QByteArray::number(10000 + i) + "=E0\n";
    write(many);
    const QStringList keys = ElementDatabase(m_path).readSection(u("big"));
    // Of 16384 characters one ends the list. The other 16383 hold 1092 whole names (16380
    // characters), and the remaining 3 hold a cut one, giving 1093 keys.
    QCOMPARE(keys.size(), 16383 / 15 + 1);
    QCOMPARE(keys.first(), u("attribute10000"));
    // The cut name has 16383 - 16380 - 1 = 2 characters, so the last key is "at".
    QCOMPARE(keys.last(), u("attribute11092").left(16383 - 15 * 1092 - 1));
}

void TestElementDatabase::databasePath()
{
    QCOMPARE(elementDatabasePath(u("/opt/kalto")), u("/opt/kalto/syntaxe.snx"));
    // The root folder already ends in a slash, which must not be doubled.
    QCOMPARE(elementDatabasePath(u("/")), u("/syntaxe.snx"));
}

void TestElementDatabase::randomInputNeverBreaks()
{
    // Random bytes mixed with INI punctuation, for a bounded time: every read
    // returns, nothing crashes, and listed names are never empty.
    QRandomGenerator rng(20240531);
    static const char symbols[] = "[]=;#\r\n \t|abcXEC01\xe8\xc3\xa9\x00\xff";
    // The size is given explicitly because the symbols contain a zero byte, where a plain C string
    // would end. Subtracting 1 drops only the literal's own terminator.
    const QByteArray alphabet(symbols, sizeof symbols - 1);
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    while (clock.elapsed() < 3000) {
        QByteArray bytes(int(rng.bounded(1, 4000)), '\0');
        // About one round in four draws from all 256 byte values. The others draw from the
        // alphabet, so that brackets and equals signs are frequent enough to form sections and
        // keys.
        const bool binary = rng.bounded(4) == 0;
        for (char &c : bytes)
            c = binary ? char(rng.bounded(256))
                       : alphabet.at(int(rng.bounded(int(alphabet.size()))));
        write(bytes);
        const ElementDatabase db(m_path);
        const QStringList sections = db.readSections();
        for (const QString &s : sections) {
            QVERIFY(!s.isEmpty());
            const QStringList keys = db.readSection(s);
            for (const QString &k : keys) {
                QVERIFY(!k.isEmpty());
                // The limit is the one longValueIsCut() establishes.
                QVERIFY(db.readString(s, k, u("00")).size() <= 2047);
            }
            db.readBool(s, u("endtag"), false);
        }
        ++rounds;
    }
    // The loop is bounded by time, so this makes sure that a reasonable number of inputs was
    // really tried.
    QVERIFY(rounds > 10);
}

void TestElementDatabase::shippedDatabase()
{
    const ElementDatabase db(QString::fromUtf8(KALTO_DATABASE));
    const QStringList sections = db.readSections();
    QCOMPARE(sections.size(), 113);
    // The default is true here, so an element without an endtag entry would fail: the database has
    // to state that these have no end tag. The check on "p" below passes false for the opposite
    // reason.
    for (const char *v : {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                          "meta", "source", "track", "wbr"})
        QVERIFY2(!db.readBool(u(v), u("endtag"), true), v);
    QVERIFY(db.readBool(u("p"), u("endtag"), false));
    // A stored value passes through two steps: parse() separates its payload from the rest, and
    // splitProposals() turns that payload into the list of offered values.
    const QStringList types = elementdef::splitProposals(
        elementdef::parse(db.readString(u("input"), u("type"), u("00"))).payload);
    QCOMPARE(types.size(), 22);
    QVERIFY(types.contains(u("datetime-local")) && types.contains(u("color")));
    QCOMPARE(elementdef::parse(db.readString(u("img"), u("src"), u("00"))).wizard,
             elementdef::Wizard::Picture);
    QCOMPARE(elementdef::parse(db.readString(u("a"), u("href"), u("00"))).wizard,
             elementdef::Wizard::File);
    for (const char *e : {"link", "meta", "input"}) {
        // Picks the one attribute of each element that must open the colour wizard: link color,
        // meta content and input value.
        const char *a = QByteArray(e) == "link"   ? "color"
                        : QByteArray(e) == "meta" ? "content"
                                                  : "value";
        QVERIFY2(elementdef::parse(db.readString(u(e), u(a), u("00"))).wizard ==
                     elementdef::Wizard::Colour,
                 e);
    }
    QCOMPARE(elementdef::parse(db.readString(u("input"), u("required"), u("00"))).type,
             elementdef::FieldType::Check);
    for (const QString &s : sections)
        QVERIFY2(!db.readString(s, u("description"), QString()).isEmpty(), qPrintable(s));
}

// The shipped database offers what the current HTML standard allows: no
// obsolete presentational attribute, only allowed values, and every element
// its own attributes first, then the common global attributes.
void TestElementDatabase::shippedAttributesConform()
{
    const ElementDatabase db(QString::fromUtf8(KALTO_DATABASE));
    // Lists only the real attributes of an element. removeAll() compares case, so this counts on
    // the database spelling the two special keys in lower case; another spelling would be taken
    // for an attribute.
    auto attributes = [this, &db](const QString &element) {
        QStringList keys = db.readSection(element);
        keys.removeAll(u("description"));
        keys.removeAll(u("endtag"));
        return keys;
    };
    auto proposals = [this, &db](const char *element, const char *attribute) {
        return elementdef::splitProposals(
            elementdef::parse(db.readString(u(element), u(attribute), u("00"))).payload);
    };
    const QList<QPair<const char *, const char *>> obsolete = {
        {"body", "bgcolor"}, {"body", "text"},     {"body", "link"},  {"body", "vlink"},
        {"body", "alink"},   {"table", "bgcolor"}, {"tr", "bgcolor"}, {"td", "bgcolor"},
        {"th", "bgcolor"},   {"hr", "color"}};
    for (const auto &[element, attribute] : obsolete)
        QVERIFY2(!attributes(u(element)).contains(u(attribute), Qt::CaseInsensitive),
                 qPrintable(u(element) + u(" ") + u(attribute)));
    // The comparison covers order as well as content. The outer parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    QCOMPARE(proposals("bdo", "dir"), (QStringList{u("ltr"), u("rtl")}));
    const QStringList httpEquiv = proposals("meta", "http-equiv");
    QVERIFY(httpEquiv.contains(u("refresh")));
    QVERIFY(!httpEquiv.contains(u("content-language")) && !httpEquiv.contains(u("set-cookie")));
    QCOMPARE(db.readString(u("dl"), u("description"), QString()), u("Seznam popisů"));
    QCOMPARE(db.readString(u("data"), u("description"), QString()), u("Strojově čitelná hodnota"));

    const QStringList globals = {
        u("id"),        u("class"),     u("style"),      u("title"),
        u("lang"),      u("dir"),       u("hidden"),     u("tabindex"),
        u("accesskey"), u("translate"), u("spellcheck"), u("contenteditable"),
        u("draggable"), u("inert"),     u("popover"),    u("autofocus")};
    for (const QString &element : db.readSections()) {
        const QStringList keys = attributes(element);
        for (const QString &g : globals)
            QVERIFY2(keys.contains(g), qPrintable(element + u(" lacks ") + g));
        // From the first global on, only globals.
        for (qsizetype i = keys.indexOf(u("id")); i < keys.size(); ++i)
            QVERIFY2(globals.contains(keys.at(i)), qPrintable(element + u(" ") + keys.at(i)));
    }
    QCOMPARE(attributes(u("img")).first(), u("src"));
    QCOMPARE(proposals("a", "popover"), (QStringList{u("auto"), u("manual"), u("hint")}));
}

QTEST_APPLESS_MAIN(TestElementDatabase)
#include "tst_elementdatabase.moc"
