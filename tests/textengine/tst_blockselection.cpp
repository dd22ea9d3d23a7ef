// Block selection in the editing core: a rectangle by display columns over
// short and long lines and tabs, typing, deleting, cutting and pasting on each
// of its lines as one undo step, the moves that stretch it, and random runs
// against a plain model of lines.

#include "textengine/editingcore.h"
#include "textengine/textdocument.h"

#include <QRandomGenerator>
#include <QTest>

using textengine::BlockSelection;
using textengine::CaretMove;
using textengine::EditingCore;
using textengine::EditKind;
using textengine::TextDocument;

namespace {

// The document gives its breaks back as CR LF while the expected texts here are written with "\n",
// so text read from it goes through this before it is compared with them.
QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// Each test builds its own document and core, so none depends on what another left behind. The
// slots ending in _data fill the table for the test of the same name, which then runs once per
// row.
class TestBlockSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tabs are 4 columns wide. op: "type:T", "back", "del", "cut", "paste:T"
    // (a '\n' in T parts its lines). copied is what copy gives first.
    void edits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("corners"); // anchor line, column, caret line, column
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("after");
        // The column where the block stands after the edit. It has no width by then, so one number
        // gives both its edges.
        QTest::addColumn<int>("columnAfter");

        const QString six = QStringLiteral("abcdef\nabcdef\nabcdef");
        QTest::newRow("typing over a rectangle") << six << QList<int>{0, 1, 2, 3} << "type:X"
                                                 << "bc\nbc\nbc"
                                                 << "aXdef\naXdef\naXdef" << 2;
        // The anchor is at the bottom right and the caret at the top left, so the edges have to be
        // sorted. The block ends at 3: the left edge 1 plus the two characters typed.
        QTest::newRow("corners either way") << six << QList<int>{2, 3, 0, 1} << "type:XY"
                                            << "bc\nbc\nbc"
                                            << "aXYdef\naXYdef\naXYdef" << 3;
        // The rectangle starts at column 3 and "ab" ends at 2, so one space is added before the X.
        // Copying still gives an empty line for it, without padding.
        QTest::newRow("a short line is padded")
            << "abcdef\nab\nabcdef" << QList<int>{0, 3, 2, 5} << "type:X"
            << "de\n\nde"
            << "abcXf\nab X\nabcXf" << 4;
        // Deleting does not pad: the line that ends before the rectangle stays "ab".
        QTest::newRow("a short line loses nothing")
            << "abcdef\nab\nabcdef" << QList<int>{0, 3, 2, 5} << "back"
            << "de\n\nde"
            << "abcf\nab\nabcf" << 3;
        QTest::newRow("past every end") << "ab\nabcdef" << QList<int>{0, 4, 1, 6} << "type:X"
                                        << "\nef"
                                        << "ab  X\nabcdX" << 5;
        // The tab in "xy\tcd" starts at column 2 and reaches to 4, so "c" stands at column 4, just
        // as "a" does behind the full tab above it.
        QTest::newRow("tabs by display columns")
            << "\tab\nxy\tcd" << QList<int>{0, 4, 1, 5} << "type:Z"
            << "a\nc"
            << "\tZb\nxy\tZd" << 5;
        // A character belongs to the rectangle when it starts inside it. The first line's tab
        // starts at 0, before column 2, and stays; the second line's starts at 2 and goes. The
        // block ends at 2 + 1 = 3, although the first line's Q stands behind its tab.
        QTest::newRow("a tab that starts in the rectangle")
            << "\tab\nxy\tcd" << QList<int>{0, 2, 1, 5} << "type:Q"
            << "a\n\tc"
            << "\tQb\nxyQd" << 3;
        // A rectangle without width is still a block when it spans several lines. Its copy is
        // three empty lines, so two breaks.
        QTest::newRow("a column types on every line")
            << "ab\nabcd\nxyz" << QList<int>{0, 1, 2, 1} << "type:-"
            << "\n\n"
            << "a-b\na-bcd\nx-yz" << 2;
        // The character before column 3 goes from the long lines. The line "a" ends short of the
        // column and keeps its text, while the block moves to column 2.
        QTest::newRow("backspace in a column")
            << "abcd\na\nabcd" << QList<int>{0, 3, 2, 3} << "back"
            << "\n\n"
            << "abd\na\nabd" << 2;
        QTest::newRow("delete in a column") << "abcd\na\nabcd" << QList<int>{0, 3, 2, 3} << "del"
                                            << "\n\n"
                                            << "abc\na\nabc" << 3;
        // With the column at the line ends there is nothing to delete, and the lines must not be
        // joined as an ordinary delete would do.
        QTest::newRow("delete in a column keeps the breaks")
            << "abc\nabc" << QList<int>{0, 3, 1, 3} << "del"
            << "\n"
            << "abc\nabc" << 3;
        QTest::newRow("cut") << six << QList<int>{0, 4, 1, 6} << "cut"
                             << "ef\nef"
                             << "abcd\nabcd\nabcdef" << 4;
        // A single pasted line is repeated on each line of the block, replacing what the rectangle
        // held there.
        QTest::newRow("paste a line on each line")
            << "aaaa\nbbbb" << QList<int>{0, 1, 1, 2} << "paste:--"
            << "a\nb"
            << "a--aa\nb--bb" << 3;
        QTest::newRow("paste lines line by line")
            << "aaaa\nbbbb\ncccc" << QList<int>{0, 2, 2, 2} << "paste:1\n2\n3"
            << "\n\n"
            << "aa1aa\nbb2bb\ncc3cc" << 3;
        // The block covers one line, so just that line loses its "aa". The second pasted line goes
        // in at column 1 of the line below without replacing anything.
        QTest::newRow("more lines run on below")
            << "aaaa\nbbbb\ncccc" << QList<int>{0, 1, 0, 3} << "paste:1\n2"
            << "aa"
            << "a1a\nb2bbb\ncccc" << 2;
        // The third and fifth pasted lines need new lines, padded to column 3. The empty fourth
        // gets no padding, and the break at the end adds no line of its own.
        QTest::newRow("lines past the last one are added")
            << "aaaa\nbb" << QList<int>{0, 3, 1, 3} << "paste:1\n2\n3\n\n4\n"
            << "\n"
            << "aaa1a\nbb 2\n   3\n\n   4" << 4;
        // The third line gets no text but still loses what the rectangle held, so "cccc" becomes
        // "ccc".
        QTest::newRow("fewer lines leave the rest empty")
            << "aaaa\nbbbb\ncccc" << QList<int>{0, 1, 2, 2} << "paste:1\n2"
            << "a\nb\nc"
            << "a1aa\nb2bb\nccc" << 2;
    }
    void edits()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, corners);
        QFETCH(QString, op);
        QFETCH(QString, copied);
        QFETCH(QString, after);
        QFETCH(int, columnAfter);
        TextDocument doc;
        doc.setText(text);
        EditingCore core(&doc);
        core.setTabWidth(4);
        core.setBlockMode(true);
        core.setBlock({corners[0], corners[1], corners[2], corners[3]});
        QVERIFY(core.hasBlock());
        QCOMPARE(lf(core.selectedText()), copied);

        // The text behind the colon is the argument: mid(5) skips "type:" and mid(6) skips
        // "paste:". The operations without an argument are compared whole.
        if (op.startsWith(u"type:"))
            core.type(op.mid(5));
        else if (op.startsWith(u"paste:"))
            core.insert(op.mid(6), EditKind::Paste);
        else if (op == u"back")
            core.deleteBackward();
        else if (op == u"del")
            core.deleteForward();
        else if (op == u"cut")
            core.removeSelection();
        QCOMPARE(lf(doc.toString()), after);
        // The block must outlive the edit as a column without width, so that the next key works on
        // the same lines again.
        QVERIFY(core.hasBlock());
        QCOMPARE(core.block().left(), qsizetype(columnAfter));
        QCOMPARE(core.block().right(), qsizetype(columnAfter));

        // One undo has to bring the whole text back and leave nothing more to undo, which shows
        // that the edits of all lines were joined in one step.
        core.undo();
        QCOMPARE(lf(doc.toString()), text);
        QVERIFY(!core.canUndo());
        core.redo();
        QCOMPARE(lf(doc.toString()), after);
    }

    // Shift with the arrows: left and right by a column, also past the end,
    // up and down keeping the column; Home and End of the caret's line.
    void moves()
    {
        TextDocument doc;
        doc.setText(QStringLiteral("abcdef\nab\nabcdef"));
        EditingCore core(&doc);
        core.setCaret(1);
        // Outside block mode this must not move the caret either: the anchor column checked
        // further down is still 1.
        core.moveBlockCaret(CaretMove::NextChar);
        QVERIFY2(!core.hasBlock(), "only in block mode");
        core.setBlockMode(true);
        core.moveBlockCaret(CaretMove::LineDown);
        core.moveBlockCaret(CaretMove::NextChar);
        core.moveBlockCaret(CaretMove::NextChar);
        core.moveBlockCaret(CaretMove::NextChar);
        // Three steps right from column 1 reach 4, two columns past the end of "ab". The block
        // keeps that column although no character is there.
        BlockSelection b = core.block();
        QCOMPARE((QList<qsizetype>{b.anchorLine, b.anchorColumn, b.caretLine, b.caretColumn}),
                 (QList<qsizetype>{0, 1, 1, 4}));
        // The caret stands at the short line's end meanwhile.
        QCOMPARE(core.position(), 10);
        // The end meant is that of the line's text, so the caret column comes back from 4 to 2.
        core.moveBlockCaret(CaretMove::LineEnd);
        QCOMPARE(core.block().caretColumn, 2);
        core.moveBlockCaret(CaretMove::LineDown);
        // There is no line below the last one, so this second move changes nothing and the caret
        // line stays 2.
        core.moveBlockCaret(CaretMove::LineDown);
        QCOMPARE(core.block().caretLine, 2);
        QCOMPARE(lf(core.selectedText()), QStringLiteral("b\nb\nb"));
        // Back to where it started is a caret only.
        core.moveBlockCaret(CaretMove::LineUp);
        core.moveBlockCaret(CaretMove::LineUp);
        core.moveBlockCaret(CaretMove::PreviousChar);
        QVERIFY(!core.hasBlock());
        QCOMPARE(core.position(), 1);

        // An ordinary selection made meanwhile is where the block starts.
        core.setSelection(2, 4);
        // The anchor stays at column 2 of the first line and the caret goes to column 4 of the
        // second. "ab" ends at 2, so its part of the copy is empty.
        core.moveBlockCaret(CaretMove::LineDown);
        QCOMPARE(lf(core.selectedText()), QStringLiteral("cd\n"));
    }

    // The place of a display column far into a long line (each "\tabcd" is
    // 8 columns wide with tabs of 4).
    void longLine()
    {
        TextDocument doc;
        const QString line = QStringLiteral("\tabcd").repeated(100000);
        doc.setText(line + u'\n' + line);
        EditingCore core(&doc);
        core.setTabWidth(4);
        // Each repeat is 5 characters and 8 columns, so display column 400000 is character 250000
        // of the line.
        QCOMPARE(core.columnAtDisplay(0, 8 * 50000), 5 * 50000);
        // A display column past the end gives the line's length. The result counts from the start
        // of the line, not of the document.
        QCOMPARE(core.columnAtDisplay(1, 8 * 100000 + 5), 5 * 100000);
        // One character into a repeat is just behind its tab, which is 4 columns wide.
        QCOMPARE(core.displayColumn(1, 5 * 50000 + 1), 8 * 50000 + 4);
        core.setBlockMode(true);
        // One column wide, over the "a" of the last repeat on both lines.
        core.setBlock({0, 8 * 99999 + 4, 1, 8 * 99999 + 5});
        core.type(u"X");
        QCOMPARE(doc.toString().count(u'X'), 2);
        QVERIFY(doc.toString().endsWith(QStringLiteral("\tXbcd")));
    }

    // Lines pasted at a caret in block mode go in as a block from its column;
    // without the mode they are an ordinary paste.
    void pasteAtACaret_data()
    {
        QTest::addColumn<bool>("blockMode");
        QTest::addColumn<QString>("after");
        // Each pasted line goes in at column 2 of the next line. "h" is one character long, so it
        // gets a space first.
        QTest::newRow("block mode") << true << "ab12cd\nef34g\nh 56";
        QTest::newRow("ordinary") << false << "ab12\n34\n56cd\nefg\nh";
    }
    void pasteAtACaret()
    {
        QFETCH(bool, blockMode);
        QFETCH(QString, after);
        TextDocument doc;
        doc.setText(QStringLiteral("abcd\nefg\nh"));
        EditingCore core(&doc);
        core.setBlockMode(blockMode);
        core.setCaret(2);
        // The two kinds of break are mixed on purpose: both have to part the pasted lines.
        core.insert(u"12\r\n34\n56", EditKind::Paste);
        QCOMPARE(lf(doc.toString()), after);
        core.undo();
        QCOMPARE(lf(doc.toString()), QStringLiteral("abcd\nefg\nh"));
    }

    // Turning the mode on makes the selection a block; off, the block
    // leaves the ordinary selection between its corners; a plain move ends it.
    void modeSwitches()
    {
        TextDocument doc;
        doc.setText(QStringLiteral("abcdef\nabcdef"));
        EditingCore core(&doc);
        // The first line takes 8 characters with its CR LF, so position 11 is column 3 of the
        // second line. The block's corners are then columns 1 and 3.
        core.setSelection(1, 11);
        core.setBlockMode(true);
        QVERIFY(core.hasBlock());
        QCOMPARE(lf(core.selectedText()), QStringLiteral("bc\nbc"));
        // The corners become the anchor and the caret again, so the selection now runs through the
        // first line's end instead of down the two columns.
        core.setBlockMode(false);
        QVERIFY(!core.hasBlock());
        QCOMPARE(core.anchor(), 1);
        QCOMPARE(core.position(), 11);
        QCOMPARE(lf(core.selectedText()), QStringLiteral("bcdef\nabc"));

        core.setBlockMode(true);
        core.move(CaretMove::NextChar, false);
        QVERIFY(!core.hasBlock());
        core.setBlock({0, 0, 1, 2});
        core.undo(); // nothing to undo: the block stays
        QVERIFY(core.hasBlock());
        core.breakLine(); // not an edit of each line: the block ends
        QVERIFY(!core.hasBlock());
    }

    // Random rectangles and edits over lines without tabs, against a model
    // where a display column is an index; with tabs and marks undo must give
    // back the text exactly.
    void randomRuns_data()
    {
        // The seeds are fixed, so each run repeats the same steps. Adding, removing or reordering
        // a draw from the generator changes all that follow it.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("tabs");
        QTest::newRow("plain lines") << 11u << false;
        QTest::newRow("tabs and marks") << 12u << true;
    }
    void randomRuns()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, tabs);
        const int steps = 2000;
        qInfo("seed %u, %d steps", seed, steps);
        QRandomGenerator rng(seed);
        // Without tabs each character takes one column, which is what lets the model use a column
        // as an index. The other alphabet adds a tab, a composed letter and a combining mark.
        const QString alphabet =
            tabs ? QStringLiteral("ab \t\u00e9e\u0301") : QStringLiteral("ab ");
        // bounded() excludes its limit, so the length is 0 to most before leading marks are
        // dropped.
        const auto randomLine = [&](int most) {
            QString s;
            for (int i = rng.bounded(most + 1); i > 0; --i)
                s += alphabet.at(rng.bounded(int(alphabet.size())));
            // A mark never starts a line.
            while (!s.isEmpty() && QChar::isMark(s.at(0).unicode()))
                s.remove(0, 1);
            return s;
        };
        QStringList lines;
        for (int i = 0; i < 8; ++i)
            lines.append(randomLine(10));
        TextDocument doc;
        doc.setText(lines.join(u'\n'));
        EditingCore core(&doc);
        core.setTabWidth(4);
        core.setBlockMode(true);
        for (int step = 0; step < steps; ++step) {
            // None of the four operations adds or removes a line, so this count stays right even
            // in the run with tabs, where the content of lines is not kept up to date.
            const qsizetype count = lines.size();
            // Columns go up to 11 while the lines start with at most 10 characters, so rectangles
            // past a line's end come up too. The draws in braces are made from left to right.
            BlockSelection b{rng.bounded(int(count)), rng.bounded(12), rng.bounded(int(count)),
                             rng.bounded(12)};
            // About one rectangle in three is made a column without width, which chance alone
            // would rarely give.
            if (rng.bounded(3) == 0)
                b.caretColumn = b.anchorColumn;
            core.setBlock(b);
            // When both corners fall on the same place there is just a caret, which the model does
            // not cover.
            if (!core.hasBlock())
                continue;
            const QString before = doc.toString();
            const int op = rng.bounded(4);
            // The added "x" keeps the typed text from being empty.
            const QString typed = randomLine(3).remove(u'\t') + u'x';
            const char *what = op == 0 ? "type" : op == 1 ? "back" : op == 2 ? "del" : "cut";
            if (op == 0)
                core.type(typed);
            else if (op == 1)
                core.deleteBackward();
            else if (op == 2)
                core.deleteForward();
            else
                core.removeSelection();
            const QString text = doc.toString();
            if (!tabs) {
                const qsizetype left = b.left(), right = b.right();
                const bool column = left == right;
                for (qsizetype l = b.top(); l <= b.bottom(); ++l) {
                    QString &s = lines[l];
                    if (op == 0) {
                        // Typing alone pads: with left at 4, "ab" gets two spaces.
                        if (s.size() < left)
                            s += QString(left - s.size(), u' ');
                        // The line now reaches at least to left, so the length cannot be negative.
                        // For "abc" with the edges 2 and 5 it is 3 - 2 = 1, and for a column it is
                        // 0, a plain insertion.
                        s.replace(left, std::min(right, s.size()) - left, typed);
                    } else if (op != 0 && !column) {
                        // Backspace, delete and cut do the same to a rectangle with width. A line
                        // that ends at or before its left edge is left alone.
                        if (s.size() > left)
                            s.remove(left, std::min(right, s.size()) - left);
                    } else if (op == 1 && column && left > 0 && s.size() >= left) {
                        // A line that ends exactly at the column still loses its last character,
                        // but a shorter one loses nothing.
                        s.remove(left - 1, 1);
                    } else if (op == 2 && column && s.size() > left) {
                        // A character must stand at the column itself, so a line that ends there
                        // is not joined with the next. Cutting a column has no branch, as it
                        // removes nothing.
                        s.remove(left, 1);
                    }
                }
                if (lf(text) != lines.join(u'\n'))
                    QFAIL(qPrintable(
                        QStringLiteral("step %1 (%2 in %3,%4 to %5,%6): %7 instead of %8")
                            .arg(step)
                            .arg(QLatin1String(what))
                            .arg(b.anchorLine)
                            .arg(b.anchorColumn)
                            .arg(b.caretLine)
                            .arg(b.caretColumn)
                            .arg(lf(text), lines.join(u'\n'))));
            }
            // An edit that changed nothing may have left no step of its own, and undo would then
            // take back an earlier one.
            if (text != before) {
                core.undo();
                // Compared with the breaks as the document holds them, so a break restored
                // differently fails too.
                if (doc.toString() != before)
                    QFAIL(
                        qPrintable(QStringLiteral("step %1 (%2): undo gave %3 for %4")
                                       .arg(step)
                                       .arg(QLatin1String(what), lf(doc.toString()), lf(before))));
                // The edit is put back so that the document matches lines again when the next step
                // starts.
                core.redo();
                QCOMPARE(doc.toString(), text);
            }
        }
    }
};

// Runs the tests with a QCoreApplication, so no window system is needed. The .moc file included
// below holds the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestBlockSelection)
#include "tst_blockselection.moc"
