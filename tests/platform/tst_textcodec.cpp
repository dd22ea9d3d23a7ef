// Decoding and encoding of document files: every file must come back byte for
// byte, breaks keep their style, and what an encoding cannot hold is reported.

#include "platform/textfile.h"

#include "textengine/textdocument.h"
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtTest>

using textfile::Encoding;
using textfile::LineBreak;

Q_DECLARE_METATYPE(textfile::Encoding)
Q_DECLARE_METATYPE(textfile::LineBreak)

namespace {

// Every byte once, CR put before LF so that the file has one break style.
QByteArray everyByte()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i) {
        if (i == '\n')
            b.append('\r');
        if (i != '\r')
            b.append(char(i));
    }
    return b;
}

QByteArray utf8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

// The text as UTF-16 with its byte order mark.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(bigEndian ? u >> 8 : u & 0xFF));
        out.append(char(bigEndian ? u & 0xFF : u >> 8));
    }
    return out;
}
QByteArray utf16(const char16_t *text, bool bigEndian)
{
    return utf16(QStringView(text).toString(), bigEndian); // fromUtf16 would drop a BOM
}

// The units after a UTF-16 byte order mark, as characters (an odd last byte dropped).
QString unitsOf(const QByteArray &in)
{
    const bool big = in.startsWith("\xFE\xFF");
    QString s;
    for (qsizetype i = 2; i + 1 < in.size(); i += 2) {
        const uchar a = uchar(in[i]), b = uchar(in[i + 1]);
        s.append(QChar(char16_t(big ? a << 8 | b : b << 8 | a)));
    }
    return s;
}

// CR LF, lone CR and lone LF all become CR LF.
QByteArray allCrLf(const QByteArray &in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
            ++i;
        if (in[i] == '\r' || in[i] == '\n')
            out.append("\r\n");
        else
            out.append(in[i]);
    }
    return out;
}

QString allCrLf(const QString &in)
{
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
            ++i;
        if (in[i] == u'\r' || in[i] == u'\n')
            out.append(QStringLiteral("\r\n"));
        else
            out.append(in[i]);
    }
    return out;
}

bool hasMixedBreaks(const QString &in)
{
    bool lf = false, crLf = false, cr = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'\n')
            lf = true;
        else if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
            crLf = true, ++i;
        else if (in[i] == u'\r')
            cr = true;
    }
    return int(lf) + int(crLf) + int(cr) > 1;
}

bool hasMixedBreaks(const QByteArray &in)
{
    bool lf = false, crLf = false, cr = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\n')
            lf = true;
        else if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
            crLf = true, ++i;
        else if (in[i] == '\r')
            cr = true;
    }
    return int(lf) + int(crLf) + int(cr) > 1;
}

// Breaks in a decoded text are CR LF pairs only, the form the text model
// keeps without a copy.
bool breaksAreCrLf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == '\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'))
            return false;
        if (u == '\n' && (i == 0 || text.at(i - 1) != u'\r'))
            return false;
    }
    return true;
}

QByteArray roundTrip(const QByteArray &bytes, textfile::Decoded *out = nullptr)
{
    const textfile::Decoded d = textfile::decode(bytes);
    if (out)
        *out = d;
    QByteArray back = "not encoded";
    QString problem;
    if (!textfile::encode(d.text, d.format, back, problem))
        qWarning() << "encode failed:" << problem;
    return back;
}

} // namespace

class TestTextCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripIsExact_data();
    void roundTripIsExact();
    void breakStyles_data();
    void breakStyles();
    void win1250MatchesSystemTable();
    void specialCharactersStandForThemselves();
    void unencodableCharacterReported_data();
    void unencodableCharacterReported();
    void refusedText_data();
    void refusedText();
    void plainTextIsExact_data();
    void plainTextIsExact();
    void randomBytesRoundTrip();
};

void TestTextCodec::roundTripIsExact_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    const Encoding u = Encoding::Utf8, w = Encoding::Windows1250;

    QTest::newRow("empty") << QByteArray() << u;
    QTest::newRow("one byte ASCII") << QByteArray("x") << u;
    QTest::newRow("one byte 0xE8") << QByteArray("\xE8") << w;
    QTest::newRow("NUL alone") << QByteArray(1, '\0') << u;
    QTest::newRow("NUL start middle end") << QByteArray("\0ab\0cd\n\0", 8) << u;
    QByteArray nul4k(4096, 'a');
    nul4k[0] = nul4k[2000] = nul4k[4095] = '\0';
    QTest::newRow("NUL in 4 KB") << nul4k << u;
    QByteArray nul1m(1 << 20, '\0');
    for (int i = 1; i < nul1m.size(); i += 61)
        nul1m[i] = (i % 3) ? 'z' : '\n';
    QTest::newRow("NUL in 1 MB") << nul1m << u;
    QTest::newRow("lone 0x80 start") << QByteArray("\x80"
                                                   "abc")
                                     << w;
    QTest::newRow("lone 0x80 middle") << QByteArray("ab\x80"
                                                    "c\n")
                                      << w;
    QTest::newRow("lone 0x80 end") << QByteArray("abc\x80") << w;
    QTest::newRow("2-byte cut at end") << QByteArray("abc\xC5") << w;
    QTest::newRow("3-byte cut at end") << QByteArray("abc\xE2\x82") << w;
    QTest::newRow("4-byte cut at end") << QByteArray("abc\xF0\x9F\x98") << w;
    QTest::newRow("cut before a break") << QByteArray("a\xC5\r\nb") << w;
    QTest::newRow("overlong C0 AF") << QByteArray("a\xC0\xAF"
                                                  "b")
                                    << w;
    QTest::newRow("overlong E0 80 AF") << QByteArray("a\xE0\x80\xAF") << w;
    QTest::newRow("overlong F0 80 80 AF") << QByteArray("a\xF0\x80\x80\xAF") << w;
    QTest::newRow("surrogate ED A0 80") << QByteArray("a\xED\xA0\x80"
                                                      "b")
                                        << w;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << w;
    for (int b = 0xF5; b <= 0xFF; ++b)
        QTest::addRow("byte %02X", b) << (QByteArray("text ") + char(b) + "\n") << w;
    QTest::newRow("every byte") << everyByte() << w;
    QTest::newRow("every byte, three times") << everyByte().repeated(3) << w;
    QTest::newRow("special character, then invalid") << QByteArray("\xE2\x80\xA9 \xFF") << w;
    QTest::newRow("undefined 1250 bytes") << QByteArray("\x81\x83\x88\x90\x98") << w;
    QTest::newRow("BOM, no final break") << QByteArray("\xEF\xBB\xBF<p>ahoj</p>") << u;
    QTest::newRow("BOM, final break") << QByteArray("\xEF\xBB\xBF<p>ahoj</p>\r\n") << u;
    QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << u;
    QTest::newRow("final LF") << QByteArray("a\nb\n") << u;
    QTest::newRow("final CR") << QByteArray("a\rb\r") << u;
    QTest::newRow("only breaks") << QByteArray("\n\n\n") << u;
    QTest::newRow("U+00A0 U+2028 U+2029 U+FEFF") << utf8(u"a\u00A0b\u2028c\u2029d\uFEFFe\nf") << u;
    QTest::newRow("U+2029 at start and end") << utf8(u"\u2029x\u2029") << u;
    QTest::newRow("U+FDD0 U+FDD1") << utf8(u"<\uFDD0>\n<\uFDD1>") << u;
    QTest::newRow("specials beside private-use characters")
        << utf8(u"\uF8FF\uF8FE\uF8FD\u2029\uFDD0\uFDD1\uE000") << u;
    QTest::newRow("Czech UTF-8") << utf8(u"Příliš žluťoučký kůň úpěl ďábelské ódy.\n") << u;
    QTest::newRow("Czech Windows-1250")
        << QByteArray("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n") << w;
    QTest::newRow("astral UTF-8") << utf8(u"smajl\U0001F600 a \U0010FFFF") << u;

    const Encoding le = Encoding::Utf16Le, be = Encoding::Utf16Be;
    QTest::newRow("UTF-16 LE, CR LF") << utf16(u"<p>Žluťoučký kůň</p>\r\n<br>\r\n", false) << le;
    QTest::newRow("UTF-16 BE, CR LF") << utf16(u"<p>Žluťoučký kůň</p>\r\n<br>\r\n", true) << be;
    QTest::newRow("UTF-16 LE, LF, no final break") << utf16(u"a\nb\nc", false) << le;
    QTest::newRow("UTF-16 BE, CR") << utf16(u"a\rb\r", true) << be;
    QTest::newRow("UTF-16 LE, BOM only") << utf16(u"", false) << le;
    QTest::newRow("UTF-16 LE, NUL and astral")
        << utf16(u"\u0100\0x\U0001F600\u00A0\u2028", false) << le;
    QTest::newRow("UTF-16 BE, specials") << utf16(u"\u2029<\uFDD0>\n\uFDD1\uF8FF", true) << be;
    QTest::newRow("UTF-16 LE, second BOM kept") << utf16(u"\uFEFFx", false) << le;
    // Every private-use character with the ones a rich-text widget takes for
    // breaks or drops: all of them are held as themselves.
    QString allPrivate;
    for (char16_t c = 0xE000; c <= 0xF8FF; ++c)
        allPrivate.append(QChar(c));
    QTest::newRow("UTF-8, every private-use character")
        << (allPrivate + QStringLiteral("\u2029\uFDD0\uFDD1\n")).toUtf8() << Encoding::Utf8;
    QTest::newRow("UTF-16, every private-use character")
        << utf16(QChar(0x2029) + allPrivate, false) << le;
}

void TestTextCodec::roundTripIsExact()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    textfile::Decoded d;
    QCOMPARE(roundTrip(bytes, &d), bytes);
    QCOMPARE(d.format.encoding, encoding);
    QVERIFY(breaksAreCrLf(d.text));

    // The text must survive the editor's text model unchanged.
    textengine::TextDocument doc;
    doc.setText(d.text);
    QCOMPARE(doc.toString(), d.text);
}

void TestTextCodec::breakStyles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineBreak>("style");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("lines");

    QTest::newRow("LF stays LF") << QByteArray("a\nb\n") << LineBreak::Lf << QByteArray("a\nb\n")
                                 << 3;
    QTest::newRow("CRLF stays CRLF")
        << QByteArray("a\r\nb") << LineBreak::CrLf << QByteArray("a\r\nb") << 2;
    QTest::newRow("CR stays CR") << QByteArray("a\rb\rc") << LineBreak::Cr << QByteArray("a\rb\rc")
                                 << 3;
    QTest::newRow("LF and CRLF") << QByteArray("a\nb\r\nc") << LineBreak::CrLf
                                 << QByteArray("a\r\nb\r\nc") << 3;
    QTest::newRow("CR and LF") << QByteArray("a\rb\nc") << LineBreak::CrLf
                               << QByteArray("a\r\nb\r\nc") << 3;
    QTest::newRow("CR then CRLF") << QByteArray("a\r\r\nb") << LineBreak::CrLf
                                  << QByteArray("a\r\n\r\nb") << 3;
    QTest::newRow("LF CR is two breaks")
        << QByteArray("a\n\rb") << LineBreak::CrLf << QByteArray("a\r\n\r\nb") << 3;
    QTest::newRow("mixed in Windows-1250")
        << QByteArray("\xE8\n\xE8\r") << LineBreak::CrLf << QByteArray("\xE8\r\n\xE8\r\n") << 3;
    QTest::newRow("no break") << QByteArray("abc") << textfile::platformLineBreak()
                              << QByteArray("abc") << 1;
    // 0D 00 0A 00 is one CR LF, never a CR, a NUL and an LF.
    QTest::newRow("UTF-16 LE CR LF")
        << utf16(u"a\r\nb", false) << LineBreak::CrLf << utf16(u"a\r\nb", false) << 2;
    QTest::newRow("UTF-16 BE mixed")
        << utf16(u"a\nb\r\nc\rd", true) << LineBreak::CrLf << utf16(u"a\r\nb\r\nc\r\nd", true) << 4;
}

void TestTextCodec::breakStyles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LineBreak, style);
    QFETCH(QByteArray, saved);
    QFETCH(int, lines);
    textfile::Decoded d;
    QCOMPARE(roundTrip(bytes, &d), saved);
    QCOMPARE(d.format.lineBreak, style);
    QCOMPARE(d.text.count(QStringLiteral("\r\n")) + 1, lines);
}

void TestTextCodec::win1250MatchesSystemTable()
{
    QStringDecoder system("windows-1250", QStringDecoder::Flag::Stateless);
    QVERIFY(system.isValid());
    const QList<int> undefined = {0x81, 0x83, 0x88, 0x90, 0x98};
    for (int b = 0x80; b < 0x100; ++b) {
        const QByteArray one(1, char(b));
        const QString ours = textfile::decode(one).text;
        QCOMPARE(ours.size(), 1);
        if (undefined.contains(b))
            QCOMPARE(ours.at(0).unicode(), char16_t(b));
        else
            QCOMPARE(ours, QString(system.decode(one)));
    }
}

void TestTextCodec::specialCharactersStandForThemselves()
{
    const QByteArray bytes = utf8(u"\uF8FF\uF8FE\u2029\uFDD0\uFDD1\u2028\n");
    const textfile::Decoded d = textfile::decode(bytes);
    QCOMPARE(d.text, QString::fromUtf16(u"\uF8FF\uF8FE\u2029\uFDD0\uFDD1\u2028\r\n"));
}

void TestTextCodec::unencodableCharacterReported_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("line");

    const QString par = QStringLiteral("\r\n");
    QTest::newRow("CJK in Windows-1250")
        << (QStringLiteral("a") + par + QStringLiteral("b") + par + QString::fromUtf16(u"x\u4E2Dy"))
        << Encoding::Windows1250 << QString::fromUtf16(u"\u4E2D") << QStringLiteral("U+4E2D") << 3;
    QTest::newRow("emoji in Windows-1250")
        << QString::fromUtf16(u"\U0001F600") << Encoding::Windows1250
        << QString::fromUtf16(u"\U0001F600") << QStringLiteral("U+1F600") << 1;
    QTest::newRow("lone high surrogate in UTF-8")
        << (par + QChar(0xD800) + QStringLiteral("a")) << Encoding::Utf8 << QString()
        << QStringLiteral("U+D800") << 2;
    QTest::newRow("lone low surrogate at end in UTF-8")
        << (QStringLiteral("ok") + QChar(0xDC01)) << Encoding::Utf8 << QString()
        << QStringLiteral("U+DC01") << 1;
}

void TestTextCodec::unencodableCharacterReported()
{
    QFETCH(QString, text);
    QFETCH(Encoding, encoding);
    QFETCH(QString, shown);
    QFETCH(QString, code);
    QFETCH(int, line);
    textfile::Format format;
    format.encoding = encoding;
    QByteArray bytes = "untouched";
    QString problem;
    QVERIFY(!textfile::encode(text, format, bytes, problem));
    QCOMPARE(bytes, QByteArray("untouched"));
    QVERIFY2(problem.contains(code), qPrintable(problem));
    if (!shown.isEmpty())
        QVERIFY2(problem.contains(shown), qPrintable(problem));
    QVERIFY2(problem.contains(QString::fromUtf8("řádku %1").arg(line)), qPrintable(problem));
}

// What cannot be held unchanged is refused, never decoded into something else.
void TestTextCodec::refusedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");

    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << "UTF-32";
    QTest::newRow("UTF-32 BE") << QByteArray("\0\0\xFE\xFF\0\0\0a", 8) << "UTF-32";
    QTest::newRow("UTF-16 LE, odd length") << QByteArray("\xFF\xFE"
                                                         "a\0b",
                                                         5)
                                           << "lichý počet";
    QTest::newRow("UTF-16 BE, lone high surrogate")
        << utf16(QStringLiteral("a\nb") + QChar(0xD800) + QStringLiteral("c"), true) << "řádku 2";
    QTest::newRow("UTF-16 LE, lone low surrogate")
        << utf16(QString(QChar(0xDC00)), false) << "řádku 1";
}

void TestTextCodec::refusedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    const textfile::Decoded d = textfile::decode(bytes);
    QVERIFY2(d.problem.contains(says), qPrintable(d.problem));
    QVERIFY(d.text.isEmpty());
    QVERIFY(!textfile::decodePlain(bytes).problem.isEmpty());
}

// The plain codec keeps every character and every break as it is.
void TestTextCodec::plainTextIsExact_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8 mixed breaks and specials")
        << utf8(u"a\r\nb\nc\rd\u2029e\uFDD0\uFEFF") << Encoding::Utf8
        << QStringView(u"a\r\nb\nc\rd\u2029e\uFDD0\uFEFF").toString();
    QTest::newRow("UTF-8 BOM stays") << QByteArray("\xEF\xBB\xBFk=v\n") << Encoding::Utf8
                                     << QStringView(u"\uFEFFk=v\n").toString();
    QTest::newRow("Windows-1250") << QByteArray("\xE8\r\n\x81\n") << Encoding::Windows1250
                                  << QStringView(u"\u010D\r\n\u0081\n").toString();
    QTest::newRow("UTF-16 BE") << utf16(u"x=\u2029\r\n", true) << Encoding::Utf16Be
                               << QStringView(u"x=\u2029\r\n").toString();
}

void TestTextCodec::plainTextIsExact()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QFETCH(QString, text);
    const textfile::PlainText t = textfile::decodePlain(bytes);
    QVERIFY(t.problem.isEmpty());
    QCOMPARE(t.encoding, encoding);
    QCOMPARE(t.text, text);
    QByteArray back;
    QString problem;
    QVERIFY(textfile::encodePlain(t.text, t.encoding, back, problem));
    QCOMPARE(back, bytes);
    if (encoding == Encoding::Windows1250) {
        QVERIFY(!textfile::encodePlain(t.text + QChar(0x2029), encoding, back, problem));
        QVERIFY2(problem.contains(QStringLiteral("U+2029")), qPrintable(problem));
    }
}

// Random bytes, biased towards the ones that matter, for a few seconds.
void TestTextCodec::randomBytesRoundTrip()
{
    const quint32 seed = qEnvironmentVariableIsSet("KALTO_FUZZ_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KALTO_FUZZ_SEED"))
                             : QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    static const char interesting[] =
        "\r\n\x80\xBF\xC2\xDF\xE0\xE2\xED\xEF\xF0\xF4\xF5\xA9\x90\xB7";
    const QByteArray pieces[] = {"\xE2\x80\xA9", "\xEF\xB7\x90",     "\xEF\xB7\x91", "\xEF\xBB\xBF",
                                 "\xC5\xBE",     "\xF0\x9F\x98\x80", "\xEF\xA3\xBF"};
    QDeadlineTimer deadline(3000);
    int runs = 0;
    while (!deadline.hasExpired() && runs < 2000000) {
        QByteArray in;
        const int length = int(random.bounded(48));
        for (int i = 0; i < length; ++i) {
            const quint32 kind = random.bounded(10);
            if (kind < 4)
                in.append(char(random.bounded(256)));
            else if (kind < 7)
                in.append(interesting[random.bounded(int(sizeof interesting - 1))]);
            else if (kind < 9)
                in.append(pieces[random.bounded(int(std::size(pieces)))]);
            else
                in.append('a');
        }
        QByteArray expected = hasMixedBreaks(in) ? allCrLf(in) : in;
        const bool bom16 = in.startsWith("\xFF\xFE") || in.startsWith("\xFE\xFF");
        if (bom16) {
            const QString units = unitsOf(in);
            expected =
                utf16(hasMixedBreaks(units) ? allCrLf(units) : units, in.startsWith("\xFE\xFF"));
        }
        textfile::Decoded d = textfile::decode(in);
        // Only a byte order mark of UTF-16 or UTF-32 can make a short text refused.
        if (!d.problem.isEmpty() && bom16) {
            ++runs;
            continue;
        }
        const QByteArray out = roundTrip(in, &d);
        if (out != expected || !breaksAreCrLf(d.text)) {
            QFAIL(qPrintable(
                QStringLiteral("seed %1, input %2, output %3")
                    .arg(seed)
                    .arg(QString::fromLatin1(in.toHex(' ')), QString::fromLatin1(out.toHex(' ')))));
        }
        ++runs;
    }
    qInfo("%d random inputs, seed %u", runs, seed);
}

QTEST_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
