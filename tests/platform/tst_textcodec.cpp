// Decoding and encoding of document files: every file must come back byte for
// byte, breaks keep their style, and what an encoding cannot hold is reported.

#include "platform/messagetexts.h"
#include "platform/textfile.h"

#include "textengine/textdocument.h"
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using textfile::Encoding;
using textfile::LineBreak;

// Lets the enums be stored in a QVariant, which addColumn() and QFETCH rely on.
Q_DECLARE_METATYPE(textfile::Encoding)
Q_DECLARE_METATYPE(textfile::LineBreak)

namespace {

// Every byte once, CR put before LF so that the file has one break style.
QByteArray everyByte()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i) {
        // At 10 both CR and LF go in and at 13 nothing does, so the result still has 256 bytes
        // with each value once.
        if (i == '\n')
            b.append('\r');
        if (i != '\r')
            b.append(char(i));
    }
    return b;
}

// Meant for ordinary literals: fromUtf16() reads up to the closing NUL and takes a leading byte
// order mark as a mark, not as text.
QByteArray utf8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

// The text as UTF-16 with its byte order mark.
QByteArray utf16(const QString &text, bool bigEndian)
{
    // The mark itself gives the byte order: FE FF for big endian, FF FE for little endian.
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // Works unit by unit without looking at surrogate pairs, so a lone surrogate gets into the
    // bytes as it is. The tests for refused text depend on that.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // U+0161 becomes 01 61 in big endian and 61 01 in little endian.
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
// Breaks in a decoded text are CR LF pairs only, the form the text model
// keeps without a copy.
bool breaksAreCrLf(const QString &text)
{
    // Each CR needs an LF right after it and each LF a CR right before it. The text CR CR LF fails
    // at its first character, and an empty text passes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == '\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'))
            return false;
        if (u == '\n' && (i == 0 || text.at(i - 1) != u'\r'))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // The file object ends with the return, which flushes and closes it, so the caller can read
    // the path straight away.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// What is wrong with a piece-wise read against the whole-bytes decode; empty
// when nothing is.
QString mismatch(const textfile::Decoded &got, const textfile::Decoded &whole)
{
    // Compares from the cheapest and most telling difference to the text itself and reports the
    // first one found. The notice and the binary flag are not compared; tests that need them check
    // them on their own.
    if (got.problem != whole.problem)
        return QStringLiteral("problem \"%1\", expected \"%2\"").arg(got.problem, whole.problem);
    if (got.format.encoding != whole.format.encoding)
        return QStringLiteral("encoding %1, expected %2")
            .arg(int(got.format.encoding))
            .arg(int(whole.format.encoding));
    if (got.format.lineBreak != whole.format.lineBreak)
        return QStringLiteral("break style %1, expected %2")
            .arg(int(got.format.lineBreak))
            .arg(int(whole.format.lineBreak));
    // Shown in hex, as the kinds are raw bytes and not readable text.
    if (got.breakKinds != whole.breakKinds)
        return QStringLiteral("break kinds %1, expected %2")
            .arg(QString::fromLatin1(got.breakKinds.toHex()),
                 QString::fromLatin1(whole.breakKinds.toHex()));
    const QString gotText = got.text.toString(), wholeText = whole.text.toString();
    if (gotText != wholeText) {
        qsizetype i = 0;
        // Stops at the first difference or at the end of the shorter text. When one text is the
        // start of the other, the position reported is the shorter length.
        while (i < gotText.size() && i < wholeText.size() && gotText[i] == wholeText[i])
            ++i;
        return QStringLiteral("text differs at %1 (%2 characters, expected %3)")
            .arg(i)
            .arg(gotText.size())
            .arg(wholeText.size());
    }
    return QString();
}

// A document's bytes as a save writes them: its pieces with their break kinds.
QByteArray encodeDocument(const textengine::TextDocument &doc, const textfile::Format &format)
{
    QByteArray out;
    QString problem;
    // textBytes() gives back a callable that hands the encoded bytes to a sink chunk by chunk. The
    // sink returns true to go on, and problem is filled when the encoding fails.
    const bool ok = textfile::textBytes(doc.snapshot(), format)(
        [&out](QByteArrayView chunk) {
            // The chunk is only a view, so its bytes are copied here while the call lasts.
            out += chunk;
            return true;
        },
        problem);
    if (!ok) {
        qWarning() << "encode failed:" << problem;
        // A marker that fits none of the expected results, so the caller's comparison fails while
        // the warning above gives the reason.
        return "not encoded";
    }
    return out;
}

// bytes read from a file as a document is opened; problem set when that fails.
textfile::Decoded readThroughFile(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    textfile::Decoded d;
    // Already set before the attempt: when the file cannot be written, readDocument() is never
    // called and this text becomes the problem.
    QString error = QStringLiteral("not written");
    // On success d.problem stays as readDocument() left it; on failure the error is copied there,
    // so callers need to look at one field only.
    if (!writeFile(path, bytes) || !textfile::readDocument(path, d, error))
        d.problem = error;
    return d;
}

// Through the text model, as the editor opens and saves a file.
QByteArray roundTrip(const QByteArray &bytes, textfile::Decoded *out = nullptr)
{
    // A decoding problem is not checked here. A caller that expects one has to look at the copy in
    // out; for the others the bytes returned will not match.
    const textfile::Decoded d = textfile::decode(bytes);
    if (out)
        *out = d;
    textengine::TextDocument doc;
    // The text holds every break as CR LF. What each break was in the file travels separately in
    // breakKinds, and without it mixed breaks could not be written back.
    doc.setText(d.text.toString(), d.breakKinds);
    return encodeDocument(doc, d.format);
}

} // namespace

// Most tests hold the codec to three agreements: decoding and encoding return the same bytes,
// reading through a file equals decoding in memory, and what cannot be represented is refused with
// a message. There are no fields, so the tests do not depend on each other.
class TestTextCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripIsExact_data();
    void roundTripIsExact();
    void breakStyles_data();
    void breakStyles();
    // Qt Test finds a data function by its name with _data added, so it need not stand next to its
    // test. The tests run in the order of their own declarations.
    void editsKeepEachLinesBreak_data();
    void binaryFilesAreTold_data();
    void binaryFilesAreTold();
    void editsKeepEachLinesBreak();
    void tablesMatchTheSystem_data();
    void tablesMatchTheSystem();
    void declaredEncodings_data();
    void declaredEncodings();
    void notUtf8IsTold_data();
    void notUtf8IsTold();
    void specialCharactersStandForThemselves();
    void unencodableCharacterReported_data();
    void unencodableCharacterReported();
    void refusedText_data();
    void refusedText();
    void plainTextIsExact_data();
    void plainTextIsExact();
    void randomBytesRoundTrip();
    void readInPiecesMatchesDecode_data();
    void readInPiecesMatchesDecode();
    void fileChangedWhileRead_data();
    void fileChangedWhileRead();
    void readDocumentRefusesWhatReadFileRefuses();
    void readInAChosenEncoding_data();
    void readInAChosenEncoding();
    void everyByteOfACodePage_data();
    void everyByteOfACodePage();
    void oneStyleForEveryBreak_data();
    void oneStyleForEveryBreak();
};

// readInPiecesMatchesDecode_data() starts from these rows too, so a row added here is also read in
// pieces, and the columns must stay the same for both.
void TestTextCodec::roundTripIsExact_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    // Bytes that are valid UTF-8, plain ASCII included, must be read as UTF-8. Other bytes without
    // a declaration or a UTF-16 mark fall back to Windows-1250.
    const Encoding u = Encoding::Utf8, w = Encoding::Windows1250;

    QTest::newRow("empty") << QByteArray() << u;
    QTest::newRow("one byte ASCII") << QByteArray("x") << u;
    QTest::newRow("one byte 0xE8") << QByteArray("\xE8") << w;
    QTest::newRow("NUL alone") << QByteArray(1, '\0') << u;
    // The length is given because the array would otherwise end at the first NUL of the literal.
    QTest::newRow("NUL start middle end") << QByteArray("\0ab\0cd\n\0", 8) << u;
    QByteArray nul4k(4096, 'a');
    // A NUL at the first, a middle and the last position of the block.
    nul4k[0] = nul4k[2000] = nul4k[4095] = '\0';
    QTest::newRow("NUL in 4 KB") << nul4k << u;
    QByteArray nul1m(1 << 20, '\0');
    // The bytes written lie 61 apart, and the remainder by 3 runs 1, 2, 0: bytes 1 and 62 become
    // z, byte 123 a new line, and so on. All the others stay NUL.
    for (int i = 1; i < nul1m.size(); i += 61)
        nul1m[i] = (i % 3) ? 'z' : '\n';
    QTest::newRow("NUL in 1 MB") << nul1m << u;
    // The literal is in two parts because a hex escape takes every hex digit that follows; in one
    // part, a, b and c would belong to the escape.
    QTest::newRow("lone 0x80 start") << QByteArray("\x80"
                                                   "abc")
                                     << w;
    QTest::newRow("lone 0x80 middle") << QByteArray("ab\x80"
                                                    "c\n")
                                      << w;
    QTest::newRow("lone 0x80 end") << QByteArray("abc\x80") << w;
    // The lead bytes here announce more bytes than follow: C5 wants one more, E2 82 one more and
    // F0 9F 98 one more. The file is then not UTF-8, and its bytes must survive as single
    // characters.
    QTest::newRow("2-byte cut at end") << QByteArray("abc\xC5") << w;
    QTest::newRow("3-byte cut at end") << QByteArray("abc\xE2\x82") << w;
    QTest::newRow("4-byte cut at end") << QByteArray("abc\xF0\x9F\x98") << w;
    // The break must still be seen after the broken sequence: CR is not a continuation byte and
    // must not be swallowed with C5.
    QTest::newRow("cut before a break") << QByteArray("a\xC5\r\nb") << w;
    // C0 AF would stand for 2F, a slash, in two bytes where one is enough. UTF-8 forbids such
    // overlong forms, and accepting them would write back one byte instead of two. The two rows
    // after this one spell the same slash in three and four bytes.
    QTest::newRow("overlong C0 AF") << QByteArray("a\xC0\xAF"
                                                  "b")
                                    << w;
    QTest::newRow("overlong E0 80 AF") << QByteArray("a\xE0\x80\xAF") << w;
    QTest::newRow("overlong F0 80 80 AF") << QByteArray("a\xF0\x80\x80\xAF") << w;
    // These three bytes would give U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("surrogate ED A0 80") << QByteArray("a\xED\xA0\x80"
                                                      "b")
                                        << w;
    // F4 90 80 80 would be U+110000, one above the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << w;
    // Bytes F5 to FF occur nowhere in UTF-8, so each of the eleven alone sends the file to
    // Windows-1250.
    for (int b = 0xF5; b <= 0xFF; ++b)
        QTest::addRow("byte %02X", b) << (QByteArray("text ") + char(b) + "\n") << w;
    QTest::newRow("every byte") << everyByte() << w;
    QTest::newRow("every byte, three times") << everyByte().repeated(3) << w;
    // The first three bytes are a valid U+2029, but the FF after them decides for the whole file:
    // they are then read as three Windows-1250 characters.
    QTest::newRow("special character, then invalid") << QByteArray("\xE2\x80\xA9 \xFF") << w;
    // These five bytes have no character in Windows-1250. They must still come back;
    // tablesMatchTheSystem() checks what they are read as.
    QTest::newRow("undefined 1250 bytes") << QByteArray("\x81\x83\x88\x90\x98") << w;
    // The mark has to be written again on saving, with and without a final break.
    QTest::newRow("BOM, no final break") << QByteArray("\xEF\xBB\xBF<p>ahoj</p>") << u;
    QTest::newRow("BOM, final break") << QByteArray("\xEF\xBB\xBF<p>ahoj</p>\r\n") << u;
    // A file of nothing but the mark must not be saved as an empty file.
    QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << u;
    QTest::newRow("final LF") << QByteArray("a\nb\n") << u;
    QTest::newRow("final CR") << QByteArray("a\rb\r") << u;
    QTest::newRow("only breaks") << QByteArray("\n\n\n") << u;
    // A no-break space, line and paragraph separators and U+FEFF within the text are ordinary
    // characters here; only the LF is a break.
    QTest::newRow("U+00A0 U+2028 U+2029 U+FEFF") << utf8(u"a\u00A0b\u2028c\u2029d\uFEFFe\nf") << u;
    QTest::newRow("U+2029 at start and end") << utf8(u"\u2029x\u2029") << u;
    QTest::newRow("U+FDD0 U+FDD1") << utf8(u"<\uFDD0>\n<\uFDD1>") << u;
    QTest::newRow("specials beside private-use characters")
        << utf8(u"\uF8FF\uF8FE\uF8FD\u2029\uFDD0\uFDD1\uE000") << u;
    QTest::newRow("Czech UTF-8") << utf8(u"Příliš žluťoučký kůň úpěl ďábelské ódy.\n") << u;
    QTest::newRow("Czech Windows-1250")
        << QByteArray("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n") << w;
    // U+1F600 takes two units in a QString and four bytes in UTF-8, and U+10FFFF is the highest
    // code point there is.
    QTest::newRow("astral UTF-8") << utf8(u"smajl\U0001F600 a \U0010FFFF") << u;

    const Encoding le = Encoding::Utf16Le, be = Encoding::Utf16Be;
    QTest::newRow("UTF-16 LE, CR LF") << utf16(u"<p>Žluťoučký kůň</p>\r\n<br>\r\n", false) << le;
    QTest::newRow("UTF-16 BE, CR LF") << utf16(u"<p>Žluťoučký kůň</p>\r\n<br>\r\n", true) << be;
    QTest::newRow("UTF-16 LE, LF, no final break") << utf16(u"a\nb\nc", false) << le;
    QTest::newRow("UTF-16 BE, CR") << utf16(u"a\rb\r", true) << be;
    // With no text after it, the mark is all that tells the encoding, and it must be written back.
    QTest::newRow("UTF-16 LE, BOM only") << utf16(u"", false) << le;
    QTest::newRow("UTF-16 LE, NUL and astral")
        << utf16(u"\u0100\0x\U0001F600\u00A0\u2028", false) << le;
    QTest::newRow("UTF-16 BE, specials") << utf16(u"\u2029<\uFDD0>\n\uFDD1\uF8FF", true) << be;
    // The file starts with FF FE FF FE. Only the first pair is the mark; the second is a character
    // of the text and must not be dropped with it.
    QTest::newRow("UTF-16 LE, second BOM kept") << utf16(u"\uFEFFx", false) << le;
    // Every private-use character with the ones a rich-text widget takes for
    // breaks or drops: all of them are held as themselves.
    QString allPrivate;
    // U+E000 to U+F8FF, 6400 characters in all.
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
    // The byte comparison comes first, as it matters most; d is filled by the same call and used
    // for the checks below.
    QCOMPARE(roundTrip(bytes, &d), bytes);
    QCOMPARE(d.format.encoding, encoding);
    QVERIFY(breaksAreCrLf(d.text.toString()));

    // The text must survive the editor's text model unchanged.
    textengine::TextDocument doc;
    // Set without break kinds here: what is tested is that the model keeps the characters, not how
    // a save writes the breaks.
    doc.setText(d.text);
    QCOMPARE(doc.toString(), d.text.toString());
}

// The style is the break found most often. In the rows with a tie, CR LF goes before LF and LF
// before CR. The saved bytes equal the input in every row, so the style found never changes breaks
// that were read.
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
    // Mixed breaks come back as they were; the style is the most common one.
    QTest::newRow("LF and CRLF, one each")
        << QByteArray("a\nb\r\nc") << LineBreak::CrLf << QByteArray("a\nb\r\nc") << 3;
    // LF three times and CR LF once, which makes five lines.
    QTest::newRow("mostly LF") << QByteArray("a\nb\r\nc\nd\n") << LineBreak::Lf
                               << QByteArray("a\nb\r\nc\nd\n") << 5;
    QTest::newRow("CR and LF") << QByteArray("a\rb\nc") << LineBreak::Lf << QByteArray("a\rb\nc")
                               << 3;
    // The first CR stands alone and the second belongs to the LF: two breaks, not three, and a tie
    // between CR and CR LF.
    QTest::newRow("CR then CRLF") << QByteArray("a\r\r\nb") << LineBreak::CrLf
                                  << QByteArray("a\r\r\nb") << 3;
    // Only CR before LF forms a pair. In the reverse order each one ends a line.
    QTest::newRow("LF CR is two breaks")
        << QByteArray("a\n\rb") << LineBreak::Lf << QByteArray("a\n\rb") << 3;
    // The first break found does not decide: one LF is followed by three CRs, so CR wins.
    QTest::newRow("mostly CR, LF first")
        << QByteArray("\na\rb\rc\r") << LineBreak::Cr << QByteArray("\na\rb\rc\r") << 5;
    QTest::newRow("mixed in Windows-1250")
        << QByteArray("\xE8\n\xE8\r") << LineBreak::Lf << QByteArray("\xE8\n\xE8\r") << 3;
    // With no break to judge by, the style is that of the platform, which a line typed later will
    // use.
    QTest::newRow("no break") << QByteArray("abc") << textfile::platformLineBreak()
                              << QByteArray("abc") << 1;
    // 0D 00 0A 00 is one CR LF, never a CR, a NUL and an LF.
    QTest::newRow("UTF-16 LE CR LF")
        << utf16(u"a\r\nb", false) << LineBreak::CrLf << utf16(u"a\r\nb", false) << 2;
    QTest::newRow("UTF-16 BE mixed")
        << utf16(u"a\nb\r\nc\rd", true) << LineBreak::CrLf << utf16(u"a\nb\r\nc\rd", true) << 4;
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
    // Each break of the file is one CR LF in the decoded text, so counting the pairs counts breaks
    // of every kind.
    QCOMPARE(d.text.toString().count(QStringLiteral("\r\n")) + 1, lines);
}

// A break keeps its kind while it stands, also when edits cut the loaded
// text into pieces around it; a break the user makes takes the most common one.
void TestTextCodec::editsKeepEachLinesBreak_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Offsets count characters of the decoded text, where each break takes two, whatever it took
    // in the file.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QByteArray>("saved");

    // Decoded, this is a at 0, b at 3, c at 6 and d at 9, with a CR LF after each. The only LF of
    // the file is the break at 4 and 5.
    const QByteArray mostlyCrLf("a\r\nb\nc\r\nd\r\n");
    // The new break goes in at 4, before the old LF break. Three of the four breaks read are CR
    // LF, so the new one is written as CR LF, while the old LF now ends the line of x.
    QTest::newRow("new line takes the most common break")
        << mostlyCrLf << 4 << 0 << "\r\nx" << QByteArray("a\r\nb\r\nx\nc\r\nd\r\n");
    QTest::newRow("typing beside a break splits its piece")
        << mostlyCrLf << 4 << 0 << "XY" << QByteArray("a\r\nbXY\nc\r\nd\r\n");
    // Offset 6 is just after the LF break, which must keep its kind although the inserted text
    // touches it.
    QTest::newRow("typing at a line start")
        << mostlyCrLf << 6 << 0 << "Z" << QByteArray("a\r\nb\nZc\r\nd\r\n");
    // Removes b with its break, characters 3 to 5. The kind has to go too, or the kinds of the
    // later breaks would move up by one.
    QTest::newRow("a whole line removed")
        << mostlyCrLf << 3 << 3 << "" << QByteArray("a\r\nc\r\nd\r\n");
    // Removes only the first break, at 1 and 2. The LF after b must not take over its kind.
    QTest::newRow("two lines joined") << mostlyCrLf << 1 << 2 << "" << QByteArray("ab\nc\r\nd\r\n");
    // The pasted text brings an LF and a CR, yet both are saved as LF: new breaks take the most
    // common kind of the file, here LF with two of three.
    QTest::newRow("a pasted line")
        << QByteArray("a\nb\rc\n") << 6 << 0 << "p\nq\r" << QByteArray("a\nb\rp\nq\nc\n");
    // Replaces the first character and leaves the breaks alone. U+0161 is saved as the single byte
    // 9A.
    QTest::newRow("CR lines in Windows-1250") << QByteArray("\xE8\r\xE8\n\xE8\r") << 0 << 1
                                              << "\u0161" << QByteArray("\x9A\r\xE8\n\xE8\r");
}

void TestTextCodec::editsKeepEachLinesBreak()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(QByteArray, saved);
    const textfile::Decoded d = textfile::decode(bytes);
    textengine::TextDocument doc;
    doc.setText(d.text.toString(), d.breakKinds);
    doc.replace(offset, removed, inserted);
    // Uses the format found on loading, as a save does; the kinds come from the document, which
    // has followed the edit.
    QCOMPARE(encodeDocument(doc, d.format), saved);
}

void TestTextCodec::binaryFilesAreTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("binary");
    // Tab, form feed and line breaks are normal in text and must not mark a file as binary.
    QTest::newRow("HTML") << QByteArray("<p>\tP\xC5\x99\xC3\xADli\xC5\xA1</p>\r\n\f\n") << false;
    // Two ESC bytes among eleven are still text.
    QTest::newRow("escape sequences of a log") << QByteArray("\x1B[1mok\x1B[0m\n") << false;
    QTest::newRow("Windows-1250 with undefined bytes")
        << QByteArray("\x81\x83\x88 text\n") << false;
    // Every ASCII character has a zero byte in UTF-16, so the test for NUL has to look at
    // characters here, not bytes.
    QTest::newRow("UTF-16 text") << utf16(u"<p>k\u016F\u0148</p>\r\n", false) << false;
    // One NUL is enough, even after 20,000 ordinary bytes, so looking at the start of the file
    // alone would not do.
    QTest::newRow("one NUL late") << QByteArray(20000, 'a') + '\0' << true;
    QTest::newRow("UTF-16 with U+0000") << utf16(QString(QChar(0)) + u'x', true) << true;
    QByteArray controls;
    // Every 16th byte is a control character, 25 of 400. The next row has only 2 of 402 and passes
    // as text.
    for (int i = 0; i < 400; ++i)
        controls += i % 16 == 0 ? '\x02' : 'a';
    QTest::newRow("many controls") << controls << true;
    QTest::newRow("a few controls") << QByteArray(400, 'a') + "\x02\x03" << false;
}

void TestTextCodec::binaryFilesAreTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, binary);
    // The flag has to be the same from memory and through a file, which is why both ways are
    // checked.
    QCOMPARE(textfile::decode(bytes).binary, binary);
    const textfile::Decoded d = readThroughFile(bytes);
    QCOMPARE(d.problem, QString());
    QCOMPARE(d.binary, binary);
}

void TestTextCodec::tablesMatchTheSystem_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("declaration");
    // The bytes for which the code page has no character.
    QTest::addColumn<QList<int>>("undefined");
    // Needs no declaration, as it is what a file that is not UTF-8 falls back to.
    QTest::newRow("Windows-1250") << QByteArray("windows-1250") << QByteArray()
                                  << QList<int>{0x81, 0x83, 0x88, 0x90, 0x98};
    QTest::newRow("ISO-8859-2") << QByteArray("ISO-8859-2")
                                << QByteArray("<meta charset=\"iso-8859-2\">") << QList<int>{};
    QTest::newRow("Windows-1252") << QByteArray("windows-1252")
                                  << QByteArray("<meta charset=\"windows-1252\">")
                                  << QList<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D};
}

// Each byte 0x80..0xFF read alone after the declaration is the system's
// character for it (an undefined one the C1 control of its number), and
// saved again it is the same byte.
void TestTextCodec::tablesMatchTheSystem()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, declaration);
    QFETCH(QList<int>, undefined);
    // Stateless, so each single byte is decoded on its own and nothing is carried over from the
    // one before.
    QStringDecoder system(name.constData(), QStringDecoder::Flag::Stateless);
    // Fails here when the system has no converter of this name, before a comparison could mislead.
    QVERIFY(system.isValid());
    for (int b = 0x80; b < 0x100; ++b) {
        const QByteArray one(1, char(b));
        // A lone byte from 80 up is never valid UTF-8, so the file is read in the declared code
        // page, or in Windows-1250 without a declaration. The ASCII declaration itself reads the
        // same in all three.
        const QByteArray bytes = declaration + one;
        textfile::Decoded d;
        QCOMPARE(roundTrip(bytes, &d), bytes);
        // Exactly one character for the byte, so the last character of the text is the one to
        // compare.
        QCOMPARE(d.text.toString().size(), declaration.size() + 1);
        const QChar ours = d.text.toString().back();
        if (undefined.contains(b))
            QCOMPARE(ours.unicode(), char16_t(b));
        else
            QCOMPARE(QString(ours), QString(system.decode(one)));
    }
}

void TestTextCodec::declaredEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    // All three are continuation bytes with no lead byte before them, so any row that ends in them
    // is not UTF-8, and the declaration gets to decide.
    const QByteArray czech("\xB9\xBE\xBB"); // "š ž ť" in ISO-8859-2
    const Encoding iso = Encoding::Iso88592;
    const Encoding w1250 = Encoding::Windows1250;
    const Encoding w1252 = Encoding::Windows1252;
    QTest::newRow("meta charset") << "<meta charset=\"iso-8859-2\">" + czech << iso;
    QTest::newRow("meta charset, upper case, no quotes")
        << "<HTML><HEAD><META CHARSET=ISO-8859-2>" + czech << iso;
    // Another label for the same code page, with spaces around the equals sign.
    QTest::newRow("meta charset, single quotes, spaces")
        << "<meta charset = 'latin2' />" + czech << iso;
    QTest::newRow("http-equiv")
        << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-2\">" + czech
        << iso;
    // The label ISO-8859-1 is read as Windows-1252, and the order of the attributes makes no
    // difference.
    QTest::newRow("content before http-equiv")
        << "<meta content='text/html;charset=ISO-8859-1' http-equiv='content-type'>" + czech
        << w1252;
    QTest::newRow("XML declaration")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<a>" + czech << iso;
    // The comment opened in the style sheet is never closed; only the rule at the very start
    // counts.
    QTest::newRow("style sheet") << "@charset \"iso-8859-2\";\nb{}/*" + czech << iso;
    QTest::newRow("windows-1250 said") << "<meta charset=\"windows-1250\">" + czech << w1250;
    QTest::newRow("none") << "<p>" + czech << w1250;
    // A declaration within a comment is not one, so the fallback applies.
    QTest::newRow("in a comment") << "<!-- <meta charset=\"iso-8859-2\"> -->" + czech << w1250;
    // The 1024 spaces push the declaration out of the part of the file that is searched for one.
    QTest::newRow("after the first 1,024 bytes")
        << QByteArray(1024, ' ') + "<meta charset=\"iso-8859-2\">" + czech << w1250;
    QTest::newRow("@charset not at the start") << " @charset \"iso-8859-2\";" + czech << w1250;
    // A charset that is not supported is treated as if none had been declared.
    QTest::newRow("an unknown charset") << "<meta charset=\"koi8-r\">" + czech << w1250;
    // What the bytes are goes before what they claim to be: valid UTF-8 with characters above
    // ASCII is read as UTF-8 despite the declaration.
    QTest::newRow("a lie: says ISO-8859-2, is UTF-8")
        << QByteArray("<meta charset=\"iso-8859-2\">\xC5\xA1") << Encoding::Utf8;
    QTest::newRow("says UTF-8, is not") << "<meta charset=\"utf-8\">" + czech << w1250;
}

void TestTextCodec::declaredEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    textfile::Decoded d;
    QCOMPARE(roundTrip(bytes, &d), bytes);
    QCOMPARE(d.format.encoding, encoding);
    // Compares the actual letters too, as a wrong table could still return the right bytes on
    // saving.
    if (encoding == Encoding::Iso88592)
        QVERIFY(d.text.toString().endsWith(QString::fromUtf16(u"\u0161\u017E\u0165")));
    // The declaration must be found in the same way when the file is read in pieces.
    QCOMPARE(mismatch(readThroughFile(bytes), d), QString());
}

// A file that meant to be UTF-8 and is not says so: the line of the first
// bad byte and the encoding read instead, also when that is beyond the first
// piece the reader takes.
void TestTextCodec::notUtf8IsTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("notice");
    const QByteArray czechLine("<p>\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88</p>\n");
    // The division drops less than one line, so the ten lines added put the bad byte beyond the
    // first piece for any line length.
    const int lines = int(textfile::readPieceSize / czechLine.size()) + 10;
    // Each copy ends in an LF, so the bad byte stands on the line after the last copy.
    QTest::newRow("late, after the first MiB")
        << czechLine.repeated(lines) + "\x9A\n"
        << texts::notUtf8Notice(lines + 1, QStringLiteral("Windows-1250"));
    QTest::newRow("declared UTF-8, early")
        << QByteArray("<meta charset=utf-8>\n\n\xE8")
        << texts::notUtf8Notice(3, QStringLiteral("Windows-1250"));
    // Nothing declares UTF-8 here, but the second line holds valid UTF-8 sequences, so a notice is
    // due. The text is then read in the declared ISO-8859-2, not in the fallback.
    QTest::newRow("declared ISO-8859-2 after UTF-8")
        << "<meta charset=iso-8859-2>\n" + czechLine + "\xB9"
        << texts::notUtf8Notice(3, QStringLiteral("ISO-8859-2"));
    // The first byte above ASCII is already invalid and UTF-8 was not declared, so nothing
    // suggests it was meant and the notice stays empty.
    QTest::newRow("plain Windows-1250") << QByteArray("<p>\xE8\n") << QString();
}

void TestTextCodec::notUtf8IsTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notice);
    QCOMPARE(textfile::decode(bytes).notice, notice);
    const textfile::Decoded read = readThroughFile(bytes);
    QCOMPARE(read.problem, QString());
    QCOMPARE(read.notice, notice);
    // The notice only informs: the bytes still come back unchanged.
    QCOMPARE(roundTrip(bytes), bytes);
}

void TestTextCodec::specialCharactersStandForThemselves()
{
    const QByteArray bytes = utf8(u"\uF8FF\uF8FE\u2029\uFDD0\uFDD1\u2028\n");
    const textfile::Decoded d = textfile::decode(bytes);
    // Only the final LF becomes CR LF. U+2028 and U+2029 separate lines and paragraphs in Unicode,
    // but here they stay characters of the text.
    QCOMPARE(d.text.toString(), QString::fromUtf16(u"\uF8FF\uF8FE\u2029\uFDD0\uFDD1\u2028\r\n"));
}

void TestTextCodec::unencodableCharacterReported_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("encoding");
    // The character as the message must show it. Empty for lone surrogates, which are no
    // characters on their own; those rows check the code only.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("line");

    const QString par = QStringLiteral("\r\n");
    QTest::newRow("CJK in Windows-1250")
        << (QStringLiteral("a") + par + QStringLiteral("b") + par + QString::fromUtf16(u"x\u4E2Dy"))
        << Encoding::Windows1250 << QString::fromUtf16(u"\u4E2D") << QStringLiteral("U+4E2D") << 3;
    // The two units of the pair must be reported as the one code point U+1F600, not as two
    // surrogates.
    QTest::newRow("emoji in Windows-1250")
        << QString::fromUtf16(u"\U0001F600") << Encoding::Windows1250
        << QString::fromUtf16(u"\U0001F600") << QStringLiteral("U+1F600") << 1;
    // Three full ASCII lines come first, so the line must also be counted right through long
    // stretches without any special character.
    QTest::newRow("after long ASCII lines, in Windows-1252")
        << (QStringLiteral("<p>abcdefghijklmnopqrstuvwxyz0123456789</p>\r\n").repeated(3) +
            QString::fromUtf16(u"\u0159"))
        << Encoding::Windows1252 << QString::fromUtf16(u"\u0159") << QStringLiteral("U+0159") << 4;
    QTest::newRow("lone high surrogate in UTF-8")
        << (par + QChar(0xD800) + QStringLiteral("a")) << Encoding::Utf8 << QString()
        << QStringLiteral("U+D800") << 2;
    // Stands at the very end, where there is no further unit to look at.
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
    // encode() must leave its output alone when it fails, so that a caller keeps the bytes it had.
    QByteArray bytes = "untouched";
    QString problem;
    QVERIFY(!textfile::encode(text, format, bytes, problem));
    QCOMPARE(bytes, QByteArray("untouched"));
    QVERIFY2(problem.contains(code), qPrintable(problem));
    if (!shown.isEmpty())
        QVERIFY2(problem.contains(shown), qPrintable(problem));
    // The Czech word for line with the number, as the message gives it.
    QVERIFY2(problem.contains(QString::fromUtf8("řádku %1").arg(line)), qPrintable(problem));
    // The same from a document, as a save encodes it.
    textengine::TextDocument doc;
    doc.setText(text);
    QString saveProblem;
    // The sink accepts everything, so the refusal comes from the encoding and not from writing.
    QVERIFY(!textfile::textBytes(doc.snapshot(), format)([](QByteArrayView) { return true; },
                                                         saveProblem));
    // Encoding from the document's pieces must find the same character on the same line as
    // encoding from one string.
    QCOMPARE(saveProblem, problem);
}

// What cannot be held unchanged is refused, never decoded into something else.
void TestTextCodec::refusedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");

    // The UTF-32 mark FF FE 00 00 starts with the UTF-16 one, so it has to be recognised before
    // UTF-16 is tried; otherwise the file would read as UTF-16 with NULs.
    QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << "UTF-32";
    QTest::newRow("UTF-32 BE") << QByteArray("\0\0\xFE\xFF\0\0\0a", 8) << "UTF-32";
    // Two bytes of mark and three of text: the last unit is only half there.
    QTest::newRow("UTF-16 LE, odd length") << QByteArray("\xFF\xFE"
                                                         "a\0b",
                                                         5)
                                           << "lichý počet";
    QTest::newRow("UTF-16 BE, lone high surrogate")
        << utf16(QStringLiteral("a\nb") + QChar(0xD800) + QStringLiteral("c"), true) << "řádku 2";
    QTest::newRow("UTF-16 LE, lone low surrogate")
        << utf16(QString(QChar(0xDC00)), false) << "řádku 1";
    QTest::newRow("UTF-16 LE, CR LF breaks, lone surrogate")
        << utf16(QStringLiteral("a\r\nb\r\n") + QChar(0xD800), false) << "řádku 3";
}

void TestTextCodec::refusedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    const textfile::Decoded d = textfile::decode(bytes);
    QVERIFY2(d.problem.contains(says), qPrintable(d.problem));
    // A refused file gives no partial text that could be shown or saved by mistake.
    QVERIFY(d.text.toString().isEmpty());
    // The plain codec has to refuse the same bytes for the same reason.
    const QString plain = textfile::decodePlain(bytes).problem;
    QVERIFY2(plain.contains(says), qPrintable(plain));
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
    // Unlike UTF-16, whose mark is known from the encoding alone, the UTF-8 mark stays in the text
    // as U+FEFF; otherwise encodePlain() would have no way to know that it was there.
    QTest::newRow("UTF-8 BOM stays") << QByteArray("\xEF\xBB\xBFk=v\n") << Encoding::Utf8
                                     << QStringView(u"\uFEFFk=v\n").toString();
    // The undefined byte 81 is read as U+0081 and is written back as the same byte.
    QTest::newRow("Windows-1250") << QByteArray("\xE8\r\n\x81\n") << Encoding::Windows1250
                                  << QStringView(u"\u010D\r\n\u0081\n").toString();
    // The expected text has no mark, yet the bytes must match, so encodePlain() adds it again for
    // UTF-16.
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
    // Takes only text and encoding, so everything needed to restore the file must be in these two.
    QVERIFY(textfile::encodePlain(t.text, t.encoding, back, problem));
    QCOMPARE(back, bytes);
    if (encoding == Encoding::Windows1250) {
        // U+2029 has no byte in Windows-1250, and the plain codec must say so instead of replacing
        // it.
        QVERIFY(!textfile::encodePlain(t.text + QChar(0x2029), encoding, back, problem));
        QVERIFY2(problem.contains(QStringLiteral("U+2029")), qPrintable(problem));
    }
}

// Random bytes, biased towards the ones that matter, for a few seconds.
void TestTextCodec::randomBytesRoundTrip()
{
    // A failure prints its seed. Setting it in the environment repeats the same sequence of
    // inputs.
    const quint32 seed = qEnvironmentVariableIsSet("KALTO_FUZZ_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KALTO_FUZZ_SEED"))
                             : QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    // Breaks, lead and continuation bytes, and bytes at the edges of the valid ranges. The closing
    // NUL of the literal is left out of the choice by the minus one below.
    static const char interesting[] =
        "\r\n\x80\xBF\xC2\xDF\xE0\xE2\xED\xEF\xF0\xF4\xF5\xA9\x90\xB7";
    // Whole valid sequences, so that inputs which are entirely UTF-8 come up as well; single
    // random bytes would rarely form one.
    const QByteArray pieces[] = {"\xE2\x80\xA9", "\xEF\xB7\x90",     "\xEF\xB7\x91", "\xEF\xBB\xBF",
                                 "\xC5\xBE",     "\xF0\x9F\x98\x80", "\xEF\xA3\xBF"};
    QDeadlineTimer deadline(3000);
    int runs = 0;
    // Ends after three seconds or two million inputs, whichever comes first.
    while (!deadline.hasExpired() && runs < 2000000) {
        QByteArray in;
        // The number of parts, 0 to 47, not of bytes: a part from pieces adds up to four.
        const int length = int(random.bounded(48));
        for (int i = 0; i < length; ++i) {
            // Of ten draws on average, four give any byte, three an interesting one, two a whole
            // sequence and one a plain a.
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
        // Such an input may rightly be refused, for an odd length or a lone surrogate, for
        // example.
        const bool bom16 = in.startsWith("\xFF\xFE") || in.startsWith("\xFE\xFF");
        textfile::Decoded d = textfile::decode(in);
        // Only a byte order mark of UTF-16 or UTF-32 can make a short text refused.
        if (!d.problem.isEmpty() && bom16) {
            // A refusal counts as a run, so the upper bound holds for those inputs too.
            ++runs;
            continue;
        }
        // A problem without a UTF-16 mark is not skipped: it gets here and fails the comparison
        // unless the bytes still come back.
        const QByteArray out = roundTrip(in, &d);
        if (out != in || !breaksAreCrLf(d.text.toString())) {
            QFAIL(qPrintable(
                QStringLiteral("seed %1, input %2, output %3")
                    .arg(seed)
                    .arg(QString::fromLatin1(in.toHex(' ')), QString::fromLatin1(out.toHex(' ')))));
        }
        ++runs;
    }
    // Logged on success too, so a run can be repeated with the same seed.
    qInfo("%d random inputs, seed %u", runs, seed);
}

// Reading a file piece by piece gives what decoding its whole bytes gives,
// wherever the pieces cut it; the pieces seen are the file's bytes.
void TestTextCodec::readInPiecesMatchesDecode_data()
{
    // Creates the columns as well as the rows, so it has to come before the first row added below.
    roundTripIsExact_data();
    // The encoding comes from decode() itself, so these rows test only that both ways agree, not
    // that the encoding is the right one.
    const auto add = [](const char *name, const QByteArray &bytes) {
        QTest::newRow(name) << bytes << textfile::decode(bytes).format.encoding;
    };
    // Piece sizes 1 to 3 put a cut inside every sequence, pair and break of these.
    add("every kind of sequence and break",
        utf8(u"a\u00E9\u20AC\U0001F600\r\n\rx\n\n\r\r\n\u017E\u010D\u0159 0123456789abcdef "
             u"\U0010FFFF\u0800\u07FF\r")
            .repeated(4));
    add("UTF-16 LE, pairs and breaks",
        utf16(QString::fromUtf16(u"a\U0001F600\r\n\rb\n\u017E\U00010000\r").repeated(5), false));
    add("UTF-16 BE, pairs and breaks",
        utf16(QString::fromUtf16(u"\U0001F600x\r\n\r\r\u00E9\n").repeated(5), true));
    // Whether a CR is a break of its own depends on the next unit. Here there is none, so the
    // reader must settle it at the end of the file.
    add("UTF-16, ends in a CR", utf16(u"ab\r", false));
    // The reader has to hold back E2 82 at the end of a piece in case the rest follows; at the end
    // of the file it must take them as invalid.
    add("sequence cut at the end of the text", QByteArray("0123456789abcdefgh\xE2\x82"));
    // Here the next bytes show that the sequence is broken, possibly only in the next piece.
    add("cut sequence, then more text", QByteArray("abc\xE2\x82xyz0123456789abcdef"));
    add("invalid after a long valid text",
        utf8(u"\u017Elu\u0165ou\u010Dk\u00FD\n").repeated(40) + "\x9A\n");
    // Two faults in one file: a lone surrogate at the start and half a unit at the end. Both ways
    // must report the same one, although reading in pieces meets the surrogate first.
    add("UTF-16 odd length beside a lone surrogate",
        utf16(QString(QChar(0xD800)) + QStringLiteral("abc"), false) + "x");
    add("UTF-16 lone surrogate late",
        utf16(QStringLiteral("line\r\n").repeated(30) + QChar(0xDC00), true));

    // Over several pieces of the size a document is read in.
    const QByteArray czech = utf8(u"<p class=\"t\">P\u0159\u00EDli\u0161 "
                                  u"\u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148</p>\r\n");
    // About three pieces of the default size.
    const int copies = int(3 * textfile::readPieceSize / czech.size());
    add("UTF-8 over several pieces", czech.repeated(copies));
    // The reader has to give up UTF-8 after most of the file has been read, and no text decoded so
    // far may stay in the result.
    add("not UTF-8 only near the end", czech.repeated(copies) + "\xE8\r\n");
    // Half the copies, as most of the characters take twice as many bytes in UTF-16.
    add("UTF-16 over several pieces", utf16(QString::fromUtf8(czech).repeated(copies / 2), false));
    // Sequences of one to four bytes, a CR LF, a lone LF and a lone CR at every
    // offset of the piece borders and of the borders of the text's blocks.
    const QByteArray mixed = utf8(u"a\u00E9\u20AC\U0001F600\r\nb\n\r");
    // 15 is the length of mixed in bytes: 1, 2, 3 and 4 for the characters, 2 for CR LF and 1 each
    // for b, LF and CR. The last CR is followed by the a of the next copy, so it stays a lone CR.
    add("every sequence at every border", mixed.repeated(int(3 * textfile::readPieceSize / 15)));
    // More characters above ASCII than a block of one byte each can name.
    QString many;
    // 400 different characters, while one byte can tell apart only 256. The ordinary text put on
    // both sides below makes the form of storage change and change back.
    for (char16_t c = 0x0400; c < 0x0400 + 400; ++c)
        many += QChar(c) + QStringLiteral("x\r\n");
    add("a block too varied for one byte a character",
        czech.repeated(copies / 3) + utf8(reinterpret_cast<const char16_t *>(many.utf16())) +
            czech.repeated(copies / 3));
    // The line in the message must count the breaks of all the pieces before, not only those of
    // the last one.
    add("UTF-16 lone surrogate in a later piece",
        utf16(QString::fromUtf8(czech).repeated(copies / 2) + QChar(0xD800) + u'x', true));
}

void TestTextCodec::readInPiecesMatchesDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    QVERIFY(writeFile(path, bytes));
    const textfile::Decoded whole = textfile::decode(bytes);
    QCOMPARE(whole.format.encoding, encoding);
    // 4093 is odd, so successive borders fall on either half of a UTF-16 unit, while the other two
    // start every piece on a whole one.
    QList<qsizetype> sizes = {4093, 65536, textfile::readPieceSize};
    // The tiny sizes run on small files only, since size 1 means one step for every byte.
    if (bytes.size() <= 4096)
        sizes += {1, 2, 3, 5, 16, 17};
    for (const qsizetype size : std::as_const(sizes)) {
        QByteArray seen;
        // Offset 0 marks the start of a pass. An empty file also has to report one, as the row
        // without bytes expects a single pass.
        int passes = 0;
        bool contiguous = true;
        const auto observe = [&](qint64 offset, QByteArrayView piece) {
            if (offset == 0) {
                seen.clear();
                ++passes;
            }
            // Within a pass each piece must begin where the last one ended, with no gap and no
            // overlap.
            contiguous = contiguous && offset == seen.size();
            seen += piece;
        };
        textfile::Decoded got;
        // Must stay as it is on success, and is checked for that below.
        QString error = QStringLiteral("untouched");
        const bool read = textfile::readDocument(path, got, error, observe, size);
        const QString at = QStringLiteral("piece size %1: ").arg(size);
        const QString wrong = mismatch(got, whole);
        QVERIFY2(wrong.isEmpty(), qPrintable(at + wrong));
        // Reading must fail exactly for the bytes that decode() refuses.
        QVERIFY2(read == whole.problem.isEmpty(), qPrintable(at + error));
        QVERIFY(contiguous);
        if (read) {
            QCOMPARE(error, QStringLiteral("untouched"));
            // Cleared at offset 0, seen holds the last pass only, the one whose bytes the text was
            // made from.
            QVERIFY2(seen == bytes, qPrintable(at + QStringLiteral("pieces seen differ")));
            // The fallback reads the file a second time, the first read stops early.
            QCOMPARE(passes, encoding == Encoding::Windows1250 ? 2 : 1);
        } else {
            QCOMPARE(error, whole.problem);
        }
    }
}

// Another program writes the file while it is read: the text is that of one
// version of the file, the one whose bytes were seen last, never a mix.
void TestTextCodec::fileChangedWhileRead_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<int>("pass");      // the pass over the file (1-based) that sees the change
    QTest::addColumn<qint64>("offset"); // where in that pass
    QTest::addColumn<bool>("always");   // changed again in every pass from then on

    // Close to 51,000 bytes, so the offsets used below lie well inside the file.
    QByteArray lines;
    for (int i = 0; i < 4000; ++i)
        lines += QStringLiteral("\u0159\u00E1dek %1\n").arg(i).toUtf8();
    QTest::newRow("grows") << lines << lines + QByteArray("more\n").repeated(2000) << 1
                           << qint64(8192) << false;
    // The reader has already gone past byte 8192 when the file shrinks to 1000, so what it holds
    // no longer exists.
    QTest::newRow("cut short") << lines << lines.left(1000) << 1 << qint64(8192) << false;
    // The size stays the same, so only the time of the change can give it away.
    QTest::newRow("rewritten, same size")
        << QByteArray(40000, 'A') << QByteArray(40000, 'B') << 1 << qint64(4096) << false;
    QTest::newRow("changed before its first piece")
        << QByteArray(40000, 'A') << QByteArray(40000, 'B') << 1 << qint64(0) << false;
    QByteArray notUtf8 = lines;
    // The third byte from the end is a digit of the last number. With E8 there, the first pass
    // finds out only at the very end that the file is not UTF-8.
    notUtf8[notUtf8.size() - 3] = '\xE8';
    QByteArray fixed = lines;
    fixed[fixed.size() - 3] = 'e';
    // The change comes in the second pass, which already reads as Windows-1250. The result must be
    // UTF-8 again, so the choice made by the first pass must not stick.
    QTest::newRow("made UTF-8 while read again as Windows-1250")
        << notUtf8 << fixed << 2 << qint64(4096) << false;
    QByteArray broken = lines;
    // Byte 10 is the first byte of the second line, after the ten bytes of the first. It is
    // altered once the reader is beyond 12,288 and would not see it in this pass.
    broken[10] = '\x9A';
    QTest::newRow("made not UTF-8 where already read")
        << lines << broken << 1 << qint64(12288) << false;
    QTest::newRow("changing all the time") << lines << lines + "x" << 1 << qint64(4096) << true;
}

void TestTextCodec::fileChangedWhileRead()
{
    QFETCH(QByteArray, initial);
    QFETCH(QByteArray, changed);
    QFETCH(int, pass);
    QFETCH(qint64, offset);
    QFETCH(bool, always);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    QVERIFY(writeFile(path, initial));

    int passes = 0;
    int writes = 0;
    QByteArray lastPass;
    bool writeFailed = false;
    // Written in place, so that the open file sees it, with a time of its own:
    // a change within the clock's step shows in the time too.
    const auto rewrite = [&](const QByteArray &bytes) {
        // Opened without truncation, so the reader never meets an empty file between two versions.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        // The access time is left alone. The modification time grows by one second with every
        // write, so no two versions share one.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + ++writes, 0}};
        // The steps run in this order and stop at the first failure. ftruncate() cuts off the rest
        // of a longer former version. A failure is only noted, as the observer runs inside
        // readDocument().
        writeFailed = writeFailed || fd < 0 ||
                      ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size() ||
                      ::ftruncate(fd, bytes.size()) != 0 || ::futimens(fd, times) != 0;
        if (fd >= 0)
            ::close(fd);
    };
    bool done = false;
    const auto observe = [&](qint64 at, QByteArrayView piece) {
        if (at == 0) {
            ++passes;
            lastPass.clear();
            // For a file that never settles the flag is taken back at each new pass, so the next
            // pass meets a change as well.
            done = done && !always;
        }
        lastPass += piece;
        // From the wanted pass on, not only in it, since the row that changes all the time needs
        // the later passes too.
        if (!done && passes >= pass && at >= offset) {
            done = true;
            // Alternates between the two versions, beginning with changed, so each write really
            // alters the content.
            rewrite(writes % 2 == 0 ? changed : initial);
        }
    };
    textfile::Decoded got;
    QString error;
    // Pieces of 4096 bytes, of which the offsets in the rows are multiples.
    const bool read = textfile::readDocument(path, got, error, observe, 4096);
    QVERIFY(!writeFailed);
    // The reader must give up in the end and not repeat its passes for ever, and it must leave no
    // text behind.
    if (always) {
        QVERIFY(!read);
        QVERIFY2(error.contains(QString::fromUtf8("opakovaně měnil")), qPrintable(error));
        QVERIFY(got.text.toString().isEmpty());
        return;
    }
    QVERIFY2(read, qPrintable(error));
    // Shows that the change did happen and happened once; a row whose offset was never reached
    // would otherwise pass without testing anything.
    QCOMPARE(writes, 1);
    // The last bytes shown to the observer are the new version as a whole, and the text below must
    // be made from the same bytes.
    QCOMPARE(lastPass, changed);
    const QString wrong = mismatch(got, textfile::decode(changed));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// What is not an ordinary file, or cannot be read, is refused with readFile's words.
void TestTextCodec::readDocumentRefusesWhatReadFileRefuses()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe for reading normally blocks until a writer comes. There is none here, so a
    // reader that does not guard against that would hang the test.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    const QString big = dir.filePath(QStringLiteral("big.html"));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over the limit.
        QVERIFY(f.resize(textfile::maxFileSize + 1)); // sparse
    }
    // A missing file, a folder, a pipe, a device that never ends, and a file that is too big.
    const QStringList paths = {dir.filePath(QStringLiteral("missing")), dir.path(), fifo,
                               QStringLiteral("/dev/zero"), big};
    for (const QString &path : paths) {
        QByteArray bytes;
        QString expected;
        // The expected message comes from readFile() itself, so the two may change their wording,
        // but only together.
        QVERIFY(!textfile::readFile(path, bytes, expected));
        textfile::Decoded got;
        // A file refused as such must leave the caller's text as it was.
        got.text = textengine::LoadedText(u"kept");
        QString error;
        QVERIFY2(!textfile::readDocument(path, got, error), qPrintable(path));
        QCOMPARE(error, expected);
        QCOMPARE(got.text.toString(), QStringLiteral("kept"));
    }
}

// The user chose the encoding: the file's declaration, its guess and a UTF-16
// mark count for nothing, every byte comes back, and UTF-8 that is not is refused.
void TestTextCodec::readInAChosenEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("text"); // empty: refused
    QTest::addColumn<QString>("problem");
    QTest::newRow("ISO-8859-2 over the guess")
        << QByteArray("\xB9\xBE\xBB\r\n") << Encoding::Iso88592 << QString::fromUtf8("šžť\r\n")
        << QString();
    // Saying ISO-8859-2 has no effect: 9A is read as Windows-1250, where it is the letter expected
    // here.
    QTest::newRow("a declaration that lies")
        << QByteArray("<meta charset=iso-8859-2>\x9A") << Encoding::Windows1250
        << QString::fromUtf8("<meta charset=iso-8859-2>š") << QString();
    // FF and FE are two letters in Windows-1252. The NULs stay too, and the LF alone becomes CR
    // LF, which makes 7 characters out of 6 bytes.
    QTest::newRow("a UTF-16 mark as two characters")
        << QByteArray("\xFF\xFE"
                      "a\0\n\0",
                      6)
        << Encoding::Windows1252 << QString::fromUtf16(u"\u00FF\u00FEa\u0000\r\n\u0000", 7)
        << QString();
    QTest::newRow("UTF-8") << QByteArray("\xC5\xA1\n\xC5\xA1") << Encoding::Utf8
                           << QString::fromUtf8("š\r\nš") << QString();
    // FF is invalid in UTF-8, so the first byte already refuses the file; there is no fallback
    // when the encoding was chosen.
    QTest::newRow("UTF-8 over a UTF-16 mark") << QByteArray("\xFF\xFE"
                                                            "a\0",
                                                            4)
                                              << Encoding::Utf8 << QString() << "řádku 1";
    QTest::newRow("UTF-8 invalid late")
        << QByteArray("a\nb\r\n\xC5\xA1\xE8") << Encoding::Utf8 << QString() << "řádku 3";
}

void TestTextCodec::readInAChosenEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    QVERIFY(writeFile(path, bytes));
    // Pieces of 1 and 3 bytes cut through the two-byte letters and the CR LF pairs of these rows.
    for (const qsizetype size : {qsizetype(1), qsizetype(3), textfile::readPieceSize}) {
        textfile::Decoded got;
        QString error;
        const bool read = textfile::readDocumentAs(path, encoding, got, error, {}, size);
        QCOMPARE(read, problem.isEmpty());
        if (!read) {
            QVERIFY2(error.contains(problem), qPrintable(error));
            // When the content is refused, the message is also in the result, as with decode().
            QCOMPARE(got.problem, error);
            continue;
        }
        QCOMPARE(got.text.toString(), text);
        QCOMPARE(got.format.encoding, encoding);
        // The notice tells of an encoding that was guessed, and here nothing was.
        QVERIFY(got.notice.isEmpty());
        textengine::TextDocument doc;
        doc.setText(got.text, got.breakKinds);
        QCOMPARE(encodeDocument(doc, got.format), bytes);
    }
}

// Every byte of an 8-bit code page, across the borders of pieces and of the
// text's blocks, reads as one character (breaks as CR LF) and saves back as
// the same byte.
void TestTextCodec::everyByteOfACodePage_data()
{
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<uchar>("byte");
    // Must be above 13, as the position worked out in the test counts on both breaks coming before
    // it.
    QTest::addColumn<QChar>("character"); // what byte reads as
    QTest::newRow("Windows-1250") << Encoding::Windows1250 << uchar(0x8A) << QChar(0x0160);
    QTest::newRow("ISO-8859-2") << Encoding::Iso88592 << uchar(0xA9) << QChar(0x0160);
    QTest::newRow("Windows-1252") << Encoding::Windows1252 << uchar(0x80) << QChar(0x20AC);
}

void TestTextCodec::everyByteOfACodePage()
{
    QFETCH(Encoding, encoding);
    QFETCH(uchar, byte);
    QFETCH(QChar, character);
    QByteArray all;
    // Starts at 1, so there is no NUL among the bytes.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    // 255 bytes a copy, which holds one CR, one LF and no CR LF: cut
    // everywhere by pieces and blocks.
    const int copies = int(3 * textfile::readPieceSize / all.size());
    const QByteArray bytes = all.repeated(copies);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    QVERIFY(writeFile(path, bytes));
    textfile::Decoded got;
    QString error;
    // Text may be held elsewhere in the process, so only the growth counts. The bound below allows
    // a tenth more than one byte a character: under 1.1 million bytes for a million characters.
    const qsizetype heldBefore = textengine::heldTextBytes();
    QVERIFY2(textfile::readDocumentAs(path, encoding, got, error), qPrintable(error));
    // One byte a character, and a little for the tables and breaks.
    QVERIFY(textengine::heldTextBytes() - heldBefore < got.text.length() * 11 / 10);
    const QString text = got.text.toString();
    // 257 characters a copy: the 255 bytes, plus one more each for the LF and the CR, which both
    // become CR LF.
    QCOMPARE(text.size(), qsizetype(copies) * (all.size() + 2));
    // A copy ends in FF and the next begins with 01, so no CR and LF meet at a seam and each copy
    // has exactly two breaks.
    QCOMPARE(got.text.breakCount(), qsizetype(copies) * 2);
    // The start of the last copy, so an error in any earlier piece or block would shift what is
    // found here.
    const qsizetype at = qsizetype(copies - 1) * (all.size() + 2);
    // Bytes 1 to 9, then the LF as CR LF, then 0B: twelve characters from eleven bytes.
    QCOMPARE(text.mid(at, 12), QStringLiteral("\x01\x02\x03\x04\x05\x06\x07\x08\t\r\n\x0B"));
    // After the CR LFs of the LF and the CR, byte b stands at b + 1.
    QCOMPARE(text[at + byte + 1], character);
    // Reuses the loaded text with its kinds, so the lone LF and lone CR of each copy must be
    // written as they were.
    textengine::TextDocument doc;
    doc.setText(got.text, got.breakKinds);
    QVERIFY(encodeDocument(doc, got.format) == bytes);
}

// A break style chosen for every break: the kinds read count no more.
void TestTextCodec::oneStyleForEveryBreak_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArray>("saved");
    // Four breaks of three kinds, all written as CR.
    QTest::newRow("mixed to CR") << QByteArray("a\nb\r\nc\rd\n") << int(LineBreak::Cr)
                                 << QByteArray("a\rb\rc\rd\r");
    // Both lone LFs grow by a CR of two bytes, which takes the file from 16 to 20 bytes.
    QTest::newRow("mixed UTF-16 to CR LF") << QByteArray("\xFF\xFE"
                                                         "a\0\n\0b\0\r\0\n\0c\0\n\0",
                                                         16)
                                           << int(LineBreak::CrLf)
                                           << QByteArray("\xFF\xFE"
                                                         "a\0\r\0\n\0b\0\r\0\n\0c\0\r\0\n\0",
                                                         20);
}

void TestTextCodec::oneStyleForEveryBreak()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, style);
    QFETCH(QByteArray, saved);
    const textfile::Decoded d = textfile::decode(bytes);
    // Makes sure that the file does bring kinds of its own; without them there would be nothing
    // for the chosen style to override.
    QVERIFY(!d.breakKinds.isEmpty());
    textengine::TextDocument doc;
    doc.setText(d.text, d.breakKinds);
    textfile::Format format = d.format;
    format.lineBreak = LineBreak(style);
    // Both settings are needed: lineBreak names the style, and with ownBreaks off it applies also
    // to the breaks that came from the file.
    format.ownBreaks = false;
    QCOMPARE(encodeDocument(doc, format), saved);
    // The document still has its kinds: saving once in another style must not change what the
    // original format writes.
    QCOMPARE(encodeDocument(doc, d.format), bytes);
}

QTEST_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
