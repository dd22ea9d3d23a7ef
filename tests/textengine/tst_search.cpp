/*
 * Searches texts in a document, forward and backward, plain and by regular expression, and checks
 * where the matches lie, what replacing makes of them and how a failed or stopped search ends.
 * Most tests are tables: a slot ending in _data adds the rows, and the slot of the same name runs
 * once for each, builds its own document, asks a TextSearch and compares the matches as short
 * strings. Many documents are put together from small pieces, since a result must not depend on
 * where pieces meet. Large random texts are held against a line-by-line reference, and the last
 * test runs searches through a SearchTask.
 */
#include "platform/messagetexts.h"
#include "tests/support/markedtext.h"
#include "tests/support/searchcases.h"
#include "textengine/search.h"
#include "textengine/searchtask.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using textengine::ReplaceAllEdit;
using textengine::SearchControl;
using textengine::SearchMatch;
using textengine::SearchOptions;
using textengine::SearchStatus;
using textengine::SearchTask;
using textengine::TextChange;
using textengine::TextDocument;
using textengine::TextSearch;
using textengine::Wrap;

namespace {

// The order matters: pairs are folded to LF first, so that the step for a lone CR does not make
// two breaks of one pair, and LF is widened last. "a\r\nb\rc" becomes "a\nb\nc" and then
// "a\r\nb\r\nc"; text already in CR LF comes out as it was.
QString crLf(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

// A text written with its search start as "|" and the expected match between
// "«" and "»" (none when there are no marks), breaks made CR LF first.
struct Marked
{
    QString text;
    qsizetype from = 0;
    SearchMatch match;

    explicit Marked(const QString &written)
    {
        // Offsets count in the text with the marks taken out: "ab |«ab»" gives the text "ab ab",
        // the start 3 and the match 3+2. The wrapped flag is not part of the notation, so a test
        // that expects a wrap sets it itself.
        const MarkedText m(written);
        text = m.text;
        from = m.caret;
        match.offset = m.offset;
        match.length = m.length;
    }
};

// The same text as pieces of a few characters each, inserted so that every
// one is a piece of its own; never a CR apart from its LF.
void buildFromPieces(TextDocument &doc, const QString &text, int size)
{
    QStringList pieces;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = std::min<qsizetype>(size, text.size() - i);
        // A piece that would end in CR takes one more unit, the LF: with size 3, "ab\r\ncd" is cut
        // into "ab\r\n" and "cd", with size 1 the break is a piece of two. This counts on an LF
        // after each CR, so callers pass text with its breaks already CR LF.
        if (text.at(i + n - 1) == u'\r')
            ++n;
        pieces.append(text.mid(i, n));
        i += n;
    }
    doc.setText(QString());
    // Inserting at offset 0 builds the text back to front, hence the walk from the last piece to
    // the first.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
        doc.insert(0, pieces[i]);
}

QString describe(const SearchMatch &m)
{
    // Gives "3+2", "3+2 wrapped" or "none", so that a failed comparison shows both places in
    // readable form. Status and failed line are not in the string; where they matter a test
    // compares them on their own.
    return m.isValid() ? QStringLiteral("%1+%2%3").arg(m.offset).arg(m.length).arg(
                             m.wrapped ? QStringLiteral(" wrapped") : QString())
                       : QStringLiteral("none");
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags"); // c match case, w whole words, r regular expression
        QTest::addColumn<bool>("backward");
        QTest::addColumn<bool>("wrapped");

        // The start is inside the second "ab", which begins at 3, before the start at 4. A match
        // has to begin at or after the start, so that one is passed over and the one at 6 is
        // found.
        QTest::newRow("ignoring case") << "Ab a|b «AB»"
                                       << "ab"
                                       << "" << false << false;
        QTest::newRow("match case") << "|Ab ab «AB»"
                                    << "AB"
                                    << "c" << false << false;
        QTest::newRow("Czech letters ignoring case") << "|kůň «ŽLUŤOUČKÝ»"
                                                     << "žluťoučký"
                                                     << "" << false << false;
        QTest::newRow("match at the start position") << "ab |«ab»"
                                                     << "ab"
                                                     << "" << false << false;
        // The three words before the match each hold "cat" with a word character at one side; the
        // underscore counts as one, the full stop after the match does not.
        QTest::newRow("whole words skip parts of words") << "|concat cat_ cats «cat»."
                                                         << "cat"
                                                         << "w" << false << false;
        QTest::newRow("whole words: a Czech letter is a word character") << "|čcat «cat»"
                                                                         << "cat"
                                                                         << "w" << false << false;
        // The document keeps its breaks as CR LF, so a "\n" in the search text has to stand for
        // both units: the match "end\r\nnext" is 9 long, not 8. The two rows below ask the same
        // for the other ways to write a break.
        QTest::newRow("line break in the search text") << "|first\nline «end\nnext» line"
                                                       << "end\nnext"
                                                       << "" << false << false;
        QTest::newRow("CR LF in the search text") << "|ab «c\nd»"
                                                  << "c\r\nd"
                                                  << "" << false << false;
        QTest::newRow("lone CR in the search text") << "|ab «c\nd»"
                                                    << "c\rd"
                                                    << "" << false << false;
        // The search text begins with a break, yet the character before the match still decides.
        // At 1 the break follows the "x", a word character, and the place is refused; at 6 it
        // follows the LF of another break, and the match 6+3 holds.
        QTest::newRow("whole words around a break in the search text") << "|x\nb\n«\nb»"
                                                                       << "\nb"
                                                                       << "w" << false << false;
        QTest::newRow("wraps to the start") << "«ab» ab| x"
                                            << "ab"
                                            << "" << false << true;
        QTest::newRow("not found") << "a|bc"
                                   << "x"
                                   << "" << false << false;
        QTest::newRow("previous") << "ab «ab» |ab"
                                  << "ab"
                                  << "" << true << false;
        // Going backward, a match has to begin before the start position. One begins exactly at 2,
        // where the search starts, so the answer is the one at 0.
        QTest::newRow("previous starts before the start position") << "«ab»|ab"
                                                                   << "ab"
                                                                   << "" << true << false;
        QTest::newRow("previous wraps to the end") << "|ab ab «ab»"
                                                   << "ab"
                                                   << "" << true << true;
        QTest::newRow("previous, whole words") << "«cat» cats |cat"
                                               << "cat"
                                               << "w" << true << false;
        QTest::newRow("previous across a break") << "a«b\nc»\n|bc"
                                                 << "b\nc"
                                                 << "" << true << false;

        QTest::newRow("regex") << "ab 12| «345»"
                               << "\\d+"
                               << "r" << false << false;
        QTest::newRow("regex ignoring case") << "|xyz «ABC»"
                                             << "[a-c]+"
                                             << "r" << false << false;
        QTest::newRow("regex matching case") << "|abc «ABC»"
                                             << "[A-C]+"
                                             << "rc" << false << false;
        // The match must cover "příliš" whole, so ř, í and š have to count as word characters.
        // With ASCII classes the match would end after the "p".
        QTest::newRow("regex Unicode word class") << "|12 «příliš»"
                                                  << "[^\\W\\d]+"
                                                  << "r" << false << false;
        QTest::newRow("regex whole words") << "|scat «cats»"
                                           << "ca\\w*"
                                           << "rw" << false << false;
        // The first alternative, "ab", matches but ends before a "c". The word border therefore
        // has to be a condition within the match, which sends the engine on to "abc"; refusing
        // "ab" after the match was made would find nothing here.
        QTest::newRow("regex whole words take another alternative") << "|«abc» x"
                                                                    << "ab|abc"
                                                                    << "rw" << false << false;
        QTest::newRow("regex ^ at a line start") << "|ab\n«b»c"
                                                 << "^b"
                                                 << "r" << false << false;
        QTest::newRow("regex $ at a line end") << "|ab\nc«a»\nd"
                                               << "a$"
                                               << "r" << false << false;
        // The search starts at 2, but the lookbehind must still see the "b" at 1. If the line were
        // handed over from the start position on, the "c" would be missed and "bc" at 4 found
        // instead.
        QTest::newRow("regex sees the line before the start") << "ab|«c» bc"
                                                              << "(?<=b)c|bc"
                                                              << "r" << false << false;
        // The class \s takes in CR and LF, so this would match if the engine were given the break
        // along with the two lines.
        QTest::newRow("regex does not cross lines") << "|b\nc"
                                                    << "b\\s+c"
                                                    << "r" << false << false;
        QTest::newRow("regex empty match at the start position") << "«»|ab"
                                                                 << "^"
                                                                 << "r" << false << false;
        QTest::newRow("regex empty match on the next line") << "a|b\n«»cd"
                                                            << "^"
                                                            << "r" << false << false;
        QTest::newRow("regex empty last line") << "a|b\n«»"
                                               << "^$"
                                               << "r" << false << false;
        QTest::newRow("regex wraps") << "«1» a|b"
                                     << "\\d"
                                     << "r" << false << true;
        QTest::newRow("regex previous") << "1 «2» |3"
                                        << "\\d"
                                        << "r" << true << false;
        QTest::newRow("regex previous on an earlier line") << "«x1»\nab|"
                                                           << "x\\d"
                                                           << "r" << true << false;
        // The start at 4 is the beginning of "cd". Of the two line ends, 2 and 6, the one before
        // the start counts, and it lies in front of the break, not after it.
        QTest::newRow("regex previous, empty match at a line end") << "ab«»\n|cd"
                                                                   << "$"
                                                                   << "r" << true << false;
        QTest::newRow("regex previous wraps") << "|a1 «b2»"
                                              << "\\w\\d"
                                              << "r" << true << true;
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(bool, backward);
        QFETCH(bool, wrapped);
        const Marked m(text);
        const TextSearch search(pattern, searchOptions(flags));
        QVERIFY(search.isValid());
        SearchMatch expected = m.match;
        expected.wrapped = wrapped;
        // The same search runs on text set whole and on pieces of one and of three characters, so
        // that a match lying over several pieces must come out the same.
        for (int pieces : {0, 1, 3}) {
            TextDocument doc;
            if (pieces == 0)
                doc.setText(m.text);
            else
                buildFromPieces(doc, m.text, pieces);
            // Checks the building itself first; otherwise a wrongly joined text would look like a
            // fault of the search.
            QCOMPARE(doc.toString(), m.text);
            const SearchMatch found =
                backward ? search.findPrevious(doc, m.from) : search.findNext(doc, m.from);
            QCOMPARE(describe(found), describe(expected));
            // What a search finds must also pass as a match when asked about by place and length,
            // the question that replacing a single match depends on.
            if (found.isValid())
                QVERIFY(search.isMatch(doc, found.offset, found.length));
            // Without wrapping, a match that lay beyond the text's end or start must turn into
            // none, while one reached directly stays the same.
            const SearchMatch unwrapped = backward ? search.findPrevious(doc, m.from, Wrap::No)
                                                   : search.findNext(doc, m.from, Wrap::No);
            QCOMPARE(describe(unwrapped), wrapped ? describe(SearchMatch()) : describe(expected));
        }
    }

    // Find next after each match, from the start until it wraps: every match
    // once, empty ones too, and never stuck on one.
    void findEveryMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "ab ab ab"
                               << "ab"
                               << ""
                               << "0+2 3+2 6+2";
        // The next search starts where the last match ended, at 2, so the "aa" at 1 is not
        // reported.
        QTest::newRow("plain, overlapping places") << "aaaa"
                                                   << "aa"
                                                   << ""
                                                   << "0+2 2+2";
        // The breaks become CR LF when the text is set, hence 4 and 8 and not 3 and 6. The 8 is
        // the empty line after the last break, which has a start like the others.
        QTest::newRow("line starts") << "ab\ncd\n"
                                     << "^"
                                     << "r"
                                     << "0+0 4+0 8+0";
        // At 0 the pattern matches nothing, at 1 it takes "xx". The empty match at 3, right where
        // "xx" ended, counts as one more, and so does the one at the text's end, 4.
        QTest::newRow("empty and non-empty matches") << "axxb"
                                                     << "x*"
                                                     << "r"
                                                     << "0+0 1+2 3+0 4+0";
        // Stepping on from an empty match goes over a whole character: the pair takes the units 0
        // and 1, so the next place is 2. A step of one unit would land inside it.
        QTest::newRow("empty matches around a surrogate pair") << "\U0001F600"
                                                               << "x*"
                                                               << "r"
                                                               << "0+0 2+0";
        QTest::newRow("lookahead, empty") << "a\U0001F600b"
                                          << "(?=b)|(?=a)"
                                          << "r"
                                          << "0+0 3+0";
    }
    void findEveryMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(QString, expected);
        TextDocument doc;
        doc.setText(text);
        const TextSearch search(pattern, searchOptions(flags));
        QStringList found;
        SearchMatch m = search.findNext(doc, 0);
        // The loop ends when the search comes round to the first match again. The guard of 100 is
        // there for a search that stays on one place, which would otherwise hang the test instead
        // of failing it.
        for (int guard = 0; m.isValid() && !m.wrapped && guard < 100; ++guard) {
            found.append(describe(m));
            // The whole match is passed, not just an offset: after a match of length 0 its end is
            // the same place, and searching from there would give it again.
            m = search.findNextAfter(doc, m);
        }
        QCOMPARE(found.join(u' '), expected);
        // What ended the loop must be the first match once more, now marked as wrapped, and not an
        // invalid result.
        if (!expected.isEmpty())
            QCOMPARE(describe(m), found.first() + QStringLiteral(" wrapped"));
    }

    void invalidPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("error");

        // An empty pattern is not valid to search with, but it is no mistake to report either: the
        // error text stays empty.
        QTest::newRow("empty plain") << ""
                                     << ""
                                     << "";
        QTest::newRow("empty regex") << ""
                                     << "r"
                                     << "";
        QTest::newRow("unclosed group")
            << "(abc"
            << "r"
            << "Chybný regulární výraz: chybí uzavírací závorka (za 4. znakem)";
        QTest::newRow("nothing to repeat")
            << "*a"
            << "r"
            << "Chybný regulární výraz: opakování nenásleduje po ničem, co lze opakovat "
               "(na začátku)";
        // Set into a group, as in (?:a)(b), this text would balance and compile, so it has to be
        // judged as it was written. The offset counts in the written pattern too: the stray
        // bracket comes after 1 character.
        QTest::newRow("unbalanced, whole words")
            << "a)(b"
            << "rw"
            << "Chybný regulární výraz: uzavírací závorka bez otevírací (za 1. znakem)";
        // A reason that has no translation is shown in the engine's own English words inside the
        // Czech sentence.
        QTest::newRow("reason without a Czech text")
            << "(*FOO)"
            << "r"
            << "Chybný regulární výraz: (*VERB) not recognized or malformed (za 5. znakem)";
    }
    void invalidPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(QString, error);
        const TextSearch search(pattern, searchOptions(flags));
        QVERIFY(!search.isValid());
        const QString said = search.patternError().isEmpty()
                                 ? QString()
                                 : texts::badRegex(texts::regexReason(search.patternError()),
                                                   search.patternErrorOffset());
        QCOMPARE(said, error);
        TextDocument doc;
        // The text holds the three faulty patterns letter for letter, so a search that fell back
        // to plain text would find them and fail here.
        doc.setText(QStringLiteral("a)(b (abc *a"));
        QVERIFY(!search.findNext(doc, 0).isValid());
        QVERIFY(!search.findPrevious(doc, doc.length()).isValid());
        QSignalSpy spy(&doc, &TextDocument::changed);
        QCOMPARE(search.replaceAll(doc, QStringLiteral("x")), 0);
        QCOMPARE(spy.count(), 0);
    }

    void replaceAll_data() { replaceAllCases(); }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QFETCH(int, count);
        const TextSearch search(pattern, searchOptions(flags));
        // The replacing runs on text set whole and on pieces of two. The pieces need breaks
        // already in CR LF, while the text set whole is given as written and has to end up the
        // same.
        for (int pieces : {0, 2}) {
            TextDocument doc;
            if (pieces == 0)
                doc.setText(text);
            else
                buildFromPieces(doc, crLf(text), pieces);
            // The spy is made after the document is built, so the edits of building it are not
            // counted. One signal is expected for however many matches, and none if nothing was
            // found.
            QSignalSpy spy(&doc, &TextDocument::changed);
            QCOMPARE(search.replaceAll(doc, replacement), qsizetype(count));
            QCOMPARE(doc.toString(), crLf(expected));
            QCOMPARE(spy.count(), count > 0 ? 1 : 0);
        }
    }

    // One edit that covers the first match to the end of the last and no more.
    void replaceAllIsOneEdit()
    {
        TextDocument doc;
        buildFromPieces(doc, crLf(QStringLiteral("head\nx1 x2\nmiddle x3\ntail")), 3);
        QSignalSpy spy(&doc, &TextDocument::changed);
        const TextSearch search(QStringLiteral("x(\\d)"), searchOptions(QStringLiteral("r")));
        QCOMPARE(search.replaceAll(doc, QStringLiteral("y\\1\\ny")), 3);
        QCOMPARE(doc.toString(), crLf(QStringLiteral("head\ny1\ny y2\ny\nmiddle y3\ny\ntail")));
        QCOMPARE(spy.count(), 1);
        const auto change = spy.at(0).at(0).value<TextChange>();
        // In CR LF the text has "x1" at 6 and the end of "x3" at 22, so 16 units with one break
        // are removed. Everything between the matches is part of the edit, but "head" and "tail"
        // are not.
        QCOMPARE(change.offset, 6);
        QCOMPARE(change.removedLength, 16);
        QCOMPARE(change.removedBreaks, 1);
        // Each match of 2 units becomes "y1", CR LF and "y", 5 units, so three of them add 3 each.
        // The breaks are one for each match and the one that lay between them.
        QCOMPARE(change.insertedLength, 16 + 3 * 3);
        QCOMPARE(change.insertedBreaks, 4);
        QCOMPARE(change.firstLine, 1);
    }

    void replaceCurrent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");

        // The "\n" in a plain replacement goes into the document as CR LF, as the expected text is
        // put through crLf() before it is compared.
        QTest::newRow("plain") << "ab «ab» ab"
                               << "AB"
                               << ""
                               << "x\ny"
                               << "ab x\ny ab";
        QTest::newRow("regex groups") << "1-2 «3-4»"
                                      << "(\\d)-(\\d)"
                                      << "r"
                                      << "\\2-\\1"
                                      << "1-2 4-3";
        // The match is the "c" alone, but it holds only with the "b" before it in view. The
        // replacement \0\0 is the match twice, which gives "bcc"; the "b" is not replaced.
        QTest::newRow("regex lookbehind before the match") << "b«c» c"
                                                           << "(?<=b)c"
                                                           << "r"
                                                           << "\\0\\0"
                                                           << "bcc c";
        QTest::newRow("regex empty match") << "a\n«»b"
                                           << "^"
                                           << "r"
                                           << "> "
                                           << "a\n> b";
        // From here on the marked place is no match of the pattern, as after an edit made since it
        // was found. The text must stay as it is and the result must be invalid.
        QTest::newRow("not a match any more") << "ab «ac» ab"
                                              << "ab"
                                              << ""
                                              << "x"
                                              << "ab ac ab";
        QTest::newRow("whole words no longer hold") << "«cat»s"
                                                    << "cat"
                                                    << "w"
                                                    << "x"
                                                    << "cats";
        // At this place the pattern matches "abc", 3 units, while the given match has 2. Beginning
        // at the same offset is not enough; the length has to agree as well.
        QTest::newRow("regex gives another length there") << "«ab»c"
                                                          << "\\w+"
                                                          << "r"
                                                          << "x"
                                                          << "abc";
    }
    void replaceCurrent()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        const Marked m(text);
        TextDocument doc;
        doc.setText(m.text);
        const TextSearch search(pattern, searchOptions(flags));
        const QString before = doc.toString();
        QSignalSpy spy(&doc, &TextDocument::changed);
        const SearchMatch done = search.replace(doc, m.match, replacement);
        QCOMPARE(doc.toString(), crLf(expected));
        // Whether something was replaced is read from the text itself, and the returned match and
        // the number of signals must then agree with it.
        const bool replaced = doc.toString() != before;
        QCOMPARE(done.isValid(), replaced);
        QCOMPARE(spy.count(), replaced ? 1 : 0);
        if (replaced) {
            QCOMPARE(done.offset, m.match.offset);
            // The new length is the old one plus what the document grew by. In the plain row the
            // text goes from 8 to 10 units and the match was 2 long, so 4: "x", CR LF, "y".
            QCOMPARE(done.length, doc.length() - before.size() + m.match.length);
        }
    }

    // Lines longer than a block of the line reader and many lines over
    // several blocks: every match, forward and backward, against the matches
    // made line by line from the plain text. The pattern matches at line
    // borders, so a line cut or joined wrongly where a block ends shows.
    void regexOverBlocks_data()
    {
        QTest::addColumn<int>("longLines");
        QTest::newRow("short lines") << 0;
        QTest::newRow("lines longer than a block among them") << 2;
    }
    void regexOverBlocks()
    {
        QFETCH(int, longLines);
        // A fixed seed gives the same text in each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        QString text;
        int longOnes = 0;
        while (text.size() < 150000 + 70000 * longLines) {
            // The first long line comes once the text has passed 30000 units. That line alone
            // takes it beyond 60000, so the second follows directly and the two long lines lie
            // next to each other.
            const bool isLong = longOnes < longLines && text.size() > 30000 * (longOnes + 1);
            longOnes += isLong;
            // The long lines vary by up to two units, which shifts where the lines after them
            // fall. A short line can have length 0, which gives ^$ something to match.
            const int length = isLong ? 70000 + rng.bounded(3) : rng.bounded(30);
            for (int i = 0; i < length; ++i)
                text += QChar(u"abc  "[rng.bounded(5)]);
            text += QStringLiteral("\r\n");
        }
        TextDocument doc;
        doc.setText(text);
        const QString pattern = QStringLiteral("^a|c$|^$");
        const QRegularExpression re(pattern);

        QList<SearchMatch> reference;
        QString replaced;
        qsizetype lineStart = 0;
        // The text ends in a break, so the split yields an empty last string. The pattern matches
        // there too, and the document's last line has to give the same match.
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const QString &line = lines[l];
            qsizetype copied = 0;
            for (auto it = re.globalMatch(line); it.hasNext();) {
                const auto m = it.next();
                reference.append({lineStart + m.capturedStart(), m.capturedLength(), false});
                // Copies what lies between the previous match and this one, then the match in
                // brackets; the rest of the line follows after the loop. This is the text that
                // replacing with [\0] must produce below.
                replaced += QStringView(line).mid(copied, m.capturedStart() - copied) + u'[' +
                            m.capturedView() + u']';
                copied = m.capturedEnd();
            }
            replaced += QStringView(line).mid(copied);
            if (l + 1 < lines.size())
                replaced += QStringLiteral("\r\n");
            // The 2 is the CR LF that the split took away; without it each later line's matches
            // would be placed too early.
            lineStart += line.size() + 2;
        }
        // Makes sure the comparisons below have plenty to compare and do not pass on nearly empty
        // lists.
        QVERIFY(reference.size() > 1000);

        const TextSearch search(pattern, searchOptions(QStringLiteral("rc")));
        QList<SearchMatch> forward;
        for (SearchMatch m = search.findNext(doc, 0, Wrap::No); m.isValid();
             m = search.findNextAfter(doc, m, Wrap::No))
            forward.append(m);
        QList<SearchMatch> backward;
        // A backward search finds what begins before its start, and the last match here is the
        // empty one at the text's very end. Starting at length() would miss it, hence one further.
        // Going on from m.offset then leaves out the match just found.
        for (SearchMatch m = search.findPrevious(doc, doc.length() + 1, Wrap::No); m.isValid();
             m = search.findPrevious(doc, m.offset, Wrap::No))
            backward.prepend(m);
        auto list = [](const QList<SearchMatch> &matches) {
            QStringList out;
            for (const SearchMatch &m : matches)
                out.append(describe(m));
            return out;
        };
        QCOMPARE(list(forward), list(reference));
        QCOMPARE(list(backward), list(reference));

        for (int i = 0; i < 100; ++i) {
            const qsizetype from = rng.bounded(int(text.size()) + 1);
            // The reference is in order of offset, so the first one at or after the start is the
            // match expected. The start may also be the very end of the text, and it may fall
            // inside a match, which is then passed over.
            auto next = std::find_if(reference.begin(), reference.end(),
                                     [from](const SearchMatch &m) { return m.offset >= from; });
            QCOMPARE(describe(search.findNext(doc, from, Wrap::No)),
                     describe(next != reference.end() ? *next : SearchMatch()));
        }
        // Comes last because it changes the document the checks above read.
        QCOMPARE(search.replaceAll(doc, QStringLiteral("[\\0]")), reference.size());
        QVERIFY(doc.toString() == replaced);
    }

    // A search that reads many blocks: every line between is "ab" repeated,
    // which the pattern matches only when a line comes out cut, joined or
    // shifted where a block ends.
    void regexAcrossBlocks_data()
    {
        QTest::addColumn<int>("longLines");
        QTest::newRow("short lines") << 0;
        QTest::newRow("lines longer than a block among them") << 2;
    }
    void regexAcrossBlocks()
    {
        QFETCH(int, longLines);
        QRandomGenerator rng(11);
        QString text = QStringLiteral("START\r\n");
        // Holds the starts of the lines between START and END, so a search from one of them has to
        // read up to its target over lines without a match.
        QList<qsizetype> lineStarts;
        for (int longOnes = 0; text.size() < 300000 + 70000 * longLines;) {
            const bool isLong = longOnes < longLines && text.size() > 100000 * (longOnes + 1);
            longOnes += isLong;
            lineStarts.append(text.size());
            // A line is at least one "ab", so it is not empty, begins with "a" and ends with "b",
            // whatever length is drawn.
            text += QStringLiteral("ab").repeated(isLong ? 35000 + rng.bounded(3)
                                                         : 1 + rng.bounded(30));
            text += QStringLiteral("\r\n");
        }
        text += QStringLiteral("END");
        TextDocument doc;
        doc.setText(text);
        // The first two alternatives are the targets. The others hold only where a line is not
        // whole: ^b if an "a" was lost at its start, a$ if a "b" was lost at its end, ^$ for an
        // empty line, \r and \n if a break got into the line.
        const TextSearch search(QStringLiteral("^START$|^END$|^b|a$|^$|\\r|\\n"),
                                searchOptions(QStringLiteral("rc")));
        for (int i = 0; i < 20; ++i) {
            const qsizetype from = lineStarts.at(rng.bounded(int(lineStarts.size())));
            QCOMPARE(describe(search.findPrevious(doc, from, Wrap::No)), QStringLiteral("0+5"));
            QCOMPARE(describe(search.findNext(doc, from, Wrap::No)),
                     describe({text.size() - 3, 3, false}));
        }
    }

    // The edit replace-all would make, taken without making it.
    void replaceAllEditLeavesTheModel()
    {
        TextDocument doc;
        doc.setText(QStringLiteral("x a1 a22\r\na3"));
        const TextSearch search(QStringLiteral("a(\\d+)"), searchOptions(QStringLiteral("r")));
        const textengine::ReplaceAllEdit edit = search.replaceAllEdit(doc, QStringLiteral("<\\1>"));
        QCOMPARE(doc.toString(), QStringLiteral("x a1 a22\r\na3"));
        QCOMPARE(edit.count, 3);
        // The edit reaches from "a1" at 2 to the end of "a3" at 12, 10 units. Its text therefore
        // carries the blank and the break between the matches along, not just the three
        // replacements.
        QCOMPARE(edit.offset, 2);
        QCOMPARE(edit.length, 10);
        QCOMPARE(edit.text, QStringLiteral("<1> <22>\r\n<3>"));
        // The first call has left nothing behind: a second one on the same document finds the
        // three matches again.
        QCOMPARE(search.replaceAllEdit(doc, QStringLiteral("y")).count, 3);
        const TextSearch none(QStringLiteral("zz"), SearchOptions());
        QCOMPARE(none.replaceAllEdit(doc, QStringLiteral("y")).count, 0);
    }

    // A line where the engine gives up (too much backtracking) is a failure
    // on that line, never "no match": finding stops there, replacing replaces
    // nothing. A search its caller stops is stopped, with nothing replaced.
    void failedAndStoppedSearches_data()
    {
        QTest::addColumn<QString>("how"); // next, previous, all
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("found");
        const int complete = int(SearchStatus::Complete), failed = int(SearchStatus::EngineFailed),
                  cancelled = int(SearchStatus::Cancelled);
        // Lines: "xab", 28 × "a" then "!xab", "ab".
        QTest::newRow("next, before the line") << "next" << 0 << false << complete << -1 << "1+2";
        QTest::newRow("next, over the line") << "next" << 5 << false << failed << 1 << "none";
        QTest::newRow("previous, after the line")
            << "previous" << 41 << false << complete << -1 << "39+2";
        QTest::newRow("previous, over the line")
            << "previous" << 39 << false << failed << 1 << "none";
        QTest::newRow("replace all") << "all" << 0 << false << failed << 1 << "0";
        // A stopped search names no line, since no line failed; the -1 tells this from a failure.
        QTest::newRow("next, stopped") << "next" << 5 << true << cancelled << -1 << "none";
        QTest::newRow("replace all, stopped") << "all" << 0 << true << cancelled << -1 << "0";
    }
    void failedAndStoppedSearches()
    {
        QFETCH(QString, how);
        QFETCH(int, from);
        QFETCH(bool, stop);
        QFETCH(int, status);
        QFETCH(int, line);
        QFETCH(QString, found);
        TextDocument doc;
        const QString text = "xab\r\n" + QString(28, u'a') + "!xab\r\nab";
        doc.setText(text);
        const TextSearch search(QStringLiteral("(a+)+b"), searchOptions(QStringLiteral("r")));
        // The flag is set before the search begins, so the stopped rows do not depend on timing.
        const std::atomic<bool> cancel{stop};
        std::atomic<qsizetype> reached{-1};
        const SearchControl control{&cancel, &reached};
        if (how == QLatin1String("all")) {
            const ReplaceAllEdit edit = search.replaceAllEdit(doc, QStringLiteral("Y"), control);
            QCOMPARE(int(edit.status), status);
            QCOMPARE(int(edit.failedLine), line);
            QCOMPARE(QString::number(edit.count), found);
            if (!stop) {
                // This call returns just a number, so the failure shows as 0 and as a text left as
                // it was.
                QCOMPARE(search.replaceAll(doc, QStringLiteral("Y")), 0);
                QCOMPARE(doc.toString(), text);
            }
            return;
        }
        const SearchMatch m = how == QLatin1String("next")
                                  ? search.findNext(doc, from, Wrap::No, control)
                                  : search.findPrevious(doc, from, Wrap::No, control);
        QCOMPARE(int(m.status), status);
        QCOMPARE(int(m.failedLine), line);
        QCOMPARE(describe(m), found);
    }

    // The text has the current match's place as "|"; the count agrees with
    // find next going through the text, the same matches in the same order.
    void countMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("before");
        QTest::newRow("plain") << "ab |ab ab"
                               << "ab"
                               << "" << 3 << 1;
        QTest::newRow("ignoring case") << "Ab aB |ab"
                                       << "ab"
                                       << "" << 3 << 2;
        QTest::newRow("matching case") << "Ab |aB ab"
                                       << "ab"
                                       << "c" << 1 << 0;
        QTest::newRow("whole words") << "ab |ab abc xab ab"
                                     << "ab"
                                     << "w" << 3 << 1;
        // After the matches at 0 and 2 a single "a" is left over. The one at 2 is the current
        // match itself, so one lies before it.
        QTest::newRow("not overlapping") << "aa|aaa"
                                         << "aa"
                                         << "" << 2 << 1;
        QTest::newRow("regular expression") << "a1 b22 |c333"
                                            << "\\d+"
                                            << "r" << 3 << 2;
        QTest::newRow("across a line break") << "a\nb |a\nb"
                                             << "a\nb"
                                             << "" << 2 << 1;
        QTest::newRow("empty matches") << "ab\n|cd"
                                       << "^"
                                       << "r" << 2 << 1;
        QTest::newRow("none") << "abc|"
                              << "x"
                              << "" << 0 << 0;
        // The place need not be that of a match: at the text's end both matches lie before it.
        QTest::newRow("current past the end") << "ab ab|"
                                              << "ab"
                                              << "" << 2 << 2;
    }
    void countMatches()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(int, total);
        QFETCH(int, before);
        const Marked m(text);
        TextDocument doc;
        buildFromPieces(doc, m.text, 3);
        const TextSearch search(crLf(pattern), searchOptions(flags));
        // Begins at -1 so that a count which did not write to it would show. The number passed out
        // through the control must be the one in the result.
        std::atomic<qsizetype> told{-1};
        SearchControl control;
        control.before = &told;
        const textengine::MatchCount count = search.countMatches(doc, m.from, control);
        QCOMPARE(count.status, SearchStatus::Complete);
        QCOMPARE(count.total, total);
        QCOMPARE(count.before, before);
        QCOMPARE(told.load(), before);
        int walked = 0;
        // Stops one past the expected total, which is enough to make the comparison fail and keeps
        // a search that does not move on from running without end.
        for (SearchMatch f = search.findNext(doc, 0); f.isValid() && !f.wrapped && walked <= total;
             f = search.findNextAfter(doc, f))
            ++walked;
        QCOMPARE(walked, total);
    }

    // The matches marked in sight: those that overlap the range, found by
    // the same rules as find next, empty ones left out.
    void matchesIn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside") << "ab ab ab ab"
                                << "ab"
                                << "" << 3 << 8 << "3+2 6+2";
        QTest::newRow("reaching in from before") << "xabcx"
                                                 << "abc"
                                                 << "" << 2 << 4 << "1+3";
        QTest::newRow("running past the end") << "xabcx"
                                              << "abc"
                                              << "" << 0 << 2 << "1+3";
        // The range ends before its second offset: a match beginning at 3 has no unit in 0 to 3.
        QTest::newRow("starting at the end") << "ab ab"
                                             << "ab"
                                             << "" << 0 << 3 << "0+2";
        // The range starts inside the first "ab", which is still given from its own start. The
        // "abc" is refused because of its "c".
        QTest::newRow("whole words at the edge") << "ab abc"
                                                 << "ab"
                                                 << "w" << 1 << 6 << "0+2";
        QTest::newRow("ignoring case") << "AB ab"
                                       << "ab"
                                       << "" << 0 << 5 << "0+2 3+2";
        // The first match takes the units 0 to 3 and ends at 4, where the range begins, so it is
        // not in it. The range's end, 10, lies past the text's 9 units and does no harm.
        QTest::newRow("across a break") << "a\nb a\nb"
                                        << "a\nb"
                                        << "" << 4 << 10 << "5+4";
        QTest::newRow("regular expression") << "a1 b22\nc333 4"
                                            << "\\d+"
                                            << "r" << 2 << 10 << "4+2 9+3";
        // The match must come out whole as 4+2. If the search began at the range's start, it would
        // give the single digit at 5.
        QTest::newRow("regular expression reaching in") << "a1 b22\nc333"
                                                        << "\\d+"
                                                        << "r" << 5 << 6 << "4+2";
        QTest::newRow("empty matches left out") << "ab"
                                                << "x*"
                                                << "r" << 0 << 2 << "";
    }
    void matchesIn()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        TextDocument doc;
        buildFromPieces(doc, crLf(text), 2);
        const TextSearch search(crLf(pattern), searchOptions(flags));
        QStringList found;
        // The 100 is the most matches to return, more than these rows have, so it does not cut
        // their lists short.
        for (const SearchMatch &m : search.matchesIn(doc, from, to, 100))
            found.append(describe(m));
        QCOMPARE(found.join(u' '), expected);
        // No more than asked for.
        QVERIFY(search.matchesIn(doc, 0, doc.length(), 1).size() <= 1);
    }

    // Deep in a line far longer than a screen: what is in sight is found,
    // and an anchor marks only the line's real start and end.
    void matchesInALongLine()
    {
        const qsizetype middle = 300000;
        const QString text = QString(middle, u'a') + QStringLiteral("x12 y345") +
                             QString(middle, u'a') + QStringLiteral("\r\nab");
        TextDocument doc;
        doc.setText(text);
        // Searches a window of the line by regular expression and gives the matches in one string,
        // empty if there are none.
        const auto marked = [&](const QString &pattern, qsizetype from, qsizetype to) {
            QStringList found;
            for (const SearchMatch &m :
                 TextSearch(pattern, searchOptions("r")).matchesIn(doc, from, to, 100))
                found.append(describe(m));
            return found.join(u' ');
        };
        QCOMPARE(marked(QStringLiteral("\\d+"), middle - 50, middle + 50),
                 QStringLiteral("%1+2 %2+3").arg(middle + 1).arg(middle + 5));
        // The "x" is the first unit of the range and the lookbehind needs it to accept the digit
        // after it; the second digit has no "x" before it.
        QCOMPARE(marked(QStringLiteral("(?<=x)\\d"), middle, middle + 3),
                 QStringLiteral("%1+1").arg(middle + 1));
        // The window begins and ends amid "a"s. If its borders were taken for the line's, ^a and
        // a$ would both match here; in the two checks below the real borders must still do so.
        QCOMPARE(marked(QStringLiteral("^a|a$"), middle - 50, middle + 50), QString());
        QCOMPARE(marked(QStringLiteral("^a|a$"), 0, 3), QStringLiteral("0+1"));
        // The line is the two runs of "a" and the 8 units of "x12 y345" between them, so its last
        // "a" is at lineEnd - 1.
        const qsizetype lineEnd = 2 * middle + 8;
        QCOMPARE(marked(QStringLiteral("^a|a$"), lineEnd - 3, lineEnd),
                 QStringLiteral("%1+1").arg(lineEnd - 1));
    }

    // A search on a thread of its own: the caller goes on meanwhile, sees how
    // far it has got, and can stop it; a short one answers at once.
    void searchTaskRunsBesideItsCaller()
    {
        TextDocument doc;
        QString text;
        // The "!" after the 20 letters makes (a+)+$ try the many ways to divide them before it
        // fails. Over 3000 lines this takes long enough to watch the search and stop it.
        for (int i = 0; i < 3000; ++i)
            text += QString(20, u'a') + QStringLiteral("!\r\n");
        text += QStringLiteral("konec");
        doc.setText(text);
        SearchTask task;
        QSignalSpy finished(&task, &SearchTask::finished);
        SearchTask::Request request;
        QElapsedTimer clock;
        clock.start();
        // The task gets a snapshot, not the document, which is what allows the insert below while
        // the search runs.
        task.start(doc.snapshot(), TextSearch(QStringLiteral("(a+)+$|konec"), searchOptions("r")),
                   request);
        QVERIFY(clock.elapsed() < 1000);
        // The document may change while the snapshot is searched.
        doc.insert(0, QStringLiteral("změna "));
        // Waits, with events handled, until part of the text is done, so that the stop comes in
        // the middle of a search and not before it has begun.
        QTRY_VERIFY(task.percentDone() > 0);
        QVERIFY(task.isRunning());
        task.cancel();
        // The outcome has been delivered when waitFor returns true: finished is counted right
        // after it, with no event loop run by the test in between.
        QVERIFY(task.waitFor(10000));
        QCOMPARE(finished.size(), 1);
        const auto stopped = finished.first().first().value<SearchTask::Outcome>();
        QCOMPARE(stopped.status, SearchStatus::Cancelled);
        QVERIFY(!stopped.match.isValid());
        QVERIFY(!task.isRunning());

        // The same task is used again after the stop. The new snapshot holds the word inserted
        // meanwhile, found at 0 with length 5.
        task.start(doc.snapshot(), TextSearch(QStringLiteral("změna"), SearchOptions()), request);
        QVERIFY(task.waitFor(10000));
        QCOMPARE(finished.size(), 2);
        const auto quick = finished.last().first().value<SearchTask::Outcome>();
        QCOMPARE(quick.status, SearchStatus::Complete);
        QCOMPARE(describe(quick.match), QStringLiteral("0+5"));
        // Its queued delivery comes to nothing: one outcome per search.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 2);
    }
};

// Runs the tests with a QCoreApplication and no GUI; the event loop it allows is what the waits
// above need. The .moc file is included because a class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
