/*
 * Drives InternedStates, a list of one highlighting state per line, against what a simple model
 * says. The first test applies the same random edits to it and to a plain vector, then checks the
 * size, each element and the width of the stored index. The second keeps a hundred lines and
 * writes a long run of new states into them, to see that the number of distinct states kept stays
 * bounded.
 */
#include "textengine/internedstates.h"

#include <QTest>

#include <random>
#include <vector>

using textengine::HighlightState;
using textengine::InternedStates;

class TestInternedStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Random edits of the lines, the same as on a plain list of states.
    void editsAgainstAPlainList_data()
    {
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::newRow("a few states") << 5 << 2000 << 1;
        QTest::newRow("more than a byte holds") << 3000 << 2000 << 2;
        // 90000 draws from a million values give some 86000 different ones, more than the 65536
        // that two bytes can number, so the width must be 4.
        QTest::newRow("more than two bytes hold") << 1000000 << 90000 << 4;
    }
    void editsAgainstAPlainList()
    {
        QFETCH(int, distinct);
        QFETCH(int, lines);
        QFETCH(int, width);
        const unsigned seed = 20270103;
        qInfo("seed %u", seed);
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must be at least 1. Positions are drawn with size + 1, so one can
        // stand just past the last line.
        const auto pick = [&random](qsizetype n) {
            return std::uniform_int_distribution<qsizetype>(0, n - 1)(random);
        };
        // States far apart, as the highlighter's packed fields make them.
        const auto state = [&] { return HighlightState(pick(distinct)) * 0x9E3779B97F4A7C15ull; };
        InternedStates states;
        std::vector<HighlightState> plain;
        for (int i = 0; i < lines; ++i) {
            const HighlightState s = state();
            states.push_back(s);
            plain.push_back(s);
        }
        for (int step = 0; step < 3000; ++step) {
            const qsizetype at = pick(qsizetype(plain.size()) + 1);
            switch (pick(4)) {
            case 0:
                if (at < qsizetype(plain.size())) {
                    const HighlightState s = state();
                    states.set(at, s);
                    plain[size_t(at)] = s;
                }
                break;
            case 1: {
                // An end past the last line is cut back, and the range may be empty: with 2000
                // lines, at 1995 and 19 drawn, end is 2000.
                const qsizetype end = std::min(qsizetype(plain.size()), at + pick(20));
                states.erase(at, end);
                plain.erase(plain.begin() + at, plain.begin() + end);
                break;
            }
            case 2: {
                const qsizetype n = pick(20);
                states.insertZeros(at, n);
                plain.insert(plain.begin() + at, size_t(n), 0);
                break;
            }
            default:
                for (int k = 0; k < 30; ++k) {
                    const HighlightState s = state();
                    states.push_back(s);
                    plain.push_back(s);
                }
            }
        }
        QCOMPARE(states.size(), qsizetype(plain.size()));
        for (size_t i = 0; i < plain.size(); ++i)
            if (states[qsizetype(i)] != plain[i])
                QFAIL(qPrintable(QStringLiteral("line %1 differs").arg(i)));
        QCOMPARE(states.indexWidth(), width);
        // Shrinks and grows again: the two lines added must hold 0, as the vector's new elements
        // do, not what stood there before.
        states.resize(10);
        plain.resize(10);
        states.resize(12);
        plain.resize(12);
        for (size_t i = 0; i < plain.size(); ++i)
            QCOMPARE(states[qsizetype(i)], plain[i]);
    }

    // Editing a few lines for a long time, each time into a state never
    // seen, must not grow the table without end.
    void statesNoLineHoldsAreLetGo()
    {
        InternedStates states;
        for (int i = 0; i < 100; ++i)
            states.push_back(HighlightState(i % 3));
        for (HighlightState s = 1000; s < 200000; ++s)
            states.set(qsizetype(s % 100), s << 20);
        QVERIFY2(states.distinctStates() < 10000,
                 qPrintable(QString::number(states.distinctStates())));
        for (qsizetype i = 0; i < 100; ++i) {
            // The last s written to line i is the largest below 200000 with s % 100 == i, that is
            // 199900 + i.
            QCOMPARE(states[i], HighlightState(199900 + i) << 20);
        }
    }
};

QTEST_GUILESS_MAIN(TestInternedStates)
#include "tst_internedstates.moc"
