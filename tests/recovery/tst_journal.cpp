// The journal file format: every text and header comes back exactly, and any
// damage to a file is found before anything of it is used.

#include "recovery/journal.h"

#include <QCryptographicHash>
#include <QtTest>

#include <cerrno>

using namespace recovery;

namespace {

// Field values are distinct, so two fields that change places on the way through serialize and
// parse are noticed. The link target stays unset; linkTargetComesBack relies on that for its first
// half.
JournalHeader sampleHeader()
{
    JournalHeader h;
    h.path = QStringLiteral("/home/jana/web/index.htm");
    h.format.encoding = textfile::Encoding::Windows1250;
    h.format.lineBreak = textfile::LineBreak::CrLf;
    // The time has a part below a second (123 ms), so a journal that kept whole seconds would fail
    // the comparison in roundTrip.
    h.changed = QDateTime::fromMSecsSinceEpoch(1700000000123);
    h.file.exists = true;
    h.file.device = 2049;
    h.file.inode = 1234567;
    h.file.size = 42;
    // The three times end in 1, 2 and 3 nanoseconds and lie far above 2^53. Passing through a
    // double, whose steps are 256 at this size, the first two would become equal, so they must
    // travel as 64-bit integers.
    h.file.mtimeNs = 1699999999000000001;
    h.file.ctimeNs = 1699999999000000002;
    h.file.observedNs = 1700000000000000003;
    h.file.hash = contentHash("forty-two bytes");
    return h;
}

// Gives the text as one piece, with a null second argument for a text without break kinds. The
// lambda holds its own copy of the string, so the source may be read after the caller's string is
// gone, and more than once.
TextSource wholeText(const QString &text)
{
    return [text](const textengine::KindedChunkFunction &f) { f(text, nullptr); };
}

// One code unit per piece: pieces may cut a surrogate pair or a CR LF.
TextSource unitByUnit(const QString &text)
{
    // An empty text makes no call at all here, while wholeText makes one call with an empty piece.
    // The row "new empty document" needs both to give the same bytes.
    return [text](const textengine::KindedChunkFunction &f) {
        for (qsizetype i = 0; i < text.size(); ++i)
            f(QStringView(text).mid(i, 1), nullptr);
    };
}

} // namespace

// Most tests build a journal in memory with serialize and read it back with parse. Those that need
// a broken or older file edit the bytes and then renew the check line, because otherwise parse
// could refuse the file for its check alone and the edit would prove nothing.
class TestJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The enum values go through the table as int and are cast back in roundTrip, which spares
    // registering them as meta types.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<QString>("text");
        const int utf8 = int(textfile::Encoding::Utf8);
        const int cp1250 = int(textfile::Encoding::Windows1250);
        const int lf = int(textfile::LineBreak::Lf), crlf = int(textfile::LineBreak::CrLf),
                  cr = int(textfile::LineBreak::Cr);
        QTest::newRow("new empty document") << QString() << utf8 << lf << QString();
        QTest::newRow("czech, crlf file")
            << "/tmp/ž š/a b.htm" << cp1250 << crlf << "<p>Příliš žluťoučký kůň</p>\r\n\r\nx";
        // The header consists of lines, so a raw newline in the path would split one. The break
        // style here is Cr while the text holds CR LF: the style describes the file, and the
        // journal must return the text with the breaks it was given.
        QTest::newRow("path with percent, newline, unicode")
            << "/tmp/100%\nřádek/€.txt" << utf8 << cr << "a\r\nb";
        // A decoder that drops a leading byte order mark would lose the first character of this
        // text.
        QTest::newRow("byte order mark, nbsp, separators")
            << "/x.txt" << utf8 << lf << QString::fromUtf16(u"\uFEFFa\u00A0b\u2028c\r\n");
        QTest::newRow("private use and the characters a line cannot hold elsewhere")
            << "/s.txt" << utf8 << lf << QString::fromUtf16(u"x\uF8FFy\u2029z\uFDD0\uFDD1");
        // Strict UTF-8 has no form for a lone surrogate, yet each must come back. In D83D D83D
        // DE00 the first unit is alone and the other two make a pair, so a high surrogate must not
        // simply swallow the unit after it.
        QTest::newRow("pair and lone surrogates")
            << QString() << utf8 << lf
            << QString::fromUtf16(u"\U0001F600 \xD800x \xDC00 \xD83D\xD83D\xDE00 end\xD801");
        QTest::newRow("utf-16 le, crlf") << "/u16le.txt" << int(textfile::Encoding::Utf16Le) << crlf
                                         << QString::fromUtf16(u"<p>\U0001F600 žluť</p>\r\n");
        QTest::newRow("utf-16 be, cr")
            << "/u16be.txt" << int(textfile::Encoding::Utf16Be) << cr << QStringLiteral("a\r\nb");
        // The length 6 is given because the text starts with a NUL: without it fromUtf16 would
        // stop there and the row would test an empty text.
        QTest::newRow("nul and controls")
            << "/n" << cp1250 << lf << QString::fromUtf16(u"\0a\x01\x7F\x81\0", 6);
    }
    void roundTrip()
    {
        QFETCH(QString, path);
        QFETCH(int, encoding);
        QFETCH(int, breaks);
        QFETCH(QString, text);
        JournalHeader h = sampleHeader();
        h.path = path;
        h.format.encoding = textfile::Encoding(encoding);
        h.format.lineBreak = textfile::LineBreak(breaks);

        const QByteArray bytes = serialize(h, wholeText(text));
        // The bytes must not depend on how the source cuts its text. Here a surrogate pair arrives
        // in two calls, so the writer has to carry the first half over to the next piece.
        QCOMPARE(serialize(h, unitByUnit(text)), bytes);
        Journal j;
        QCOMPARE(parse(bytes, j), ReadResult::Ok);
        QCOMPARE(j.text, text);
        QCOMPARE(j.header.path, path);
        QCOMPARE(j.header.format.encoding, h.format.encoding);
        QCOMPARE(j.header.format.lineBreak, h.format.lineBreak);
        QCOMPARE(j.header.changed, h.changed);
        QVERIFY(sameStat(j.header.file, h.file));
        // The time of observation and the hash are compared by themselves, so the test does not
        // lean on sameStat looking at them.
        QCOMPARE(j.header.file.observedNs, h.file.observedNs);
        QCOMPARE(j.header.file.hash, h.file.hash);
    }

    void fileThatNeverExisted()
    {
        JournalHeader h = sampleHeader();
        // A default identity has exists false. The path stays set, so the journal has to tell "has
        // a path" from "the file was there".
        h.file = FileIdentity();
        Journal j;
        QCOMPARE(parse(serialize(h, wholeText(QStringLiteral("x"))), j), ReadResult::Ok);
        QVERIFY(!j.header.file.exists);
    }

    // Where a link led is kept, so that a restored document asks only about
    // a link that is new.
    void linkTargetComesBack()
    {
        JournalHeader h = sampleHeader();
        Journal j;
        QCOMPARE(parse(serialize(h, wholeText(QStringLiteral("x"))), j), ReadResult::Ok);
        QVERIFY(j.header.file.linkTarget.isEmpty());
        // The same Journal is parsed into again, so the target must replace the empty one of the
        // first reading. The space and the accented letter must survive in the header too.
        h.file.linkTarget = QStringLiteral("/srv/web/skutečný soubor.html");
        QCOMPARE(parse(serialize(h, wholeText(QStringLiteral("x"))), j), ReadResult::Ok);
        QCOMPARE(j.header.file.linkTarget, h.file.linkTarget);
    }

    // The engine's document goes on changing while its snapshot is written.
    void snapshotOfTheTextEngine()
    {
        textengine::TextDocument doc;
        doc.setText(QStringLiteral("<p>první</p>\r\n"));
        doc.insert(doc.length(), QString::fromUtf16(u"druhý \U0001F600\r\n"));
        const QString expected = doc.toString();
        // The source is made before the edits but read only in serialize, after them. It must
        // therefore deliver the snapshot's text, not what the document holds by then.
        const TextSource source = snapshotSource(doc.snapshot());
        doc.remove(0, 5);
        doc.insert(0, QStringLiteral("změna"));
        Journal j;
        QCOMPARE(parse(serialize(sampleHeader(), source), j), ReadResult::Ok);
        QCOMPARE(j.text, expected);
    }

    // Each break of a file with mixed breaks comes back with its kind.
    void breakKindsOfTheSnapshot()
    {
        using textengine::BreakKind;
        textengine::TextDocument doc;
        QByteArray kinds;
        for (const BreakKind k : {BreakKind::Lf, BreakKind::Lf, BreakKind::Cr})
            kinds.append(char(k));
        // In memory each break is CR LF, and kinds has one byte per break in text order. Position
        // 3 is just after the first break, so the inserted line's break becomes the second: Lf,
        // Usual, Lf, Cr, written as l1 u1 l1 r1.
        doc.setText(QStringLiteral("a\r\nb\r\nc\r\nd"), kinds);
        doc.insert(3, QStringLiteral("new\r\n"));
        Journal j;
        const QByteArray bytes = serialize(sampleHeader(), snapshotSource(doc.snapshot()));
        QVERIFY(bytes.contains("\nkinds l1 u1 l1 r1\n"));
        QCOMPARE(parse(bytes, j), ReadResult::Ok);
        QCOMPARE(j.text, doc.toString());
        // The length is needed because the second byte is zero (Usual) and would end a plain C
        // string after one kind.
        QCOMPARE(j.breakKinds, QByteArray("\1\0\1\3", 4));
        // Without kinds of its own a text writes none.
        QVERIFY(!serialize(sampleHeader(), wholeText(QStringLiteral("a\r\nb"))).contains("kinds"));
    }

    // A big text goes to the file a slice at a time, its bytes never whole in
    // memory; a surrogate pair, a CR LF and the kinds cut between slices come
    // back as they were.
    void bigTextIsWrittenASliceAtATime()
    {
        using textengine::BreakKind;
        // Units 65535 and 65536 hold a surrogate pair, and 131071 and 131072 a CR LF, so both lie
        // across multiples of 65536, where slices of that size would cut them.
        QString text(300000, u'ř');
        text[65535] = QChar(0xD83D);
        text[65536] = QChar(0xDE00);
        QByteArray kinds;
        for (const qsizetype at : {qsizetype(131071), qsizetype(200000), qsizetype(250000)}) {
            text[at] = u'\r';
            text[at + 1] = u'\n';
            kinds.append(char(at == 200000 ? BreakKind::Usual : BreakKind::Lf));
        }
        textengine::TextDocument doc;
        doc.setText(text, kinds);
        QByteArray out;
        qsizetype largest = 0;
        const int error =
            writeJournal(sampleHeader(), snapshotSource(doc.snapshot()), [&](QByteArrayView bytes) {
                largest = qMax(largest, bytes.size());
                out += bytes;
                return 0;
            });
        QCOMPARE(error, 0);
        // One UTF-16 unit takes at most 3 bytes in UTF-8, hence the limit of 196,608 bytes. The
        // whole text takes about 600,000, so writing it in one go would fail here.
        QVERIFY2(largest <= 3 * 65536, QByteArray::number(largest));
        QVERIFY(out.contains("\nkinds l1 u1 l1\n"));
        Journal j;
        QCOMPARE(parse(out, j), ReadResult::Ok);
        QCOMPARE(j.text, text);
        QCOMPARE(j.breakKinds, kinds);
    }

    // A failing sink stops the writing with its error; a source that gives
    // another text the second time fails the write instead of making a
    // journal that never reads back.
    void writeErrors()
    {
        int calls = 0;
        // The sink refuses its second call. The count of 2 afterwards shows that no further bytes
        // were offered once it had failed.
        QCOMPARE(writeJournal(sampleHeader(), wholeText(QStringLiteral("abc")),
                              [&calls](QByteArrayView) { return ++calls == 2 ? ENOSPC : 0; }),
                 ENOSPC);
        QCOMPARE(calls, 2);
        int reads = 0;
        // The source is read twice in one write: the first reading gives 5 characters, the next 6.
        // The sink accepts everything, so EIO can come only from writeJournal noticing the
        // difference.
        const TextSource changing = [&reads](const textengine::KindedChunkFunction &f) {
            f(++reads == 1 ? QStringLiteral("short") : QStringLiteral("longer"), nullptr);
        };
        QCOMPARE(writeJournal(sampleHeader(), changing, [](QByteArrayView) { return 0; }), EIO);
    }

    // The text has two breaks, so the counts must add up to two. "l1" covers one and "l1 c2"
    // three; "l0 c2" adds up, but a run of zero is refused all the same.
    void wrongKindsAreDamage_data()
    {
        QTest::addColumn<QByteArray>("kinds");
        QTest::newRow("too few") << QByteArray("l1");
        QTest::newRow("too many") << QByteArray("l1 c2");
        QTest::newRow("unknown letter") << QByteArray("x2");
        QTest::newRow("no count") << QByteArray("l");
        QTest::newRow("zero count") << QByteArray("l0 c2");
    }
    void wrongKindsAreDamage()
    {
        QFETCH(QByteArray, kinds);
        QByteArray bytes = serialize(sampleHeader(), wholeText(QStringLiteral("a\r\nb\r\n")));
        // The search finds the newline before the text line; one further is the start of that
        // line, where the kinds line goes in.
        const qsizetype text = bytes.indexOf("\ntext ");
        bytes.insert(text + 1, "kinds " + kinds + '\n');
        // A fresh check line, so that only the kinds are wrong.
        const qsizetype check = bytes.lastIndexOf("check ");
        // The check is a hash of all bytes before its own line, so the old line must be cut off
        // before hashing.
        bytes.truncate(check);
        bytes += "check " +
                 QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex() + '\n';
        Journal j;
        QCOMPARE(parse(bytes, j), ReadResult::Damaged);
        // The counter-test: the same edit with fitting kinds reads well, which proves that the
        // refusal above was due to the kinds and not to the way the file was patched.
        bytes.replace(QByteArray("kinds " + kinds), QByteArray("kinds l1 c1"));
        bytes.truncate(bytes.lastIndexOf("check "));
        bytes += "check " +
                 QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex() + '\n';
        QCOMPARE(parse(bytes, j), ReadResult::Ok);
        QCOMPARE(j.breakKinds, QByteArray("\1\2"));
    }

    void everyDamageIsFound()
    {
        const QByteArray good =
            serialize(sampleHeader(), wholeText(QStringLiteral("<p>žluťoučký</p>\r\n")));
        Journal j;
        for (qsizetype i = 0; i < good.size(); ++i) {
            QByteArray bad = good;
            // One bit is flipped in each byte in turn, header and check line included; a check
            // digit 0 becomes 4, for instance. Only "not Ok" is asked, since a changed version
            // digit may rightly read as a newer format.
            bad[i] = char(bad[i] ^ 0x04);
            QVERIFY2(parse(bad, j) != ReadResult::Ok, qPrintable(QString::number(i)));
        }
        // Covers a file cut at any length, from empty to one byte short.
        for (qsizetype n = 0; n < good.size(); ++n)
            QVERIFY2(parse(good.first(n), j) != ReadResult::Ok, qPrintable(QString::number(n)));
        QCOMPARE(parse(QByteArray(good + "x"), j), ReadResult::Damaged);
    }

    void foreignAndNewerFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::newRow("empty") << QByteArray() << int(ReadResult::Damaged);
        QTest::newRow("other text") << QByteArray("hello\n") << int(ReadResult::Damaged);
        // The version is judged from the first line alone: what follows is no valid journal, yet
        // the answer is NewerFormat and not Damaged.
        QTest::newRow("newer version") << QByteArray("Kalto recovery journal 5\nwhatever comes\n")
                                       << int(ReadResult::NewerFormat);
        QTest::newRow("version zero")
            << QByteArray("Kalto recovery journal 0\n") << int(ReadResult::Damaged);
    }
    void foreignAndNewerFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        Journal j;
        QCOMPARE(int(parse(bytes, j)), result);
    }

    // Journals of the previous version, as the program before this one left
    // them, still read; a value that version had no name for is damage.
    void olderVersionStillReads_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("result");
        QTest::newRow("windows-1250")
            << int(textfile::Encoding::Windows1250) << int(ReadResult::Ok);
        QTest::newRow("utf-16 is not of that version")
            << int(textfile::Encoding::Utf16Le) << int(ReadResult::Damaged);
    }
    void olderVersionStillReads()
    {
        QFETCH(int, encoding);
        QFETCH(int, result);
        JournalHeader h = sampleHeader();
        h.format.encoding = textfile::Encoding(encoding);
        QByteArray bytes = serialize(h, wholeText(QStringLiteral("starý")));
        const qsizetype firstEnd = bytes.indexOf('\n');
        // Only the first line is swapped and its newline kept; the check is then made anew over
        // the changed bytes. Thus the UTF-16 row can fail only because of its encoding.
        bytes.replace(0, firstEnd, "Kalto recovery journal 2");
        const qsizetype check = bytes.lastIndexOf("\ncheck ") + 1;
        bytes.truncate(check);
        bytes += "check " +
                 QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex() + '\n';
        Journal j;
        QCOMPARE(int(parse(bytes, j)), result);
        if (result == int(ReadResult::Ok)) {
            QCOMPARE(j.text, QStringLiteral("starý"));
            QCOMPARE(j.header.format.encoding, h.format.encoding);
        }
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
