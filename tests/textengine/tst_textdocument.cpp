/*
 * Checks a text document that holds breaks as CR LF against a plain QString that is edited the
 * same way. The edit tests apply one change to both sides, compare the emitted change with the one
 * worked out on the string, then compare lengths, lines, characters and chunks. The loading and
 * search tests place their characters around multiples of 65,536 and 16, where stored blocks and
 * comparison steps meet. Pieces and snapshots taken along the way are kept with the string of that
 * moment and read again after later edits. Random tests draw from a seeded generator.
 */
#include "tests/support/random.h"
#include "textengine/textdocument.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Found by QCOMPARE through the type's namespace.
namespace textengine {

// Compares all six fields, so an edit that lands at the right offset but reports a wrong line or
// break count still fails.
bool operator==(const TextChange &a, const TextChange &b)
{
    return a.offset == b.offset && a.removedLength == b.removedLength &&
           a.insertedLength == b.insertedLength && a.firstLine == b.firstLine &&
           a.removedBreaks == b.removedBreaks && a.insertedBreaks == b.insertedBreaks;
}

// QCOMPARE prints this when two changes differ, and QTest frees the buffer with delete[], which is
// what qstrdup allocates for. The temporary byte array lives to the end of the full expression,
// long enough to be copied.
char *toString(const TextChange &c)
{
    return qstrdup(QStringLiteral("offset %1 removed %2 (%3 breaks) inserted %4 (%5 breaks) "
                                  "line %6")
                       .arg(c.offset)
                       .arg(c.removedLength)
                       .arg(c.removedBreaks)
                       .arg(c.insertedLength)
                       .arg(c.insertedBreaks)
                       .arg(c.firstLine)
                       .toUtf8()
                       .constData());
}

} // namespace textengine

using textengine::TextChange;
using textengine::TextDocument;
using textengine::TextPieces;
using textengine::TextSnapshot;

namespace {

// The plain string the model must agree with, its rules written the obvious way.
struct Reference
{
    // Holds breaks as CR LF only. That is why the functions below can count and look for LF alone,
    // and a caller that sets the text directly has to normalise it first.
    QString text;

    // The order matters: CR LF is folded to LF first, so that its CR is not turned into a break of
    // its own. "\r\r\n" becomes "\r\n", then "\n\n", then two CR LFs.
    static QString normalized(QString t)
    {
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return t;
    }
    // True between the CR and the LF of one break, as for 2 in "a\r\nb". The bounds come first
    // because both p - 1 and p are indexed.
    bool insideBreak(qsizetype p) const
    {
        return p > 0 && p < text.size() && text[p - 1] == u'\r' && text[p] == u'\n';
    }
    // Clamps, then steps back to before the CR, so an edit or a search cannot start in the middle
    // of a break.
    qsizetype position(qsizetype p) const
    {
        p = std::clamp<qsizetype>(p, 0, text.size());
        return insideBreak(p) ? p - 1 : p;
    }
    // An empty range collapses to one position before the break, while a range with length grows
    // outwards at both ends to take whole breaks. In "ab\r\ncd", offset 3 and length 2 give 2 to
    // 5: the start moves back to the CR.
    std::pair<qsizetype, qsizetype> range(qsizetype offset, qsizetype length) const
    {
        offset = std::clamp<qsizetype>(offset, 0, text.size());
        // The length is clamped against the offset that has already been clamped, so a negative
        // offset does not shorten it: -1 with length 5 covers 0 to 5 in a long enough text.
        length = std::clamp<qsizetype>(length, 0, text.size() - offset);
        if (length == 0)
            return {position(offset), position(offset)};
        const qsizetype end = offset + length;
        return {position(offset), insideBreak(end) ? end + 1 : end};
    }
    // The list begins with 0 even for an empty text, and a text that ends in a break gets a last,
    // empty line. Its size is therefore the number of breaks plus one.
    QList<qsizetype> lineStarts() const
    {
        QList<qsizetype> starts{0};
        for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
            starts.append(i + 1);
        return starts;
    }
    // Line of a position: lines start after each break.
    static qsizetype lineOf(const QList<qsizetype> &starts, qsizetype p)
    {
        return std::upper_bound(starts.begin(), starts.end(), p) - starts.begin() - 1;
    }
    // The string's version of an edit. The caller runs it beside the document's own replace and
    // compares the result with the emitted signal.
    TextChange replace(qsizetype offset, qsizetype length, const QString &inserted)
    {
        const auto [s, e] = range(offset, length);
        const QString add = normalized(inserted);
        TextChange c;
        c.offset = s;
        c.removedLength = e - s;
        c.insertedLength = add.size();
        // The line and the removed breaks are read from the text before the edit, so they have to
        // be taken before text.replace() below.
        c.firstLine = lineOf(lineStarts(), s);
        c.removedBreaks = QStringView(text).mid(s, e - s).count(u'\n');
        c.insertedBreaks = add.count(u'\n');
        text.replace(s, e - s, add);
        return c;
    }
};

// Walks a range either way and returns it in reading order, so both directions can be compared
// with the same expected string.
QString chunksOf(const TextDocument &doc, qsizetype offset, qsizetype length, bool backward)
{
    QStringList parts;
    auto add = [&parts](QStringView c) {
        parts.append(c.toString());
        return true;
    };
    if (backward) {
        // Chunks arrive last first, but the characters inside each one stand in reading order.
        // Reversing the list, not the characters, restores the text.
        doc.forEachChunkBackward(offset, length, add);
        std::reverse(parts.begin(), parts.end());
    } else {
        doc.forEachChunk(offset, length, add);
    }
    return parts.join(QString());
}

// Text for edits: letters of both cases, every kind of break and a surrogate
// pair (U+1F600).
QString randomText(QRandomGenerator &rng, int fragments)
{
    // Six of the seventeen entries are breaks or hold them. A "\r" drawn just before a "\n" joins
    // into one CR LF, while "\n\r" has to become two breaks.
    static const QStringList parts = {"a",  "b",  "X",  " ",    "č",         "Č",
                                      "ž",  "Ž",  "\r", "\n",   "\r\n",      "\r",
                                      "\n", "\t", "ab", "\n\r", "\U0001F600"};
    QString t;
    for (int i = 0; i < fragments; ++i)
        t += parts[rng.bounded(int(parts.size()))];
    return t;
}

// A document built piece by piece: each insert at the start makes its own piece.
void buildFromPieces(TextDocument &doc, const QStringList &pieces)
{
    doc.setText(QString());
    // Runs from the last piece to the first, because each insert goes in front of what is there.
    // The pieces must already use whole CR LFs, since find() compares the document's chunks with
    // them literally.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
        doc.insert(0, pieces[i]);
}

// No half of a surrogate pair without its other half.
bool wholeCharacters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A complete pair is skipped as a unit by the extra step. A high half without its partner
        // falls through to the next test and is reported there, as a low half on its own is.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

} // namespace

// QTest runs a slot once for each row of the slot named like it with _data added. A row's columns
// are fetched by name, so a column's name and type have to match the QFETCH in the test.
class TestTextDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("crlf") << "a\r\nb\r\n"
                              << "a\r\nb\r\n";
        QTest::newRow("no breaks") << "abc"
                                   << "abc";
        // U+2029 has to stay as it is and must not add a line: the expected line count comes from
        // the LFs, and there are none.
        QTest::newRow("paragraph separator is a character") << "a\u2029b"
                                                            << "a\u2029b";
        QTest::newRow("lf") << "a\nb\n"
                            << "a\r\nb\r\n";
        QTest::newRow("cr") << "a\rb"
                            << "a\r\nb";
        QTest::newRow("mixed") << "a\r\nb\nc\rd"
                               << "a\r\nb\r\nc\r\nd";
        // Read from left to right there is no CR followed by LF here, so the LF and the CR are
        // each a break.
        QTest::newRow("lf cr is two breaks") << "\n\r"
                                             << "\r\n\r\n";
        QTest::newRow("cr cr lf") << "\r\r\n"
                                  << "\r\n\r\n";
        QTest::newRow("lone cr at the end") << "a\r"
                                            << "a\r\n";
        QTest::newRow("lone lf at the start") << "\na"
                                              << "\r\na";
        QTest::newRow("empty") << ""
                               << "";
    }
    void setText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        TextDocument doc;
        doc.setText(input);
        QCOMPARE(doc.toString(), expected);
        // The expected text has one LF for each break, so its count plus one is the number of
        // lines. An empty text therefore has one line.
        QCOMPARE(doc.lineCount(), expected.count(u'\n') + 1);
    }

    // A loaded text kept one byte a character in the blocks whose characters
    // fit, two in the others, read back the same through every query; pieces
    // may end inside a break.
    void loadedText_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("expected");
        // A value of 0.0 turns the memory check in loadedText() off, for rows where blocks of both
        // widths or many breaks make no simple figure.
        QTest::addColumn<double>("bytesPerChar"); // about what the text takes
        const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy\r\n");
        // A line is 40 characters, so 3,000 of them make 120,000 and cross the block border at
        // 65,536. Letters such as "č" lie above U+00FF, so one byte a character cannot be the
        // plain code unit.
        QTest::newRow("czech, one byte a character")
            << QStringList{czech.repeated(3000)} << czech.repeated(3000) << 1.0;
        QString units;
        for (char16_t u = 0; u < 256; ++u)
            if (u != u'\r' && u != u'\n')
                units += QChar(u);
        // With CR and LF left out there are 254 different characters. The next row adds U+0100 as
        // the 255th, and there two bytes a character are expected.
        QTest::newRow("every unit below 256 fits") << QStringList{units} << units << 1.0;
        const QString tooMany = units + QChar(0x100);
        QTest::newRow("one character too many") << QStringList{tooMany} << tooMany << 2.0;
        const QString a(65535, u'a');
        // The CR would be character 65,535, counted from 0, and the LF opens both the next piece
        // and the next block. The two still have to count as one break.
        QTest::newRow("a block border inside a piece's CR LF")
            << QStringList{a + u'\r', u"\nb"_qs} << a + u"\r\nb" << 1.0;
        QTest::newRow("a surrogate pair across a block border")
            << QStringList{a + u"\U0001F600x"_qs} << a + u"\U0001F600x" << 1.0;
        // Across the pieces an LF is followed by a CR, and a CR by a CR LF, so neither pair may
        // merge. The text also ends in a CR that must count as a break although nothing follows
        // it. Five breaks come out in all.
        QTest::newRow("breaks of every kind across pieces")
            << QStringList{u"a\n"_qs, u"\rb\r"_qs, u"\r\n"_qs, u"\r"_qs}
            << u"a\r\n\r\nb\r\n\r\n\r\n"_qs << 1.0;
        QStringList one;
        // Makes 80,000 appends of one character, so the CR and the LF of each break arrive
        // separately.
        for (const QChar c : czech.repeated(2000))
            one.append(QString(c));
        QTest::newRow("a character a piece") << one << czech.repeated(2000) << 1.0;
        QString cyrillic;
        for (char16_t u = 0x400; u < 0x500; ++u)
            cyrillic += QChar(u);
        const QString mixed = a + cyrillic + a + u"\r\n" + a;
        // The 256 Cyrillic letters start at 65,535. One of them ends the first block and the other
        // 255 open the second, where "a" makes 256 different characters, too many for one byte
        // each.
        QTest::newRow("a wide block between narrow ones") << QStringList{mixed} << mixed << 0.0;
        // A block's break positions take 2 bytes each.
        const QString full = QString(65534, u'a') + u"\r\n";
        QTest::newRow("a break at the end of a full block")
            << QStringList{full + full + u"b"_qs} << full + full + u"b" << 1.0;
        // mid(256) drops as many letters as the Cyrillic ones add, so the CR LF still fills 65,534
        // and 65,535 of the first block.
        QTest::newRow("a wide block with a break at its end")
            << QStringList{cyrillic + full.mid(256) + cyrillic}
            << cyrillic + full.mid(256) + cyrillic << 2.0;
        const QString breaks = QStringLiteral("\r\n").repeated(50000);
        // The 100,000 characters take one byte each, and the 50,000 break positions two bytes
        // each, which comes to 200,000 bytes or two a character.
        QTest::newRow("blocks of only breaks") << QStringList{breaks} << breaks << 2.0;
        // A whole block taken as it stands only while its breaks are CR LF;
        // sixteen characters are looked at a time.
        const QString lines =
            QStringLiteral("y") + QStringLiteral("čxxxxxxxxxxxxx\r\n").repeated(5000);
        // The leading "y" shifts the lines, 16 characters long, by one. The CRs stand at 16k + 15,
        // the last place of a sixteen, and their LFs open the next one, so a check that looks at
        // one sixteen alone sees half a break.
        QTest::newRow("CR LFs across sixteens") << QStringList{lines} << lines << 0.0;
        QString crAtEnd = lines;
        // Index 32,016 held the LF, so the CR at 32,015 ends its sixteen and is followed by "b".
        crAtEnd[16 * 2000 + 16] = u'b'; // a CR at a sixteen's end, no LF after it
        QTest::newRow("a lone CR at a sixteen's end")
            << QStringList{crAtEnd} << Reference::normalized(crAtEnd) << 0.0;
        QString lfLate = lines;
        // Index 64,015 held the CR, so the LF at 64,016 is alone and opens a sixteen shortly
        // before the block ends at 65,536.
        lfLate[16 * 4000 + 15] = u'b'; // an LF alone late in the first block
        QTest::newRow("a lone LF late in a block")
            << QStringList{lfLate} << Reference::normalized(lfLate) << 0.0;
        // The lone LF is at 65,520, the first of the block's last sixteen characters. The CR at
        // 65,535 has its LF beyond the border, so the block ends on half a break as well.
        const QString lfInTail = QString(65520, u'a') + u'\n' + QString(14, u'a') + u"\r\nb";
        QTest::newRow("a lone LF in a block's last characters")
            << QStringList{lfInTail} << Reference::normalized(lfInTail) << 1.0;
        // Here the lone CR is at 65,525, in the middle of the last sixteen, and again a CR at
        // 65,535 has its LF in the characters after the border.
        const QString crInTail = QString(65525, u'a') + u"\rcd" + QString(7, u'a') + u"\r\nb";
        QTest::newRow("a lone CR in a block's last characters")
            << QStringList{crInTail} << Reference::normalized(crInTail) << 1.0;
        // The pairs fill 65,520 characters and the lone CRs bring the input to exactly 65,536.
        // Normalising doubles those sixteen, so the text grows to 65,552 and no longer fits one
        // block.
        const QString manyCrs = QStringLiteral("\r\n").repeated(32760) + QString(16, u'\r');
        QTest::newRow("lone CRs after a block's worth of CR LFs")
            << QStringList{manyCrs} << Reference::normalized(manyCrs) << 0.0;
        // The lone CR at 65,519 is the last of the sixteen that starts at 65,504, and "x", not an
        // LF, opens the next. The block itself ends in a whole CR LF.
        const QString crEndsSixteen = QString(65519, u'a') + u"\rx" + QString(13, u'a') + u"\r\nb";
        QTest::newRow("a lone CR ending the last sixteen")
            << QStringList{crEndsSixteen} << Reference::normalized(crEndsSixteen) << 0.0;
        // The NUL is an ordinary character of the text, to be kept and counted like the others.
        const QString nulBesideLetter = u"č"_qs + QChar(0) + QString(40, u'a');
        QTest::newRow("a NUL beside a letter above ASCII")
            << QStringList{nulBesideLetter} << nulBesideLetter << 1.0;
    }
    // Compares the loaded text on its own first, then the document that took it over, through each
    // kind of query.
    void loadedText()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, expected);
        QFETCH(double, bytesPerChar);
        const qsizetype heldBefore = textengine::heldTextBytes();
        TextDocument doc;
        {
            // This scope ends before memory is measured, so that what the loader itself still held
            // does not count, only what the document keeps.
            textengine::LoadedText loaded;
            for (const QString &piece : pieces)
                loaded.append(piece);
            QCOMPARE(loaded.length(), expected.size());
            QCOMPARE(loaded.breakCount(), expected.count(u'\n'));
            QCOMPARE(loaded.toString(), expected);
            doc.setText(std::move(loaded));
        }
        const qsizetype n = expected.size();
        const qsizetype held = textengine::heldTextBytes() - heldBefore;
        if (bytesPerChar > 0) {
            // The upper bound leaves a tenth and 1,024 bytes for tables and break positions. The
            // 120,000 Czech characters must take 120,000 to 133,024 bytes, and their 3,000 breaks
            // account for 6,000 of those.
            QVERIFY2(held >= bytesPerChar * n && held <= bytesPerChar * n * 1.1 + 1024,
                     qPrintable(QStringLiteral("%1 bytes for %2 characters").arg(held).arg(n)));
        }
        QCOMPARE(doc.toString(), expected);
        QCOMPARE(chunksOf(doc, 0, n, true), expected);
        for (qsizetype i = 0; i < n; ++i) {
            if (doc.charAt(i) != expected.at(i))
                QFAIL(qPrintable(QStringLiteral("character %1").arg(i)));
        }
        QCOMPARE(doc.lineCount(), expected.count(u'\n') + 1);
        const Reference ref{expected};
        const QList<qsizetype> starts = ref.lineStarts();
        for (qsizetype line = 0; line < starts.size(); ++line) {
            if (doc.lineStart(line) != starts[line])
                QFAIL(qPrintable(QStringLiteral("start of line %1").arg(line)));
        }
        // Runs to n itself, since the end of the text is a valid offset on the last line. An
        // offset between CR and LF still belongs to the line that the break ends.
        for (qsizetype i = 0; i <= n; ++i) {
            if (doc.lineOfOffset(i) != Reference::lineOf(starts, i))
                QFAIL(qPrintable(QStringLiteral("line of offset %1").arg(i)));
        }
        QString kinded;
        // A loaded text holds CR LF throughout, so chunks are expected without a table of kinds.
        // The callback asks to stop at the first chunk that brings one.
        doc.forEachKindedChunk([&kinded](QStringView chunk, const textengine::BreakKind *kinds) {
            kinded += chunk;
            return kinds == nullptr;
        });
        QCOMPARE(kinded, expected);
        // A search for what stands on both sides of a block's border.
        if (n > 65540) {
            // Takes 65,530 to 65,541, six characters on either side of the border at 65,536.
            const QStringView across = QStringView(expected).mid(65530, 12);
            QCOMPARE(doc.find(across, 0), expected.indexOf(across));
            QCOMPARE(doc.findBackward(across, n), expected.lastIndexOf(across));
        }
    }

    // Texts handed in as strings, in pieces, read back as the reference has
    // them: runs of letters of one and two bytes, NULs, surrogate pairs,
    // wide characters and breaks of every kind, about one to three blocks
    // long; half of them CR LF throughout but for up to two lone breaks
    // next to where sixteen characters end, so that whole blocks are taken
    // as they stand and checked.
    void loadedTextRandom()
    {
        QRandomGenerator rng(testSeed("loadedTextRandom"));
        static const QStringList parts = {
            "abcdefghijklmnop", "x",  "č", "Ř",      "\r\n", "\r", "\n",        "\n\r",
            QString(QChar(0)),  "\t", "ó", "\u4E2D", " ",    "ab", "\U0001F600"};
        for (int step = 0, steps = testSteps(40); step < steps; ++step) {
            // Gives 60,000 to 199,999 characters before any breaks are normalised.
            const qsizetype length = 60000 + rng.bounded(140000);
            const bool wideToo = rng.bounded(4) == 0;
            QString text;
            while (text.size() < length) {
                const QString &part = parts[rng.bounded(int(parts.size()))];
                // Draws again without the wide character, so about three texts in four go without
                // it.
                if (!wideToo && part == u"\u4E2D")
                    continue;
                text += part;
            }
            if (rng.bounded(2) == 0) {
                // Lone breaks put in where sixteens and blocks meet.
                text = Reference::normalized(text);
                // Adds none, one or two lone breaks. What is inserted is not normalised here, so
                // the loader has to find it.
                for (int k = rng.bounded(3); k > 0; --k) {
                    static const int nearBorder[] = {-2, -1, 0, 1, 14, 15, 16};
                    // The inserted break lands on the last or one of the first three places of a
                    // sixteen. With 160 as the multiple, -2 gives index 159 and -1 gives 160. The
                    // smallest result is -1, which the insert below raises to 0.
                    const qsizetype at =
                        std::min<qsizetype>(text.size(), 16 * rng.bounded(int(text.size() / 16)) +
                                                             nearBorder[rng.bounded(7)] + 1);
                    text.insert(std::max<qsizetype>(at, 0), rng.bounded(2) ? u'\r' : u'\n');
                }
            }
            QStringList pieces;
            for (qsizetype at = 0; at < text.size();) {
                // A piece has 1 to 90,000 characters, so it may be longer than a block, and its
                // end may cut a CR LF or a surrogate pair in two.
                const qsizetype n = std::min<qsizetype>(text.size() - at, 1 + rng.bounded(90000));
                pieces.append(text.mid(at, n));
                at += n;
            }
            textengine::LoadedText loaded;
            for (const QString &piece : std::as_const(pieces))
                loaded.append(piece);
            const QString expected = Reference::normalized(text);
            QCOMPARE(loaded.length(), expected.size());
            QCOMPARE(loaded.breakCount(), expected.count(u'\n'));
            TextDocument doc;
            doc.setText(std::move(loaded));
            QCOMPARE(doc.toString(), expected);
            const Reference ref{expected};
            const QList<qsizetype> starts = ref.lineStarts();
            QCOMPARE(doc.lineCount(), starts.size());
            for (int i = 0; i < 200; ++i) {
                const qsizetype line = rng.bounded(int(starts.size()));
                QCOMPARE(doc.lineStart(line), starts[line]);
                const qsizetype offset = rng.bounded(int(expected.size()) + 1);
                QCOMPARE(doc.lineOfOffset(offset), Reference::lineOf(starts, offset));
            }
        }
    }

    // Edits that split a full loaded block next to its breaks, the last of
    // which stands at 65,534, and the history putting back what they took
    // out, read back as the reference has them. CRs stand at 4k + 2.
    void editsInLoadedBlocks_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("inserted");
        for (const bool wide : {false, true}) {
            const auto row = [wide](const char *what) -> QTestData & {
                // The row's first column is filled here, and the returned QTestData lets each call
                // below stream in the other three.
                return QTest::addRow("%s, %s", what, wide ? "wide" : "narrow") << wide;
            };
            row("insert before the last break") << qsizetype(65534) << qsizetype(0) << u"x"_qs;
            row("insert after a break") << qsizetype(65532) << qsizetype(0) << u"x\r\n"_qs;
            row("remove before the last break") << qsizetype(65533) << qsizetype(1) << QString();
            // Joins the last line of the first block to the first "cd" line of the next.
            row("remove the last break") << qsizetype(65534) << qsizetype(2) << QString();
            row("remove after a break") << qsizetype(65532) << qsizetype(1) << QString();
            // Offset 65,539 is between a CR and its LF, so the range grows to seven characters,
            // "b\r\ncd\r\n", and takes from both blocks.
            row("replace across the block border")
                << qsizetype(65533) << qsizetype(6) << u"y\nz"_qs;
            // The block opens with 256 characters without a break, so these four come out of its
            // first line and no break goes with them.
            row("remove the block's first line") << qsizetype(0) << qsizetype(4) << QString();
            // Lines here are four characters long, so the 20,000 removed characters hold exactly
            // 5,000 breaks.
            row("replace inside, over many breaks")
                << qsizetype(30001) << qsizetype(20000) << u"q"_qs;
        }
    }
    // Edits a loaded text once, undoes the edit with the pieces taken beforehand, then appends the
    // same pieces at the end, comparing with the string after each step.
    void editsInLoadedBlocks()
    {
        QFETCH(bool, wide);
        QFETCH(qsizetype, offset);
        QFETCH(qsizetype, length);
        QFETCH(QString, inserted);
        // 256 characters (more than a one-byte block can name, when wide),
        // lines of "ab" to a block of 65,536 with a break at its end, more lines.
        QString first;
        for (char16_t u = 0; u < 256; ++u)
            first += QChar(wide ? char16_t(0x400 + u) : u'p');
        // 16,319 repeats bring the length to 65,532, and the last "ab\r\n" makes it 65,536 with
        // the final CR at 65,534. The rows' offsets rely on this layout.
        first += QStringLiteral("ab\r\n").repeated((65534 - 256) / 4) + u"ab\r\n";
        QCOMPARE(first.size(), 65536);
        const QString text = first + QStringLiteral("cd\r\n").repeated(100);
        TextDocument doc;
        doc.setText(textengine::LoadedText(text));
        Reference ref{text};
        // A QCOMPARE or QFAIL that fails in here returns from the lambda alone. The caller has to
        // ask currentTestFailed() before it goes on to the next edit.
        const auto check = [&] {
            QCOMPARE(doc.toString(), ref.text);
            const QList<qsizetype> starts = ref.lineStarts();
            QCOMPARE(doc.lineCount(), starts.size());
            for (qsizetype line = 0; line < starts.size(); ++line) {
                if (doc.lineStart(line) != starts[line])
                    QFAIL(qPrintable(QStringLiteral("start of line %1").arg(line)));
            }
            for (qsizetype i = 0; i <= ref.text.size(); ++i) {
                if (doc.lineOfOffset(i) != Reference::lineOf(starts, i))
                    QFAIL(qPrintable(QStringLiteral("line of offset %1").arg(i)));
            }
        };
        // Has to be taken before the edit, while the text is still in the document. It covers the
        // same widened range as the edit, so putting it back restores whole breaks.
        const TextPieces taken = doc.pieces(offset, length);
        const TextChange change = ref.replace(offset, length, inserted);
        doc.replace(offset, length, inserted);
        check();
        if (QTest::currentTestFailed())
            return;
        // Undone: the pieces of the loaded block come back, and once more elsewhere.
        doc.replace(change.offset, change.insertedLength, taken);
        ref.text = text;
        check();
        if (QTest::currentTestFailed())
            return;
        // Uses the same pieces a second time, while they already stand at their old place. For the
        // rows that only insert they are empty and this edit changes nothing.
        doc.replace(doc.length(), 0, taken);
        ref.text += taken.toString();
        check();
    }

    // Every query against the reference after every edit of a random run.
    // A copy of a long loaded text goes on apart from the original: what
    // either appends leaves the other's characters as they were.
    void loadedTextCopiesGoApart()
    {
        // 5,250,000 characters make 80 blocks of 65,536 and 7,120 more. The last block is part
        // full, which is where two copies that went on sharing it would overwrite each other.
        const QString start =
            QStringLiteral("<p>abcdefghijklmnopqrstuvwxyz</p>\r\n").repeated(150000);
        textengine::LoadedText original(start);
        textengine::LoadedText copy(original);
        const QString more = QStringLiteral("x").repeated(200000);
        const QString other = QStringLiteral("y").repeated(200000);
        original.append(more);
        copy.append(other);
        QCOMPARE(original.toString(), start + more);
        QCOMPARE(copy.toString(), start + other);
        textengine::LoadedText assigned;
        // Repeats the check for assignment. Both objects now append equal text to the same start,
        // so each must end up with it once, not twice.
        assigned = copy;
        assigned.append(more);
        copy.append(more);
        QCOMPARE(copy.toString(), start + other + more);
        QCOMPARE(assigned.toString(), start + other + more);
    }
    void randomEdits_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::newRow("empty start") << QString();
        QTest::newRow("loaded crlf") << QString("<p>\r\nřádek\r\n\r\nkonec").repeated(40);
        QTest::newRow("loaded lf") << QString("x\ny\n\nz").repeated(60);
        // Over block borders, one byte a character and two.
        QTest::newRow("loaded in blocks")
            << QString("<p>\r\nřádek \U0001F600\r\n\r\nkonec").repeated(4000);
        QString wide;
        // Each of the 256 letters appears once, and the 36 whose code is a multiple of 7 are
        // followed by a break. That is 328 characters, and 300 repeats give 98,400, more than one
        // block.
        for (char16_t u = 0x400; u < 0x500; ++u)
            wide += QChar(u) + QString(u % 7 == 0 ? "\r\n" : "");
        QTest::newRow("loaded wide") << wide.repeated(300);
    }
    // Runs a long random sequence of edits on the document and the reference together. The seed
    // depends on the row's tag, and the document's signals collect in changes, which each step
    // empties again.
    void randomEdits()
    {
        QFETCH(QString, initial);
        QRandomGenerator rng(testSeed(QTest::currentDataTag()));
        TextDocument doc;
        Reference ref;
        QList<TextChange> changes;
        connect(&doc, &TextDocument::changed, this,
                [&changes](const TextChange &c) { changes.append(c); });
        doc.setText(initial);
        ref.text = Reference::normalized(initial);
        // Setting the text reports one change even if the text is empty before and after, as in
        // the first row. An empty replace, by contrast, must report none.
        QCOMPARE(changes.size(), 1);
        changes.clear();

        // Snapshots and pieces are stored with the string they stood for, and compared once all
        // edits are done. An edit that rewrote shared characters would show there.
        QList<std::pair<TextSnapshot, QString>> kept;
        QList<std::pair<TextPieces, QString>> keptPieces;
        qsizetype typingAt = -1; // where a run of typing or deleting goes on
        const int steps = testSteps(4000);
        int step = 0;
        // A failing QCOMPARE returns from the function at once, so the step is printed from a
        // guard that runs on every way out.
        const auto where = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qInfo("failed at step %d of %d", step, steps);
        });
        // The branches depend on their order. Once typingAt is set, a kind below 60 continues
        // typing or deleting. Above 3,000 characters the rest go to the removal branch, up to
        // 1,999 characters at a time, which brings the long loaded texts down.
        for (; step < steps; ++step) {
            const qsizetype size = ref.text.size();
            const int kind = rng.bounded(100);
            qsizetype offset = rng.bounded(int(size + 1));
            qsizetype length = 0;
            QString inserted;
            if (typingAt >= 0 && kind < 60) { // go on typing or deleting where the last edit was
                // The text may have shrunk since typingAt was stored, because setting the text and
                // putting in pieces both go on without updating it.
                offset = std::min(typingAt, size);
                if (kind < 45) {
                    inserted = randomText(rng, 1);
                } else {
                    // Just after a break this offset falls between CR and LF, and the range widens
                    // to remove both. At the start of the text it stays 0 and takes the first
                    // character instead.
                    offset = std::max<qsizetype>(0, offset - 1); // backspace
                    length = 1;
                }
            } else if (kind < 30) {
                inserted = randomText(rng, 1 + rng.bounded(6));
            } else if (kind < 55 || size > 3000) {
                length = rng.bounded(size > 3000 ? 2000 : 20);
            } else if (kind < 85) {
                length = rng.bounded(10);
                // Length and text can both come out empty, which exercises the edit that must send
                // no signal.
                inserted = randomText(rng, rng.bounded(8));
            } else if (kind < 87) {
                inserted = randomText(rng, 3000 + rng.bounded(2000)); // a buffer of its own
            } else if (kind < 88) {
                const QString text = randomText(rng, rng.bounded(1000));
                doc.setText(text);
                ref.text = Reference::normalized(text);
                QCOMPARE(changes.size(), 1);
                // The change counts the normalised characters: a random "\n" is one character in
                // the argument and two in the document.
                QCOMPARE(changes.last().insertedLength, ref.text.size());
                changes.clear();
                continue;
            } else if (kind < 93) {
                // A stretch of the text put in elsewhere as its own pieces, as
                // the history puts back what an edit took out; kept to be read later.
                const qsizetype from = rng.bounded(int(size + 1));
                const qsizetype count = rng.bounded(200);
                // The reference widens the range to whole breaks as the document does, so the
                // pieces may hold a little more than count characters.
                const auto [s, e] = ref.range(from, count);
                const TextPieces taken = doc.pieces(from, count);
                QCOMPARE(taken.toString(), ref.text.mid(s, e - s));
                keptPieces.append({taken, ref.text.mid(s, e - s)});
                length = rng.bounded(10);
                const TextChange expected = ref.replace(offset, length, taken.toString());
                doc.replace(offset, length, taken);
                // The comparison yields 0 or 1: one signal if anything was removed or inserted,
                // none otherwise.
                QCOMPARE(changes.size(), expected.removedLength + expected.insertedLength > 0);
                if (!changes.isEmpty())
                    QCOMPARE(changes.first(), expected);
                changes.clear();
                QCOMPARE(doc.toString(), ref.text);
                continue;
            } else {
                // Moves the place for later typing without an edit, like a click elsewhere in the
                // text.
                typingAt = offset;
                continue;
            }
            const TextChange expected = ref.replace(offset, length, inserted);
            doc.replace(offset, length, inserted);
            if (expected.removedLength == 0 && expected.insertedLength == 0) {
                QVERIFY(changes.isEmpty());
            } else {
                QCOMPARE(changes.size(), 1);
                QCOMPARE(changes.first(), expected);
            }
            changes.clear();
            // Uses the reference's offset, not the requested one, because the edit may have been
            // moved to the start of a break.
            typingAt = expected.offset + expected.insertedLength;
            QCOMPARE(doc.length(), ref.text.size());
            QCOMPARE(doc.lineCount(), ref.text.count(u'\n') + 1);
            if (rng.bounded(50) == 0)
                kept.append({doc.snapshot(), ref.text});
            spotCheck(doc, ref, rng);
            // A full check walks the whole text, so it runs at step 0 and every 64th step after
            // it, with a few random queries after the edits between.
            if (step % 64 == 0)
                fullCheck(doc, ref, rng);
            // The helpers' failed comparisons return only from the helpers, so the loop has to ask
            // here before it edits further.
            if (QTest::currentTestFailed())
                return;
        }
        fullCheck(doc, ref, rng);
        for (const auto &[pieces, text] : keptPieces)
            QCOMPARE(pieces.toString(), text);
        for (const auto &[snapshot, text] : kept) {
            QCOMPARE(snapshot.length(), text.size());
            QCOMPARE(snapshot.lineCount(), text.count(u'\n') + 1);
            QCOMPARE(snapshot.toString(), text);
        }
    }

    // The expected values follow two rules: forward finds the first match that starts at from or
    // later, backward the last one that starts before from. A result of -1 means no match.
    void find_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("forward");
        QTest::addColumn<qsizetype>("backward");
        QTest::newRow("across two pieces") << QStringList{"ab", "cd"} << "bc" << false
                                           << qsizetype(0) << qsizetype(1) << qsizetype(-1);
        QTest::newRow("across three pieces")
            << QStringList{"x", "a", "b", "c", "y"} << "abc" << false << qsizetype(5)
            << qsizetype(-1) << qsizetype(1);
        QTest::newRow("break at a piece's end") << QStringList{"ab\r\n", "cd"} << "b\r\nc" << false
                                                << qsizetype(1) << qsizetype(1) << qsizetype(-1);
        QTest::newRow("case-insensitive across pieces")
            << QStringList{"Příliš ŽLU", "ŤoučKý"} << "žluťoučký" << true << qsizetype(0)
            << qsizetype(7) << qsizetype(-1);
        QTest::newRow("case counts") << QStringList{"Příliš ŽLU", "ŤoučKý"} << "žluťoučký" << false
                                     << qsizetype(0) << qsizetype(-1) << qsizetype(-1);
        QTest::newRow("second match") << QStringList{"abab", "ab"} << "ab" << false << qsizetype(1)
                                      << qsizetype(2) << qsizetype(0);
        // The match covers 2 to 4 and from is 3. Its start counts, not its end, so backward finds
        // it although it reaches past from, and forward does not.
        QTest::newRow("backward match ends past from")
            << QStringList{"abc", "def"} << "cde" << false << qsizetype(3) << qsizetype(-1)
            << qsizetype(2);
        // From 2 is moved to 1, before the CR. Without that, forward would give 4 and backward 1.
        QTest::newRow("from inside a break moves to its start")
            << QStringList{"a\r\n", "b\r\n"} << "\r\n"
            << false << qsizetype(2) << qsizetype(1) << qsizetype(-1);
        QTest::newRow("needle longer than the text")
            << QStringList{"ab"} << "abc" << false << qsizetype(0) << qsizetype(-1)
            << qsizetype(-1);
        // Differs from QString::indexOf, which finds an empty string at the starting position.
        QTest::newRow("empty needle")
            << QStringList{"ab"} << "" << false << qsizetype(1) << qsizetype(-1) << qsizetype(-1);
    }
    void find()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, needle);
        QFETCH(bool, caseInsensitive);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, forward);
        QFETCH(qsizetype, backward);
        TextDocument doc;
        buildFromPieces(doc, pieces);
        QStringList chunks;
        doc.forEachChunk(0, doc.length(), [&chunks](QStringView c) {
            chunks.append(c.toString());
            return true;
        });
        // Confirms that the document really keeps one chunk for each piece. If it merged them, the
        // rows would no longer search across borders.
        QCOMPARE(chunks, pieces);
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QCOMPARE(doc.find(needle, from, cs), forward);
        QCOMPARE(doc.findBackward(needle, from, cs), backward);
    }

    // Finding over a loaded text's blocks (one byte a character where the
    // characters fit, two otherwise), with pieces typed over it: every match
    // the text holds is found from before, at and after it, both ways.
    void findOverBlocks_data()
    {
        constexpr qsizetype kBlock = 65536;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QList<qsizetype>>("retyped"); // characters typed again: piece borders
        QTest::addColumn<qsizetype>("first");          // where the first match starts
        const QString a(kBlock, u'a');
        // Pads with "a" to exactly the length asked for, so a tail ends at a known index and the
        // expected positions can be written relative to kBlock.
        const auto fill = [](const QString &head, qsizetype length,
                             const QString &tail) -> QString {
            return head + QString(length - head.size() - tail.size(), u'a') + tail;
        };
        const QList<qsizetype> none;
        QTest::newRow("across a narrow block border")
            << fill({}, kBlock, u"xy"_qs) + u"zw"_qs + a << u"yz"_qs << false << none << kBlock - 1;
        QTest::newRow("ends at a block's end, backward from its start")
            << fill({}, kBlock, u"ř"_qs) + a << u"ař"_qs << false << none << kBlock - 2;
        QTest::newRow("starts a block") << a + u"řb"_qs + a << u"řb"_qs << false << none << kBlock;
        QString cyrillic;
        for (char16_t u = 0x400; u < 0x500; ++u)
            cyrillic += QChar(u);
        QTest::newRow("narrow into wide")
            << a + cyrillic + a << u"a\u0400\u0401"_qs << false << none << kBlock - 1;
        QTest::newRow("wide into narrow") << cyrillic + fill({}, kBlock, u"Ж"_qs) << u"\u04ffa"_qs
                                          << false << none << qsizetype(255);
        QTest::newRow("a break across a block border")
            << fill({}, kBlock, u"q\r"_qs) + u"\nq"_qs + a << u"q\r\nq"_qs << false << none
            << kBlock - 2;
        // "b" is at kBlock - 2 and the pair takes kBlock - 1 and kBlock, so its halves fall on
        // different sides of the border.
        QTest::newRow("a surrogate pair across a block border")
            << fill({}, kBlock + 1, u"b\U0001F600"_qs) + u"c"_qs << u"b\U0001F600c"_qs << true
            << none << kBlock - 2;
        // Each block lacks one of the needle's characters: only the border holds both.
        QTest::newRow("characters absent from a block's table")
            << fill(u"č"_qs, kBlock, u"č"_qs) + fill(u"ř"_qs, kBlock, {}) << u"čř"_qs << false
            << none << kBlock - 1;
        QTest::newRow("a character absent from the first block")
            << a + fill(u"ř"_qs, kBlock, {}) << u"ř"_qs << false << none << kBlock;
        // The tail has nine characters and the needle ten, so just the last letter of the match
        // lies in the second block.
        QTest::newRow("czech ignoring case") << fill(u"Čtyři"_qs, kBlock, u"ŘÍZENÍ ŮL"_qs) + u"ů"_qs
                                             << u"řízení ůlů"_qs << true << none << kBlock - 9;
        QTest::newRow("case forms in different blocks")
            << fill(u"x"_qs, kBlock, u"ř"_qs) + fill(u"Ř"_qs, kBlock, {}) << u"ŘŘ"_qs << true
            << none << kBlock - 1;
        QTest::newRow("small needle, capitals in the text")
            << fill({}, kBlock, u"ŽLUŤOUČKÝ"_qs) << u"žluťoučký"_qs << true << none << kBlock - 9;
        // U+212A, the Kelvin sign, folds to "k". A block that holds neither "k" nor "K" can still
        // match, so a search ignoring case cannot rule it out by those two alone.
        QTest::newRow("a sign that folds to ASCII")
            << fill({}, kBlock, u"\u212A"_qs) << u"k"_qs << true << none << kBlock - 1;
        QTest::newRow("case counts")
            << fill({}, kBlock, u"ŘÍZENÍ řízení"_qs) << u"řízení"_qs << false << none << kBlock - 6;
        // Typing characters 2 and 4 again cuts the match into five pieces: "xř", "í", "z", "e" and
        // "ní".
        QTest::newRow("across typed pieces inside a block")
            << fill(u"xřízení"_qs, kBlock, {}) << u"xŘÍZENÍ"_qs << true << QList<qsizetype>{2, 4}
            << qsizetype(0);
        QTest::newRow("a typed piece at a block border")
            << fill({}, kBlock, u"ťo"_qs) + u"uč"_qs + a << u"ťouč"_qs << false
            << QList<qsizetype>{kBlock - 1, kBlock} << kBlock - 2;
        // Ignoring case the bytes are looked at in windows that grow from 256
        // on: one match straddles the first edge forward, one backward.
        const QString edges =
            QString(255, u'a') + u"Řb" + QString(1000, u'a') + u"řB" + QString(255, u'a');
        // Forward, "Ř" at 255 ends the first 256 characters and "b" opens the next. The text has
        // 1,514 characters, so backward the last 256 start at 1,258 with "B", and its "ř" at 1,257
        // is outside them.
        QTest::newRow("ignoring case, across the edges of windows")
            << edges << u"řb"_qs << true << none << qsizetype(255);
        QString longNeedle;
        for (int i = 0; i < 700; ++i)
            longNeedle += QChar(i % 3 == 0 ? u'Ř' : i % 3 == 1 ? u'b' : u'ů');
        // The 700 characters start 400 before the block border, so the match outgrows the first
        // window and crosses the border too.
        QTest::newRow("a needle longer than a window")
            << fill({}, kBlock + 300, longNeedle.toLower()) + a << longNeedle << true << none
            << kBlock + 300 - 700;
    }
    void findOverBlocks()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(bool, caseInsensitive);
        QFETCH(QList<qsizetype>, retyped);
        QFETCH(qsizetype, first);
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Checks the row itself first: the hand-written position must agree with QString before
        // the document is tried.
        QCOMPARE(text.indexOf(needle, 0, cs), first);
        TextDocument doc;
        doc.setText(text);
        // Replaces a character with itself. The text stays the same, but the character now comes
        // from a typed piece, which puts borders around it.
        for (const qsizetype at : retyped)
            doc.replace(at, 1, text.mid(at, 1));
        QCOMPARE(doc.toString(), text);
        const qsizetype n = text.size();
        QList<qsizetype> froms = {0, n};
        // Starts searches one before, at and one after each match, and at its end. Moving on by i
        // + 1 also finds overlapping matches.
        for (qsizetype i = text.indexOf(needle, 0, cs); i >= 0; i = text.indexOf(needle, i + 1, cs))
            froms << i - 1 << i << i + 1 << i + needle.size();
        for (const qsizetype from : froms) {
            // Positions before an LF are left out: the document moves such a start to before the
            // CR and QString does not, so their answers could differ.
            if (from < 0 || from > n || (from < n && text[from] == u'\n'))
                continue;
            QCOMPARE(doc.find(needle, from, cs), text.indexOf(needle, from, cs));
            // Backward wants matches that start before from, hence from - 1. Zero is handled
            // apart, because lastIndexOf takes -1 as the last character.
            QCOMPARE(doc.findBackward(needle, from, cs),
                     from == 0 ? -1 : text.lastIndexOf(needle, from - 1, cs));
        }
    }

    // Random finds over a text of several blocks, some of one byte a
    // character, against QString's own search.
    void findOverBlocksRandom()
    {
        QRandomGenerator rng(testSeed("findOverBlocksRandom"));
        // Each block draws from a few of these: their tables differ, and
        // case forms of one letter land in different blocks.
        static const QStringList parts = {"a",    "B", "č", "Č",          "ř",      "Ř", "ů", "Ů",
                                          "\r\n", " ", "x", "\U0001F600", "\u212A", "k", "ab"};
        QString text;
        while (text.size() < 4 * 65536) {
            // Each stretch is about one block long and is drawn from three parts, in shares of 60,
            // 30 and 10 percent. An entry of two characters can run past the end by one, so later
            // stretches may drift from the real borders.
            const qsizetype blockEnd = text.size() + 65536;
            const QString a = parts[rng.bounded(int(parts.size()))];
            const QString b = parts[rng.bounded(int(parts.size()))];
            const QString c = parts[rng.bounded(int(parts.size()))];
            while (text.size() < blockEnd) {
                const int pick = rng.bounded(10);
                text += pick < 6 ? a : pick < 9 ? b : c;
            }
        }
        TextDocument doc;
        doc.setText(text);
        const int steps = testSteps(400);
        for (int step = 0; step < steps; ++step) {
            if (step % 20 == 0) { // a piece border somewhere, the text as it was
                const qsizetype at = rng.bounded(int(text.size()));
                if (!text[at].isSurrogate() && text[at] != u'\r' && text[at] != u'\n')
                    doc.replace(at, 1, text.mid(at, 1));
            }
            // Mostly near a block border, where a match spans blocks.
            qsizetype a = rng.bounded(2) ? 65536 * (1 + rng.bounded(3)) - rng.bounded(40)
                                         : rng.bounded(int(text.size()));
            // Three needles in four are at most 8 characters long, the others up to 400. Both ends
            // are then moved outwards so that neither cuts a surrogate pair.
            qsizetype b = std::min(text.size(), a + 1 + rng.bounded(rng.bounded(4) ? 8 : 400));
            if (text[a].isLowSurrogate())
                --a;
            if (b < text.size() && text[b].isLowSurrogate())
                ++b;
            QString needle = text.mid(a, b - a);
            // About a third of the needles are in capitals, a third have one character changed and
            // a third stay as they are. Needles that no longer occur are useful too, as both
            // searches must then give -1.
            if (rng.bounded(3) == 0)
                needle = needle.toUpper();
            else if (rng.bounded(2) == 0)
                needle[rng.bounded(int(needle.size()))] = u'ů';
            for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                qsizetype from = rng.bounded(int(text.size()) + 1);
                // Makes the document's move to before the CR by hand, so that QString starts from
                // the same place. An LF here has a CR before it, so from stays at 0 or above.
                if (from < text.size() && text[from] == u'\n')
                    --from;
                QCOMPARE(doc.find(needle, from, cs), text.indexOf(needle, from, cs));
                QCOMPARE(doc.findBackward(needle, from, cs),
                         from == 0 ? -1 : text.lastIndexOf(needle, from - 1, cs));
            }
        }
        QCOMPARE(doc.toString(), text);
    }

    void changed_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QList<qsizetype>>("fields"); // in the order TextChange lists them
        QTest::addColumn<QString>("after");
        QTest::newRow("insert with breaks")
            << "ab\r\ncd" << qsizetype(5) << qsizetype(0) << "x\ny\r"
            << QList<qsizetype>{5, 0, 6, 1, 0, 2} << "ab\r\ncx\r\ny\r\nd";
        QTest::newRow("remove a break") << "ab\r\ncd" << qsizetype(1) << qsizetype(3) << ""
                                        << QList<qsizetype>{1, 3, 0, 0, 1, 0} << "acd";
        QTest::newRow("range starts inside a break")
            << "ab\r\ncd" << qsizetype(3) << qsizetype(2) << ""
            << QList<qsizetype>{2, 3, 0, 0, 1, 0} << "abd";
        // The end, 7, is inside the last break and moves to 8, so 4 characters are removed where 3
        // were asked for.
        QTest::newRow("range ends inside a break")
            << "ab\r\ncd\r\n"
            << qsizetype(4) << qsizetype(3) << "Z" << QList<qsizetype>{4, 4, 1, 1, 1, 0}
            << "ab\r\nZ";
        QTest::newRow("insert inside a break goes before it")
            << "ab\r\ncd" << qsizetype(3) << qsizetype(0) << "Z"
            << QList<qsizetype>{2, 0, 1, 0, 0, 0} << "abZ\r\ncd";
        QTest::newRow("clamped") << "ab" << qsizetype(1) << qsizetype(100) << ""
                                 << QList<qsizetype>{1, 1, 0, 0, 0, 0} << "a";
    }
    void changed()
    {
        QFETCH(QString, initial);
        QFETCH(qsizetype, offset);
        QFETCH(qsizetype, length);
        QFETCH(QString, inserted);
        QFETCH(QList<qsizetype>, fields);
        QFETCH(QString, after);
        TextDocument doc;
        doc.setText(initial);
        QList<TextChange> changes;
        QString seen;
        connect(&doc, &TextDocument::changed, this, [&](const TextChange &c) {
            changes.append(c);
            // Reads the document from inside the signal: the edit has to be complete by the time
            // it is announced.
            seen = doc.toString();
        });
        doc.replace(offset, length, inserted);
        QCOMPARE(changes.size(), 1);
        const TextChange &c = changes.first();
        QCOMPARE((QList<qsizetype>{c.offset, c.removedLength, c.insertedLength, c.firstLine,
                                   c.removedBreaks, c.insertedBreaks}),
                 fields);
        QCOMPARE(seen, after);
    }

    void noOpEditsEmitNothing()
    {
        TextDocument doc;
        doc.setText(QStringLiteral("a\r\nb"));
        int count = 0;
        connect(&doc, &TextDocument::changed, this, [&count] { ++count; });
        doc.insert(1, QString());
        doc.remove(2, 0);
        // The text has four characters, so offset 9 is clamped to its end and no length is left to
        // remove.
        doc.replace(9, 5, QString());
        QCOMPARE(count, 0);
        doc.setText(QString());
        QCOMPARE(count, 1);
    }

    // Snapshots read on a second thread while the window thread goes on editing;
    // the sanitizer build checks that nothing they read is freed or rewritten.
    void snapshotsOnAnotherThread()
    {
        TextDocument doc;
        Reference ref;
        doc.setText(QStringLiteral("<html>\r\n").repeated(200));
        ref.text = doc.toString();

        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::pair<TextSnapshot, QString>> queue;
        bool done = false;
        std::atomic<int> checked{0};
        std::atomic<int> wrong{0};
        std::thread reader([&] {
            // Up to eight snapshots stay here and are all read again each round. Dropping the
            // oldest also lets go of its text on this thread while the other one edits.
            std::deque<std::pair<TextSnapshot, QString>> held; // read again while edits go on
            for (;;) {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return done || !queue.empty(); });
                // The wait ends on an empty queue only if done is set, so the snapshots still
                // waiting are read before the thread leaves.
                if (queue.empty())
                    break;
                held.push_back(std::move(queue.front()));
                queue.pop_front();
                // Comparing runs without the lock; otherwise the edits would wait for it and the
                // two threads would not overlap.
                lock.unlock();
                if (held.size() > 8)
                    held.pop_front();
                for (const auto &[snapshot, text] : held) {
                    QString joined;
                    snapshot.forEachChunk([&joined](QStringView c) {
                        joined += c;
                        return true;
                    });
                    if (joined != text || snapshot.toString() != text ||
                        snapshot.lineCount() != text.count(u'\n') + 1)
                        ++wrong;
                    ++checked;
                }
            }
        });

        QRandomGenerator rng(testSeed("snapshots"));
        qsizetype at = 0;
        const int steps = testSteps(3000);
        for (int step = 0; step < steps; ++step) {
            if (step % 500 == 499) { // drops every buffer the document had
                doc.setText(ref.text);
            }
            const qsizetype size = ref.text.size();
            if (rng.bounded(8) == 0)
                at = rng.bounded(int(size + 1));
            if (rng.bounded(4) == 0 && size > 0) {
                // A removal leaves the position as it is, so it can end up past the end of the
                // text. Both sides clamp it in the same way.
                ref.replace(at, 3, QString());
                doc.remove(at, 3);
            } else {
                const QString t = randomText(rng, 2);
                const TextChange c = ref.replace(at, 0, t);
                doc.insert(at, t);
                at = c.offset + c.insertedLength;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.emplace_back(doc.snapshot(), ref.text);
            }
            wake.notify_one();
        }
        {
            // Setting done under the lock keeps the reader from testing it, missing the wake-up
            // and then sleeping for good.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_one();
        // The checks come after the join: a failing QCOMPARE returns, and destroying a std::thread
        // that is still joinable terminates the program. For the same reason the loop above has
        // none.
        reader.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(checked.load() > 0);
        QCOMPARE(doc.toString(), ref.text);

        const TextSnapshot empty;
        QCOMPARE(empty.length(), 0);
        QCOMPARE(empty.lineCount(), 1);
    }

    void snapshotOutlivesDocument()
    {
        TextSnapshot snapshot;
        {
            TextDocument doc;
            doc.setText(QStringLiteral("<p>\r\n"));
            doc.insert(3, u"ab\ncd");
            // Assigned while the document still lives and read after it is gone, so the snapshot
            // has to keep both the loaded and the typed text alive.
            snapshot = doc.snapshot();
        }
        QCOMPARE(snapshot.toString(), QStringLiteral("<p>ab\r\ncd\r\n"));
        QCOMPARE(snapshot.lineCount(), 3);
    }

    // A text no piece uses any more is let go of at once, unless a snapshot
    // still reads it.
    void unusedTextIsReleased_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("snapshotKept");
        QTest::newRow("whole text replaced") << true << false;
        QTest::newRow("all removed") << false << false;
        QTest::newRow("a snapshot reads it") << true << true;
    }
    void unusedTextIsReleased()
    {
        QFETCH(bool, whole);
        QFETCH(bool, snapshotKept);
        QString loaded;
        for (int i = 0; i < 30000; ++i)
            loaded += QStringLiteral("<p>%1</p>\r\n").arg(i);
        const qsizetype before = textengine::heldTextBytes();
        TextDocument doc;
        doc.setText(loaded);
        const qsizetype held = textengine::heldTextBytes() - before;
        // The rows add up to 408,890 characters, and a character takes at least one byte. That is
        // far above the limit of 100,000 used below to tell whether the text was let go.
        QVERIFY(held >= loaded.size());
        // Typing and big insertions go to buffers of their own first.
        doc.insert(5, QString(100000, u'x'));
        doc.insert(0, u"a");
        // Taken after both insertions, so it reads the loaded text as well as the typed buffers.
        TextSnapshot snapshot = snapshotKept ? doc.snapshot() : TextSnapshot();
        const QString rest = QStringLiteral("<p>a</p>");
        if (whole)
            doc.replace(0, doc.length(), rest);
        else
            doc.remove(0, doc.length());
        const qsizetype left = textengine::heldTextBytes() - before;
        // What stays is the append chunk that holds the new text.
        QCOMPARE(left < held, !snapshotKept);
        QVERIFY(snapshotKept || left < 100000);
        // The other branch has put this text in already, so both end with the same content.
        if (!whole)
            doc.insert(0, rest);
        QCOMPARE(doc.toString(), rest);
        if (snapshotKept) {
            QCOMPARE(snapshot.length(), loaded.size() + 100001);
            // Drops the last reader of the old text, after which its memory has to be gone as
            // well.
            snapshot = TextSnapshot();
            QVERIFY(textengine::heldTextBytes() - before < 100000);
        }
    }

private:
    // Makes a few random queries after an edit, with arguments that reach just outside the text on
    // both sides.
    void spotCheck(const TextDocument &doc, const Reference &ref, QRandomGenerator &rng)
    {
        const QList<qsizetype> starts = ref.lineStarts();
        const qsizetype size = ref.text.size();
        for (int i = 0; i < 4; ++i) {
            // Ranges from -1 to the number of lines, one beyond the last valid line at either end.
            // The document is expected to clamp as the next line does.
            const qsizetype line = qsizetype(rng.bounded(int(starts.size()) + 2)) - 1;
            const qsizetype l = std::clamp<qsizetype>(line, 0, starts.size() - 1);
            // Leaves out the CR LF that ends the line. The last line has no break after it and
            // runs to the end of the text.
            const qsizetype end = l + 1 < starts.size() ? starts[l + 1] - 2 : size;
            QCOMPARE(doc.lineStart(line), starts[l]);
            QCOMPARE(doc.lineLength(line), end - starts[l]);
            QCOMPARE(doc.lineText(line), ref.text.mid(starts[l], end - starts[l]));
            const qsizetype offset = qsizetype(rng.bounded(int(size) + 3)) - 1;
            QCOMPARE(doc.lineOfOffset(offset),
                     Reference::lineOf(starts, std::clamp<qsizetype>(offset, 0, size)));
            // Outside the text, the end position included, charAt() must give a null QChar.
            const QChar expected = offset >= 0 && offset < size ? ref.text[offset] : QChar();
            QCOMPARE(doc.charAt(offset), expected);
            const qsizetype length = rng.bounded(40);
            const auto [s, e] = ref.range(offset, length);
            QCOMPARE(doc.text(offset, length), ref.text.mid(s, e - s));
        }
    }

    // Compares the whole text, all line starts and the line of each offset, then tries one random
    // range in both directions and a few searches.
    void fullCheck(const TextDocument &doc, const Reference &ref, QRandomGenerator &rng)
    {
        QCOMPARE(doc.toString(), ref.text);
        QCOMPARE(doc.snapshot().toString(), ref.text);
        const QList<qsizetype> starts = ref.lineStarts();
        for (qsizetype line = 0; line < starts.size(); ++line)
            QCOMPARE(doc.lineStart(line), starts[line]);
        for (qsizetype offset = 0; offset <= ref.text.size(); ++offset) {
            if (doc.lineOfOffset(offset) != Reference::lineOf(starts, offset))
                QFAIL(qPrintable(QStringLiteral("line of offset %1").arg(offset)));
        }
        const qsizetype size = ref.text.size();
        const qsizetype offset = rng.bounded(int(size) + 1);
        const qsizetype length = rng.bounded(int(size) + 1);
        const auto [s, e] = ref.range(offset, length);
        QCOMPARE(chunksOf(doc, offset, length, false), ref.text.mid(s, e - s));
        QCOMPARE(chunksOf(doc, offset, length, true), ref.text.mid(s, e - s));
        // Stopping early: the pieces seen are a prefix of the text.
        QString seen;
        int calls = 0;
        doc.forEachChunk(0, size, [&](QStringView c) {
            seen += c;
            // Asks for more after the first and second chunk and stops at the third, so a walk
            // that ignored the answer would go past three calls on a longer text.
            return ++calls < 3;
        });
        QVERIFY(calls <= 3);
        QCOMPARE(seen, ref.text.left(seen.size()));
        for (int i = 0; i < 6 && size > 0; ++i) {
            // Needles of whole characters: Qt's case-insensitive search of half a
            // surrogate pair depends on the length of the text searched.
            qsizetype a = rng.bounded(int(size));
            qsizetype b = std::min(size, a + 1 + rng.bounded(6));
            if (ref.text[a].isLowSurrogate())
                --a;
            if (b < size && ref.text[b].isLowSurrogate())
                ++b;
            const QString needle = ref.text.mid(a, b - a);
            // The text may hold a lone half of a pair (a backspace takes one
            // code unit): such a needle is no whole character either.
            if (!wholeCharacters(needle))
                continue;
            for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                const qsizetype from = rng.bounded(int(size) + 1);
                // The document makes this move itself, so it is handed the raw from. QString needs
                // the position already moved to before the CR.
                const qsizetype p = ref.position(from);
                QCOMPARE(doc.find(needle, from, cs), ref.text.indexOf(needle, p, cs));
                QCOMPARE(doc.findBackward(needle, from, cs),
                         p == 0 ? -1 : ref.text.lastIndexOf(needle, p - 1, cs));
            }
        }
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The class stands in a source
// file, so its moc output has to be included below for the Q_OBJECT parts to be compiled.
QTEST_GUILESS_MAIN(TestTextDocument)
#include "tst_textdocument.moc"
