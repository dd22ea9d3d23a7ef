/*
 * Checks the line states and coloured slices that LineStates gives against colouring the whole
 * text from its start. Two small highlighters serve as grammars: one for comments, with two
 * states, and one for bracket depth, with as many states as depths. ColouredWith passes each
 * change of a TextDocument to the LineStates watching it; a test edits the document, asks for
 * states or spans and compares them with the reference. Questions asked with Wait::Briefly may be
 * answered by a guess, so tests using them wait until isColouringAhead() is false before they ask
 * for the true answers.
 */
#include "textengine/linestates.h"
#include "textengine/textdocument.h"

#include <QTest>

#include <functional>
#include <random>
#include <thread>

using textengine::HighlightState;
using textengine::LineStates;
using textengine::StyleSpan;
using textengine::TextDocument;

// Colours "/* ... */" comments, across lines; counts the characters it reads
// on the test's own thread (not those the worker reads).
class CommentHighlighter : public textengine::Highlighter
{
public:
    // Mutable because highlight is const. A plain number is enough: the test in highlight lets
    // only the thread that built the object add to it, so the worker's calls leave it alone.
    mutable qsizetype read = 0;
    const std::thread::id owner = std::this_thread::get_id();
    HighlightState highlight(QStringView text, HighlightState state,
                             QList<StyleSpan> *spans) const override
    {
        if (std::this_thread::get_id() == owner)
            read += text.size();
        qsizetype start = state ? 0 : -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (start < 0 && text.mid(i).startsWith(u"/*")) {
                start = i;
                ++i;
            } else if (start >= 0 && text.mid(i).startsWith(u"*/") && (i > start + 1 || state)) {
                if (spans)
                    spans->append({int(start), int(i + 2 - start), textengine::TextStyle::Comment});
                start = -1;
                ++i;
            }
        }
        // An empty line inside a comment has start 0 and size 0, and must not give an empty span.
        if (start >= 0 && spans && start < text.size())
            spans->append({int(start), int(text.size() - start), textengine::TextStyle::Comment});
        return start >= 0 ? 1 : 0;
    }
    HighlightState lineEnd(HighlightState state) const override { return state; }
};

// The state is how deep in brackets the text is: as many distinct states as
// the text has depths.
class DepthHighlighter : public textengine::Highlighter
{
public:
    HighlightState highlight(QStringView text, HighlightState state,
                             QList<StyleSpan> *) const override
    {
        for (const QChar c : text) {
            // A closing bracket at depth 0 is ignored, so the state does not go below 0.
            if (c == u'(')
                ++state;
            else if (c == u')' && state > 0)
                --state;
        }
        return state;
    }
    HighlightState lineEnd(HighlightState state) const override { return state; }
};

// The states as colouring the whole text from its start gives them.
static QList<HighlightState> reference(const textengine::Highlighter &h, const QString &text)
{
    QList<HighlightState> states{0};
    HighlightState s = 0;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        s = h.lineEnd(h.highlight(lines[i], s, nullptr));
        states << s;
    }
    return states;
}

// How long the worker may take to colour a test's text, on a slow machine
// with sanitizers.
constexpr int workerTimeout = 60000;

// A document and its states, told of every edit.
template <typename H> struct ColouredWith
{
    explicit ColouredWith(const QString &text)
    {
        // The text is set before the connection is made, so documentChanged is not called for this
        // first text.
        doc.setText(text);
        states.setHighlighter(&h);
        QObject::connect(&doc, &TextDocument::changed, &doc,
                         [this](const textengine::TextChange &c) { states.documentChanged(c); });
    }
    TextDocument doc;
    H h;
    // Declared last because it holds the address of doc and is given that of h: members are
    // destroyed in reverse order, so the states go before the two they use.
    LineStates states{&doc};
};
using Coloured = ColouredWith<CommentHighlighter>;

// Random numbers below n, the same in every run.
class Pick
{
public:
    explicit Pick(unsigned seed) : m_random(seed) {}
    qsizetype operator()(qsizetype n)
    {
        return std::uniform_int_distribution<qsizetype>(0, n - 1)(m_random);
    }

private:
    std::mt19937 m_random;
};

// Lines of words in which comments open and close seldom, so that an edit
// changes the states of long stretches; words(line) words on each.
static QString seldomComments(Pick &pick, int lines, const std::function<int(int)> &words)
{
    QString text;
    for (int line = 0; line < lines; ++line) {
        for (int w = 0, n = words(line); w < n; ++w) {
            // One draw in 200 opens a comment and one closes it, so an open comment runs on for
            // about 200 words on average.
            const qsizetype p = pick(200);
            text += p == 0   ? QStringLiteral("/* ")
                    : p == 1 ? QStringLiteral(" */")
                             : QStringLiteral("word ");
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

// A few edits at random places, each putting one of pieces in and taking out
// up to maxRemoved characters a third of the time.
static void editAtRandom(TextDocument &doc, Pick &pick, const QStringList &pieces,
                         qsizetype maxRemoved)
{
    for (int e = 0, edits = 1 + int(pick(4)); e < edits; ++e) {
        // Drawn anew for each edit, since the one before may have changed the length. The length
        // itself is a valid place, the end of the text.
        const qsizetype at = pick(doc.length() + 1);
        const qsizetype removed = pick(3) == 0 ? pick(maxRemoved) : 0;
        doc.replace(at, removed, pieces[pick(pieces.size())]);
    }
}

class TestLineStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statesFollowEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        const QString lines = QStringLiteral("a\r\nb /* c\r\nd\r\ne */ f\r\ng\r\nh");
        QTest::newRow("opening a comment") << lines << 0 << 0 << "/*";
        QTest::newRow("closing it early") << lines << 6 << 0 << "*/";
        QTest::newRow("removing its start") << lines << 5 << 2 << "";
        QTest::newRow("a new line inside it") << lines << 12 << 0 << "x\r\ny";
        // Offsets 9 to 13 are d and the breaks on both sides of it, so c and e meet on one line
        // and the comment closes on the line that opened it.
        QTest::newRow("joining lines") << lines << 9 << 5 << "";
        QTest::newRow("replacing everything") << lines << 0 << int(lines.size()) << "/*\r\n";
    }
    void statesFollowEdits()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        Coloured coloured(text);
        TextDocument &doc = coloured.doc;
        CommentHighlighter &h = coloured.h;
        LineStates &states = coloured.states;
        // Asks for each state before the edit, so that old ones are held when it comes. Without
        // this the questions after it could be answered by colouring from the start and would say
        // little about documentChanged.
        for (qsizetype line = 0; line < doc.lineCount(); ++line)
            states.stateAt(line);
        doc.replace(offset, removed, inserted);
        const QList<HighlightState> expected = reference(h, doc.toString());
        for (qsizetype line = 0; line < doc.lineCount(); ++line)
            QCOMPARE(states.stateAt(line), expected[line]);
    }

    // Edits that bring states never seen before, or back states seen before.
    void manyDistinctStatesFollowEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        const QString deeper = QStringLiteral("(\r\n").repeated(400) + QStringLiteral("x");
        const QString flat = QStringLiteral("a\r\n").repeated(50);
        QTest::newRow("every state one deeper") << deeper << 0 << 0 << "(";
        QTest::newRow("every state one shallower") << deeper << 0 << 0 << ")";
        QTest::newRow("a bracket removed and put back") << deeper << 600 << 1 << "(";
        QTest::newRow("lines removed from deep states") << deeper << 30 << 300 << "";
        // 300 depths on top of 0 are more than the 256 values of one byte; the 70000 of the next
        // row are more than the 65536 of two.
        QTest::newRow("the table growing past a byte")
            << flat << 10 << 0 << QStringLiteral("(\r\n").repeated(300);
        QTest::newRow("the table growing past two bytes")
            << flat << 10 << 0 << QStringLiteral("(\r\n").repeated(70000);
    }
    void manyDistinctStatesFollowEdits()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        ColouredWith<DepthHighlighter> coloured(text);
        TextDocument &doc = coloured.doc;
        LineStates &states = coloured.states;
        for (qsizetype line = 0; line < doc.lineCount(); ++line)
            states.stateAt(line);
        doc.replace(offset, removed, inserted);
        const QList<HighlightState> expected = reference(coloured.h, doc.toString());
        for (qsizetype line = 0; line < doc.lineCount(); ++line)
            QCOMPARE(states.stateAt(line), expected[line]);
        // And back: the states held before come back.
        doc.replace(offset, inserted.size(), text.mid(offset, removed));
        QCOMPARE(doc.toString(), text);
        const QList<HighlightState> before = reference(coloured.h, text);
        // Goes from the last line up, so the first question already needs the states of the whole
        // text, and the others must agree with what it left.
        for (qsizetype line = doc.lineCount() - 1; line >= 0; --line)
            QCOMPARE(states.stateAt(line), before[line]);
    }

    void randomEditsWithManyStatesAgainstColouringFromTheStart()
    {
        const QStringList pieces{QStringLiteral("("),       QStringLiteral(")"),
                                 QStringLiteral("\r\n"),    QStringLiteral("word "),
                                 QStringLiteral("(((\r\n"), QStringLiteral(")\r\n)")};
        const unsigned seed = 20270103;
        qInfo("seed %u", seed);
        Pick pick(seed);
        QString text;
        for (int line = 0; line < 600; ++line)
            text += (pick(3) ? QStringLiteral("(") : QStringLiteral("w")) + QStringLiteral("\r\n");
        ColouredWith<DepthHighlighter> coloured(text);
        TextDocument &doc = coloured.doc;
        LineStates &states = coloured.states;
        for (int round = 0; round < 300; ++round) {
            editAtRandom(doc, pick, pieces, 40);
            const QList<HighlightState> expected = reference(coloured.h, doc.toString());
            for (int q = 0; q < 6; ++q) {
                // The last line is asked for first, as its state depends on all the lines before
                // it; five more are drawn at random.
                const qsizetype line = q == 0 ? doc.lineCount() - 1 : pick(doc.lineCount());
                QCOMPARE(states.stateAt(line), expected[line]);
            }
        }
        const QList<HighlightState> expected = reference(coloured.h, doc.toString());
        for (qsizetype line = 0; line < doc.lineCount(); ++line)
            QCOMPARE(states.stateAt(line), expected[line]);
    }

    void editColoursOnlyUntilTheStateHolds()
    {
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("line %1 text\r\n").arg(i);
        Coloured coloured(text);
        TextDocument &doc = coloured.doc;
        CommentHighlighter &h = coloured.h;
        LineStates &states = coloured.states;
        QCOMPARE(states.stateAt(10), HighlightState(0));
        QVERIFY2(h.read < 1000, "only the lines before the one asked for are coloured");
        states.stateAt(19999);
        h.read = 0;
        doc.insert(doc.lineStart(500), u"text ");
        QCOMPARE(states.stateAt(19999), HighlightState(0));
        QVERIFY2(h.read < 100, qPrintable(QString::number(h.read)));
        // An edit that changes every state after it colours the rest again.
        doc.insert(doc.lineStart(500), u"/*");
        QCOMPARE(states.stateAt(19999), HighlightState(1));
    }

    void longLineIsColouredFromCheckpoints()
    {
        QString line;
        while (line.size() < 300000)
            line += QStringLiteral("word /* comment */ other ");
        Coloured coloured(QStringLiteral("/* start */\r\n") + line + QStringLiteral("\r\nend"));
        TextDocument &doc = coloured.doc;
        CommentHighlighter &h = coloured.h;
        LineStates &states = coloured.states;

        const auto check = [&](qsizetype from, qsizetype to) {
            QList<StyleSpan> whole;
            h.highlight(doc.lineText(1), states.stateAt(1), &whole);
            QList<StyleSpan> expected;
            for (const StyleSpan &s : whole) {
                // The pattern repeats every 25 characters, so for 150003 to 150200 the first
                // comment lies at 150005 with length 13 and comes out as start 2, length 13. A
                // span wholly outside gives a >= b and is dropped.
                const qsizetype a = std::max<qsizetype>(s.start, from);
                const qsizetype b = std::min<qsizetype>(s.start + s.length, to);
                if (a < b)
                    expected.append({int(a - from), int(b - a), s.style});
            }
            const QList<StyleSpan> got = states.spans(1, from, to);
            QCOMPARE(got.size(), expected.size());
            for (qsizetype i = 0; i < got.size(); ++i) {
                QCOMPARE(got[i].start, expected[i].start);
                QCOMPARE(got[i].length, expected[i].length);
            }
        };
        check(150003, 150200);
        check(299000, 300000);
        QCOMPARE(states.stateAt(2), HighlightState(0));

        // The line has been coloured by now, so a slice deep inside it may read only from a
        // checkpoint near it, not the 200000 characters before it.
        h.read = 0;
        states.spans(1, 200001, 200200);
        QVERIFY2(h.read < 3 * LineStates::checkpointDistance, qPrintable(QString::number(h.read)));

        // An edit in the middle costs the checkpoints around it.
        doc.insert(doc.lineStart(1) + 100000, u"inserted ");
        h.read = 0;
        // The inserted word holds no comment mark, so the state after it soon equals the one held
        // there before, and the limit below leaves no room for reading the rest of the line again.
        QCOMPARE(states.stateAt(2), HighlightState(0));
        states.spans(1, 250000, 250100);
        QVERIFY2(h.read < 4 * LineStates::checkpointDistance, qPrintable(QString::number(h.read)));
        check(100000, 100300);
        check(250000, 250100);

        // A comment left open at the line's end goes on into the next line.
        const qsizetype length = doc.lineLength(1);
        doc.insert(doc.lineStart(1) + length, u"/*");
        QCOMPARE(states.stateAt(2), HighlightState(1));
        check(length - 100, length + 2);

        // A comment open before the line changes its start; the rest of it
        // comes out as before once the comment closes.
        doc.replace(0, 11, u"/* start");
        h.read = 0;
        check(250000, 250100);
        QVERIFY2(h.read < 2 * qsizetype(line.size()), qPrintable(QString::number(h.read)));
        check(0, 100);
        QCOMPARE(states.stateAt(2), HighlightState(1));
    }

    // An edit far into a long line, coloured in part, then one before it:
    // the checkpoints coloured after the first edit must not vouch for those
    // held from before it.
    void checkpointsOfTwoEditsApart()
    {
        Coloured coloured(QStringLiteral("word ").repeated(20000));
        TextDocument &doc = coloured.doc;
        LineStates &states = coloured.states;
        QVERIFY(states.spans(0, 90000, 90100).isEmpty());
        doc.insert(50000, u"/* ");
        // Colours to about 70100 and need go no further. Checkpoints beyond may still date from
        // before the comment was opened at 50000, and the edit at 10000 must not make them count
        // again: the slice at 80000 lies inside the comment.
        QCOMPARE(states.spans(0, 70000, 70100).size(), 1);
        doc.insert(10000, u"x");
        const QList<StyleSpan> far = states.spans(0, 80000, 80100);
        QCOMPARE(far.size(), 1);
        QCOMPARE(far[0].length, 100);
        // The same with the line's start state changed in between.
        doc.setText(QStringLiteral("a\r\n") + QStringLiteral("word ").repeated(20000));
        QVERIFY(states.spans(1, 90000, 90100).isEmpty());
        doc.insert(doc.lineStart(1) + 50000, u"/* ");
        QCOMPARE(states.spans(1, 70000, 70100).size(), 1);
        doc.insert(0, u"/* ");
        QCOMPARE(states.spans(1, 80000, 80100).size(), 1);
        QCOMPARE(states.spans(1, 20000, 20100).size(), 1);
    }

    // Far ahead, a brief question is answered with a guess at once; the
    // worker finds the true states, and the guesses that were wrong are
    // reported.
    void farStatesAreFoundOnAWorker()
    {
        QString text;
        for (int i = 0; i < 200000; ++i)
            text += i == 10       ? QStringLiteral("open /* here\r\n")
                    : i == 150000 ? QStringLiteral("close */ here\r\n")
                                  : QStringLiteral("line %1 text\r\n").arg(i);
        Coloured coloured(text);
        TextDocument &doc = coloured.doc;
        CommentHighlighter &h = coloured.h;
        LineStates &states = coloured.states;
        QList<std::pair<qsizetype, qsizetype>> reports;
        states.setChangedHandler([&](qsizetype a, qsizetype b) { reports.append({a, b}); });
        const auto reported = [&](qsizetype line) {
            return std::any_of(reports.begin(), reports.end(),
                               [line](auto r) { return r.first <= line && line <= r.second; });
        };

        QCOMPARE(states.stateAt(100000, LineStates::Wait::Briefly), HighlightState(0));
        QCOMPARE(states.stateAt(199000, LineStates::Wait::Briefly), HighlightState(0));
        QVERIFY2(h.read <= 2 * LineStates::briefWork, qPrintable(QString::number(h.read)));
        QVERIFY(states.isColouringAhead());
        // The wait runs the event loop, and by its end the wrong guess at 100000 must have been
        // reported.
        QTRY_VERIFY_WITH_TIMEOUT(!states.isColouringAhead(), workerTimeout);
        QVERIFY(reported(100000));
        const QList<HighlightState> expected = reference(h, doc.toString());
        // Set back after reference(), which reads the whole text on this thread. The four answers
        // must then come from states already held, without any reading.
        h.read = 0;
        for (qsizetype line :
             {qsizetype(11), qsizetype(100000), qsizetype(150001), qsizetype(199999)})
            QCOMPARE(states.stateAt(line, LineStates::Wait::Briefly), expected[line]);
        QCOMPARE(h.read, 0);
    }

    // An edit ahead of the worker: what it found after the edit's place, in
    // the text as it was, is not taken.
    void theWorkerStopsAtAnEditAheadOfIt()
    {
        Coloured coloured(QStringLiteral("word word\r\n").repeated(300000));
        TextDocument &doc = coloured.doc;
        LineStates &states = coloured.states;
        QCOMPARE(states.stateAt(299000, LineStates::Wait::Briefly), HighlightState(0));
        doc.insert(doc.lineStart(1000) + 5, u"/* ");
        QTRY_VERIFY_WITH_TIMEOUT(!states.isColouringAhead(), workerTimeout);
        QCOMPARE(states.stateAt(1000), HighlightState(0));
        QCOMPARE(states.stateAt(1001), HighlightState(1));
        QCOMPARE(states.stateAt(299000), HighlightState(1));
    }

    // The same inside a long line: a far slice is guessed, and the worker's
    // checkpoints bring the true colours.
    void farSlicesOfALongLineAreFoundOnAWorker()
    {
        const QString line = QStringLiteral("a /* b ") + QStringLiteral("word ").repeated(600000);
        Coloured coloured(line + QStringLiteral("\r\nafter */ end"));
        CommentHighlighter &h = coloured.h;
        LineStates &states = coloured.states;
        QList<std::pair<qsizetype, qsizetype>> reports;
        states.setChangedHandler([&](qsizetype a, qsizetype b) { reports.append({a, b}); });
        const qsizetype from = line.size() - 1000;
        // The true answer is one comment over the whole slice. The empty list is the guess, given
        // because the question may read no more than briefWork characters.
        QVERIFY(states.spans(0, from, from + 100, LineStates::Wait::Briefly).isEmpty());
        QVERIFY2(h.read <= LineStates::briefWork, qPrintable(QString::number(h.read)));
        QTRY_VERIFY_WITH_TIMEOUT(!states.isColouringAhead(), workerTimeout);
        QVERIFY(std::any_of(reports.begin(), reports.end(), [](auto r) { return r.first == 0; }));
        h.read = 0;
        const QList<StyleSpan> far = states.spans(0, from, from + 100, LineStates::Wait::Briefly);
        QVERIFY2(h.read < 3 * LineStates::checkpointDistance, qPrintable(QString::number(h.read)));
        QCOMPARE(far.size(), 1);
        QCOMPARE(far[0].length, 100);
        QCOMPARE(states.stateAt(1, LineStates::Wait::Briefly), HighlightState(1));
    }

    // Edits while the worker colours, questions far ahead and near, in short
    // lines and long ones: the states come out as colouring the text from its
    // start gives them, and every guess that was wrong is reported.
    void workerAndEditsTogether()
    {
        Pick pick(424242);
        const QStringList pieces{QStringLiteral("word "), QStringLiteral("/* "),
                                 QStringLiteral(" */"), QStringLiteral("\r\n")};
        const QString text =
            seldomComments(pick, 40000, [](int line) { return line % 5000 == 7 ? 40000 : 3; });
        Coloured coloured(text);
        TextDocument &doc = coloured.doc;
        CommentHighlighter &h = coloured.h;
        LineStates &states = coloured.states;
        for (int round = 0; round < 60; ++round) {
            for (int e = 0, n = 1 + int(pick(3)); e < n; ++e)
                doc.replace(pick(doc.length() + 1), pick(4) == 0 ? pick(10) : 0,
                            pieces[pick(pieces.size())]);
            for (int q = 0; q < 3; ++q) {
                const qsizetype line = pick(doc.lineCount());
                const qsizetype from = pick(doc.lineLength(line) + 1);
                // The answers are dropped, as between edits they may be guesses. The calls give
                // the worker something to do while the text changes under it.
                states.stateAt(line, LineStates::Wait::Briefly);
                states.spans(line, from, from + 50, LineStates::Wait::Briefly);
            }
            // Waiting 0 to 2 ms in about a third of the rounds runs the event loop, so the
            // worker's results can arrive between edits and not only after the last one.
            if (pick(3) == 0)
                QTest::qWait(int(pick(3)));
        }

        // Guesses now, edits no more: every wrong one is reported.
        QList<std::pair<qsizetype, qsizetype>> reports;
        states.setChangedHandler([&](qsizetype a, qsizetype b) { reports.append({a, b}); });
        doc.insert(doc.lineStart(3), u"/* ");
        const QList<HighlightState> expected = reference(h, doc.toString());
        QHash<qsizetype, HighlightState> shown;
        for (int q = 0; q < 40; ++q) {
            const qsizetype line = pick(doc.lineCount());
            // A line drawn twice keeps the later answer, so that is the one the reports are
            // checked against.
            shown.insert(line, states.stateAt(line, LineStates::Wait::Briefly));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!states.isColouringAhead(), workerTimeout);
        for (auto it = shown.begin(); it != shown.end(); ++it) {
            const qsizetype line = it.key();
            QCOMPARE(states.stateAt(line), expected[line]);
            // A guess that happened to be right needs no report; a wrong one must lie in some
            // reported range, both ends included.
            if (*it != expected[line])
                QVERIFY2(
                    std::any_of(reports.begin(), reports.end(),
                                [line](auto r) { return r.first <= line && line <= r.second; }),
                    qPrintable(QString::number(line)));
        }
        for (qsizetype line = 0; line < doc.lineCount(); line += 97)
            QCOMPARE(states.stateAt(line), expected[line]);
    }

    // Edits that come several at a time between the questions, as typing
    // faster than the screen is painted does, in long lines and short ones:
    // the answers are always those of colouring the text from its start.
    void randomEditsAgainstColouringFromTheStart()
    {
        const QStringList pieces{QStringLiteral("word "), QStringLiteral("/* "),
                                 QStringLiteral(" */"),   QStringLiteral("x"),
                                 QStringLiteral("\r\n"),  QStringLiteral("a/*b*/c ")};
        Pick pick(20261224);
        const QString text =
            seldomComments(pick, 12, [](int line) { return line % 4 == 1 ? 9000 : 20; });
        Coloured coloured(text);
        TextDocument &doc = coloured.doc;
        CommentHighlighter &h = coloured.h;
        LineStates &states = coloured.states;
        for (int round = 0; round < 150; ++round) {
            editAtRandom(doc, pick, pieces, 12);
            const QString now = doc.toString();
            const QList<HighlightState> expected = reference(h, now);
            for (int q = 0; q < 4; ++q) {
                // Every other question goes to a long line.
                const qsizetype line = q % 2 ? 1 + 4 * pick(3) : pick(doc.lineCount());
                QCOMPARE(states.stateAt(line), expected[line]);
                const qsizetype length = doc.lineLength(line);
                const qsizetype from = pick(length + 1);
                // from may equal length, and then to does too: the slice is empty and no spans are
                // wanted.
                const qsizetype to = std::min(length, from + 1 + pick(300));
                QList<StyleSpan> whole;
                // Starts from the state reference() gave, so the wanted spans owe nothing to what
                // LineStates holds.
                h.highlight(doc.lineText(line), expected[line], &whole);
                QList<StyleSpan> want;
                for (const StyleSpan &s : whole) {
                    const qsizetype a = std::max<qsizetype>(s.start, from);
                    const qsizetype b = std::min<qsizetype>(s.start + s.length, to);
                    if (a < b)
                        want.append({int(a - from), int(b - a), s.style});
                }
                const QList<StyleSpan> got = states.spans(line, from, to);
                QCOMPARE(got.size(), want.size());
                for (qsizetype i = 0; i < got.size(); ++i) {
                    QCOMPARE(got[i].start, want[i].start);
                    QCOMPARE(got[i].length, want[i].length);
                }
            }
        }
    }
};

// This main creates a QCoreApplication, whose event loop the QTRY waits and qWait above depend on.
QTEST_GUILESS_MAIN(TestLineStates)
#include "tst_linestates.moc"
