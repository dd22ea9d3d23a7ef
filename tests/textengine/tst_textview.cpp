/*
 * Drives a TextView the way a user and a host program would, with key, mouse, wheel, drop and
 * input method events, and checks its document, caret, scroll bars and painted pixels. The key
 * tests write text, caret and anchor in one string: parse() turns it into offsets for the view,
 * and marked() turns the view's state back for comparison. Each test gets a new view from init(),
 * which cleanup() deletes. The painting tests compare what the screen shows after partial updates
 * with a full repaint, and TagHighlighter supplies colours that depend on earlier lines.
 */
#include "textengine/textdocument.h"
#include "textengine/textview.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

using textengine::TextDocument;
using textengine::TextView;

// Texts with the caret written as '|' and the selection's anchor as '^';
// '\n' stands for a CR LF break.
struct Marked
{
    // Breaks are held here as CR LF, so each one takes two of the units that anchor and position
    // count.
    QString text;
    qsizetype anchor = 0;
    qsizetype position = 0;
};

// Takes each offset as the length of the text gathered so far, so the marks themselves are not
// counted. "a^bc|d" gives the text "abcd", anchor 1 and position 3.
static Marked parse(QString marked)
{
    // Has to come before the offsets are counted: in "a\n|b" the caret is at 3, after both CR and
    // LF.
    marked.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    Marked m;
    // -1 tells a text without '^' from one whose anchor stands at offset 0.
    qsizetype anchor = -1;
    for (QChar c : marked) {
        if (c == u'|')
            m.position = m.text.size();
        else if (c == u'^')
            anchor = m.text.size();
        else
            m.text.append(c);
    }
    // Without a '^' nothing is selected, which the view expresses as an anchor equal to the caret.
    m.anchor = anchor < 0 ? m.position : anchor;
    return m;
}

// The inverse of parse(), used for the final comparison in the key tests. With nothing selected
// only '|' is written.
static QString marked(const TextView *view)
{
    QString text = view->document()->toString();
    const qsizetype a = view->anchor();
    const qsizetype p = view->cursorPosition();
    // The mark with the larger offset goes in first, because an insertion shifts all that follows
    // it. With anchor 3 and caret 1 in "abcd" this gives "abc^d", then "a|bc^d".
    if (a != p && a > p)
        text.insert(a, u'^');
    text.insert(p, u'|');
    if (a != p && a < p)
        text.insert(a, u'^');
    // Done last, since the offsets count CR and LF apart. A caret standing between the two would
    // split the pair, the break would stay unconverted, and the comparison would fail.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// How long the worker may take to colour a test's text, on a slow machine
// with sanitizers.
constexpr int workerTimeout = 60000;

// A highlighter for the tests: text between '<' and '>' is a tag, even
// across lines; the state says whether a tag is open.
class TagHighlighter : public textengine::Highlighter
{
public:
    // Walks the text once and returns the state at its end. Spans are relative to the given text:
    // "a<b>c" from state 0 yields one span at 1 of length 3 and returns 0. A null list is allowed
    // when only the state is wanted.
    textengine::HighlightState highlight(QStringView text, textengine::HighlightState state,
                                         QList<textengine::StyleSpan> *spans) const override
    {
        // Start holds where the open tag begins in this text, or -1 outside a tag. A tag carried
        // over from earlier text covers this one from offset 0.
        qsizetype start = state ? 0 : -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A '<' inside an open tag is plain tag text and does not move the start.
            if (text[i] == u'<' && start < 0) {
                start = i;
            } else if (text[i] == u'>' && start >= 0) {
                // The closing '>' belongs to the tag, hence the + 1 in the length.
                if (spans)
                    spans->append({int(start), int(i + 1 - start), textengine::TextStyle::Tag});
                start = -1;
            }
        }
        // A tag still open covers the rest of the text. The size check avoids an empty span when
        // an open tag meets an empty text.
        if (start >= 0 && spans && start < text.size())
            spans->append({int(start), int(text.size() - start), textengine::TextStyle::Tag});
        return start >= 0 ? 1 : 0;
    }
    // The state passes through a line break unchanged, which is what lets a tag run on over
    // several lines.
    textengine::HighlightState lineEnd(textengine::HighlightState state) const override
    {
        return state;
    }
};

// Qt Test runs the private slots that take no parameters as tests, with init() and cleanup()
// around each data row. A slot ending in _data fills the table for the test of the same name.
class TestTextView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new view for each row keeps the caret, undo, scrolling and mode settings of one test from
    // reaching the next.
    void init()
    {
        view = new TextView;
        view->resize(400, 300);
        view->show();
        view->setFocus();
        // Tests that read pixels off the screen need the window to be really there before they
        // start.
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    // Runs after the test function has returned, so locals that a test handed to the view are gone
    // by then.
    void cleanup()
    {
        delete view;
        view = nullptr;
    }

    // Each row holds the marked text before, the keys in order and the marked text expected. A key
    // is written as QKeySequence reads it; an entry that starts with "text:" is typed letter by
    // letter.
    void keys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");
        const QString pair = QStringLiteral("\U0001D11E");  // a musical symbol, two code units
        const QString accented = QStringLiteral("e\u0301"); // e and a combining acute

        QTest::newRow("right") << "|ab" << QStringList{"Right"} << "a|b";
        // One key takes the caret from 1 to 3, over CR and LF together.
        QTest::newRow("right at a line's end skips the break")
            << "a|\nb" << QStringList{"Right"} << "a\n|b";
        QTest::newRow("left at a line's start skips the break")
            << "a\n|b" << QStringList{"Left"} << "a|\nb";
        // The anchor stays where the first shifted key found it, at 0, while the caret goes on to
        // 2.
        QTest::newRow("shift right selects")
            << "|abc" << QStringList{"Shift+Right", "Shift+Right"} << "^ab|c";
        // An arrow without Shift only drops the selection: the caret goes from 3 to its start at
        // 1, not one letter left to 2.
        QTest::newRow("left leaves a selection at its start")
            << "a^bc|d" << QStringList{"Left"} << "a|bcd";
        // Here the caret is the selection's left end, and Right still goes to the right end at 4,
        // so the direction of the key decides and not the side of the caret.
        QTest::newRow("right leaves a selection at its end")
            << "a|bc^d" << QStringList{"Right"} << "abc|d";
        // The stops are 1, 2 and 5: punctuation is a word of its own, and the spaces after a word
        // are passed together with it.
        QTest::newRow("words forward")
            << "|a.b  <c>   d" << QStringList{"Ctrl+Right", "Ctrl+Right", "Ctrl+Right"}
            << "a.b  |<c>   d";
        // Backwards the stops are the starts of words: 11 before d, 7 before '>', then 6 before c.
        QTest::newRow("words back")
            << "a.b  <c>   d|" << QStringList{"Ctrl+Left", "Ctrl+Left", "Ctrl+Left"}
            << "a.b  <|c>   d";
        // The break is a stop of its own: the caret halts at the next line's start, before its two
        // spaces.
        QTest::newRow("word forward at a line's end")
            << "ab|\n  cd" << QStringList{"Ctrl+Right"} << "ab\n|  cd";
        QTest::newRow("home and shift end")
            << "ab\ncd|ef" << QStringList{"Home", "Shift+End"} << "ab\n^cdef|";
        // The shifted key starts from where the plain one left the caret, so the anchor is the
        // text's end.
        QTest::newRow("ctrl end and ctrl shift home")
            << "a|b\ncd" << QStringList{"Ctrl+End", "Ctrl+Shift+Home"} << "|ab\ncd^";
        // Column 3 is cut to 1 on the line "x", but the view remembers it and returns to 3 on the
        // longer line.
        QTest::newRow("down keeps the column over a short line")
            << "abc|d\nx\nabcdef" << QStringList{"Down", "Down"} << "abcd\nx\nabc|def";
        // Without Shift the caret has nowhere to go and stays; with Shift, in the next row, the
        // same key runs on to the end of the text.
        QTest::newRow("down on the last line stays")
            << "ab\nc|d" << QStringList{"Down"} << "ab\nc|d";
        QTest::newRow("shift down on the last line selects to the end")
            << "ab\nc|de" << QStringList{"Shift+Down"} << "ab\nc^de|";
        QTest::newRow("shift up on the first line selects to the start")
            << "ab|c\nd" << QStringList{"Shift+Up"} << "|ab^c\nd";
        QTest::newRow("typing") << "a|b" << QStringList{"text:xy"} << "axy|b";
        QTest::newRow("typing replaces the selection")
            << "a^bc|d" << QStringList{"text:x"} << "ax|d";
        QTest::newRow("enter breaks the line") << "ab|cd" << QStringList{"Return"} << "ab\n|cd";
        QTest::newRow("shift enter breaks the line too")
            << "ab|cd" << QStringList{"Shift+Return"} << "ab\n|cd";
        // Return with Ctrl must neither break the line nor insert a control character.
        QTest::newRow("ctrl enter inserts nothing")
            << "ab|cd" << QStringList{"Ctrl+Return"} << "ab|cd";
        QTest::newRow("backspace joins lines") << "ab\n|cd" << QStringList{"Backspace"} << "ab|cd";
        QTest::newRow("delete joins lines") << "ab|\ncd" << QStringList{"Delete"} << "ab|cd";
        QTest::newRow("backspace removes the selection")
            << "a^bc|d" << QStringList{"Backspace"} << "a|d";
        // Only "cd" goes, from 5 back to 3, where Ctrl+Left would stop; the space before the word
        // stays.
        QTest::newRow("ctrl backspace removes a word")
            << "ab cd|" << QStringList{"Ctrl+Backspace"} << "ab |";
        // Removes up to where Ctrl+Right would stop, so both spaces go with the word.
        QTest::newRow("ctrl delete removes a word and its spaces")
            << "|ab  cd" << QStringList{"Ctrl+Delete"} << "|cd";
        // The symbol fills offsets 0 and 1, so a single step ends at 2 and never between the two
        // surrogates.
        QTest::newRow("right steps over a surrogate pair")
            << "|" + pair + "x" << QStringList{"Right"} << pair + "|x";
        QTest::newRow("left steps over a surrogate pair")
            << pair + "|x" << QStringList{"Left"} << "|" + pair + "x";
        QTest::newRow("backspace removes a surrogate pair whole")
            << "a" + pair + "|" << QStringList{"Backspace"} << "a|";
        // The letter and its mark are two code units but one place for the caret.
        QTest::newRow("right steps over a combining mark")
            << "|" + accented + "x" << QStringList{"Right"} << accented + "|x";
        QTest::newRow("shift left selects a letter with its mark")
            << "x" + accented + "|" << QStringList{"Shift+Left"} << "x|" + accented + "^";
        QTest::newRow("delete takes the letter with its mark")
            << "|" + accented + "x" << QStringList{"Delete"} << "|x";
        // Backspace goes by code point where Delete goes by whole letter: only the mark at offset
        // 1 is removed and the e stays. A surrogate pair is one code point, so it still goes
        // whole.
        QTest::newRow("backspace takes the mark alone")
            << accented + "|x" << QStringList{"Backspace"} << "e|x";
        QTest::newRow("select all") << "a|b\nc" << QStringList{"Ctrl+A"} << "^ab\nc|";
    }
    // Sets up text and selection, plays the keys one after another and compares the whole state
    // once, at the end.
    void keys()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        const Marked m = parse(before);
        view->document()->setText(m.text);
        // The offsets refer to the text just set, so the selection has to follow setText().
        view->setSelection(m.anchor, m.position);
        for (const QString &k : keys) {
            // The five characters of "text:" are cut off and the rest is sent as single key
            // clicks.
            if (k.startsWith(QLatin1String("text:"))) {
                QTest::keyClicks(view, k.mid(5));
                continue;
            }
            // Only the first combination of the sequence is used, so a table entry must be a
            // single chord.
            const QKeyCombination combination = QKeySequence::fromString(k)[0];
            QTest::keyClick(view, combination.key(), combination.keyboardModifiers());
        }
        QCOMPARE(marked(view), after);
    }

    // Wrapped at ten columns of the fixed-pitch font.
    void wrapAtColumns(int columns)
    {
        // Qt Test does not run slots with parameters, so this is a helper for the wrapping tests
        // although it stands among the slots.
        view->setWordWrap(true);
        const qreal advance = QFontMetricsF(view->font()).horizontalAdvance(u'x');
        // Rounded up so that the last column fits whole. With an advance of 8 pixels, ten columns
        // want 80 + 8 = 88.
        const int wanted = int(std::ceil(columns * advance)) + 8;
        // Only the view can be resized, and it is wider than its viewport by all that stands
        // beside it, so the difference is applied. A view of 400 with a viewport of 380 becomes
        // 400 + 88 - 380 = 108.
        view->resize(view->width() + wanted - view->viewport()->width(), view->height());
        // The expected rows hold for this exact width only. A failure leaves just this helper, but
        // the test counts as failed.
        QCOMPARE(view->viewport()->width(), wanted);
    }

    // At ten columns "abcd efgh ijkl" breaks into "abcd efgh " and "ijkl", whose row starts at
    // offset 10. The expected carets below follow from such row starts.
    void wrappedKeys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");
        const QString accented = QStringLiteral("e\u0301");
        // Column 2 of the second row is offset 10 + 2 = 12.
        QTest::newRow("down to the next row")
            << "ab|cd efgh ijkl" << QStringList{"Down"} << "abcd efgh ij|kl";
        QTest::newRow("up to the row before")
            << "abcd efgh ij|kl" << QStringList{"Up"} << "ab|cd efgh ijkl";
        // Column 9 of the second row would be offset 19, which is already the start of the third
        // row. The caret stops one short, at 18, to stay on the row it was sent to.
        QTest::newRow("down stops before the next row's start")
            << "abcd efgh| ijklmnop qr" << QStringList{"Down"} << "abcd efgh ijklmnop| qr";
        QTest::newRow("down from the last row to the next line")
            << "abcd efgh ij|kl\nxyz" << QStringList{"Down"} << "abcd efgh ijkl\nxy|z";
        // Going up enters the line above at its last row, so column 1 is offset 11 and not 1.
        QTest::newRow("up from the next line to the last row")
            << "abcd efgh ijkl\nx|yz" << QStringList{"Up"} << "abcd efgh i|jkl\nxyz";
        // The column is 8. The row "ij" cuts it to 2 and the next line's first row gives it back.
        QTest::newRow("the column is kept over a short row")
            << "abcd efg|h ij\nabcd efgh ijkl" << QStringList{"Down", "Down"}
            << "abcd efgh ij\nabcd efg|h ijkl";
        // The first press stops at the row's start, offset 10; the second, in the next row of the
        // table, goes on to the line's start.
        QTest::newRow("home to the row's start, then the line's")
            << "abcd efgh ijk|l" << QStringList{"Home"} << "abcd efgh |ijkl";
        QTest::newRow("home twice")
            << "abcd efgh ijk|l" << QStringList{"Home", "Home"} << "|abcd efgh ijkl";
        // The row's end is before its trailing space, at 9, because offset 10 is shown at the
        // start of the next row.
        QTest::newRow("end to the row's end, then the line's")
            << "a|bcd efgh ijkl" << QStringList{"End"} << "abcd efgh| ijkl";
        QTest::newRow("end twice")
            << "a|bcd efgh ijkl" << QStringList{"End", "End"} << "abcd efgh ijkl|";
        QTest::newRow("shift end selects to the row's end")
            << "a|bcd efgh ijkl" << QStringList{"Shift+End"} << "a^bcd efgh| ijkl";
        // The continued row is drawn two columns in, like the line itself, so column 2 meets its
        // first letter at offset 7 and not its third.
        QTest::newRow("rows indented as the line")
            << "  |abcd efgh ijkl" << QStringList{"Down"} << "  abcd |efgh ijkl";
        // Without a space to break at, rows are cut after ten letters, and two steps down reach
        // offset 20.
        QTest::newRow("a long word cut at the edge")
            << "|abcdefghijklmnopqrstuvwxy" << QStringList{"Down", "Down"}
            << "abcdefghijklmnopqrst|uvwxy";
        // The second tab stays on the first row, the next row starts at the c at offset 4, and
        // column 1 there is offset 5.
        QTest::newRow("a tab at the edge ends the row")
            << "a|\tb\tcdefghij" << QStringList{"Down"} << "a\tb\tc|defghij";
        // Ten letters of two units fill a row, so Down lands at 20 and Right at 22, after eleven
        // letters. Counting code units would break the row after five.
        QTest::newRow("combining marks count as one letter")
            << "|" + accented.repeated(14) << QStringList{"Down", "Right"}
            << accented.repeated(11) + "|" + accented.repeated(3);
        QTest::newRow("shift down selects over rows")
            << "ab|cd efgh ijkl" << QStringList{"Shift+Down"} << "ab^cd efgh ij|kl";
        // With no row below, the selection runs to the text's end, as it does on unwrapped lines.
        QTest::newRow("shift down on the last row selects to the end")
            << "abcd efgh ij|kl" << QStringList{"Shift+Down"} << "abcd efgh ij^kl|";
        // "abcd efgxxh" needs eleven columns, so the longer word moves to the second row. The
        // caret is then in its column 5, and the row "ijkl" below cuts that to its end at 4.
        QTest::newRow("typing at a row's end rewraps")
            << "abcd efg|h ijkl" << QStringList{"text:xx", "Down"} << "abcd efgxxh ijkl|";
    }
    void wrappedKeys()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        // The width is set before the text arrives, so the rows are made for ten columns from the
        // start.
        wrapAtColumns(10);
        const Marked m = parse(before);
        view->document()->setText(m.text);
        view->setSelection(m.anchor, m.position);
        for (const QString &k : keys) {
            if (k.startsWith(QLatin1String("text:"))) {
                QTest::keyClicks(view, k.mid(5));
                continue;
            }
            const QKeyCombination combination = QKeySequence::fromString(k)[0];
            QTest::keyClick(view, combination.key(), combination.keyboardModifiers());
        }
        QCOMPARE(marked(view), after);
    }

    // Checks one wrapped line through geometry, hit testing, mouse and paint, which must all agree
    // on where the rows are. The line takes two rows, the second starting at offset 10.
    void wrappedRowsArePaintedAndHit()
    {
        wrapAtColumns(10);
        view->document()->setText(QStringLiteral("abcd efgh ijkl mnop\r\nnext"));
        // Lets pending resizes and layouts finish before the scroll bars are read.
        QCoreApplication::processEvents();
        // Nothing to scroll sideways, nor down when all rows are in sight.
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        const int h = view->lineHeight();
        // The gutter numbers a line at its first row only.
        QCOMPARE(view->lineTop(0), 0);
        // The second line starts below both rows of the first.
        QCOMPARE(view->lineTop(1), 2 * h);
        // Offset 12 is column 2 of the second row, so its rectangle must lie one row down.
        const QRect second = view->cursorRect(12);
        QCOMPARE(second.top(), h);
        // One pixel right of the letter's left edge is still nearest to that edge.
        QCOMPARE(view->offsetAt(QPoint(second.left() + 1, h + h / 2)), qsizetype(12));
        // Far right of the first row the hit is 9, before its trailing space; 10 would belong to
        // the second row.
        QCOMPARE(view->offsetAt(QPoint(view->viewport()->width() - 1, h / 2)), qsizetype(9));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(second.left() + 1, h + 2));
        QCOMPARE(view->cursorPosition(), qsizetype(12));
        // A selection over both rows is painted on both, and no further.
        view->setSelection(2, 12);
        const QImage image = view->viewport()->grab().toImage();
        const QColor highlight = view->palette().color(QPalette::Highlight);
        // Offsets 6 and 10 are inside the selection from 2 to 12, one on each row; 14 and 1 are
        // outside, after its end and before its start.
        QCOMPARE(image.pixelColor(view->cursorRect(6).left() + 2, h / 2), highlight);
        QCOMPARE(image.pixelColor(view->cursorRect(10).left() + 2, h + h / 2), highlight);
        QVERIFY(image.pixelColor(view->cursorRect(14).left() + 2, h + h / 2) != highlight);
        QVERIFY(image.pixelColor(view->cursorRect(1).left() + 1, h / 2) != highlight);
        // Unwrapped again, the line is one row.
        view->setWordWrap(false);
        QCOMPARE(view->lineTop(1), h);
    }

    // Shows that scrolling goes by rows and not by lines, using a single line that is many times
    // taller than the view.
    void wrappedScrollingByRows()
    {
        wrapAtColumns(10);
        QString text;
        // Each word with its space is six characters, and two words would need eleven columns, so
        // each row holds one word. That makes 1800 characters in 300 rows.
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("word%1 ").arg(i % 10);
        view->document()->setText(text);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        // The caret's row is in sight, though the whole text is one line.
        const QRect caret = view->cursorRect();
        QVERIFY(caret.top() >= 0 && caret.bottom() < view->viewport()->height());
        // This counts document lines, so it stays 0 however far the view scrolls inside the one
        // line.
        QCOMPARE(view->firstVisibleLine(), qsizetype(0));
        QVERIFY(view->verticalScrollBar()->value() > view->verticalScrollBar()->maximum() / 2);
        // The bar reaches into the line: its middle shows the text's middle.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        // The offset at the viewport's top left corner tells which text the bar's position shows.
        const qsizetype middle = view->offsetAt(QPoint(0, 0));
        // Half of 1800 is 900; the bounds of 720 and 1080 leave room for the page of rows that the
        // bar's range does not cover.
        QVERIFY2(middle > text.size() * 2 / 5 && middle < text.size() * 3 / 5,
                 qPrintable(QString::number(middle)));
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view->cursorRect().top(), 0);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QTest::keyClick(view, Qt::Key_PageDown);
        QVERIFY(view->cursorRect().top() >= 0);
        // At six characters a row, more than 100 means that the caret went down over sixteen rows
        // within the same line.
        QVERIFY(view->cursorPosition() > 100);
    }

    // Such an offset is moved back to the start of the letter or break it falls into, never
    // forward.
    void positionsSetFromOutsideStandOnALetter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("expected");
        // The symbol fills offsets 1 and 2, so 2 is its second half.
        QTest::newRow("inside a surrogate pair") << QStringLiteral("a\U0001D11Eb") << 2 << 1;
        // The e is at 1 and its mark at 2; the caret may not part them.
        QTest::newRow("before a combining mark") << QStringLiteral("ae\u0301b") << 2 << 1;
        // CR is at 2 and LF at 3; 2 is the end of the first line.
        QTest::newRow("inside a line break") << QStringLiteral("ab\r\ncd") << 3 << 2;
        QTest::newRow("past the end") << QStringLiteral("ab") << 9 << 2;
    }
    void positionsSetFromOutsideStandOnALetter()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, expected);
        view->document()->setText(text);
        view->setCursorPosition(offset);
        QCOMPARE(view->cursorPosition(), qsizetype(expected));
    }

    // Uses a window of its own, because the focus needs a second widget to go to. The layout makes
    // both widgets children of the window, which deletes them with itself.
    void tabMovesTheFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *own = new TextView;
        auto *next = new QLineEdit;
        layout->addWidget(own);
        layout->addWidget(next);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        own->setFocus();
        QTest::keyClick(own, Qt::Key_Tab);
        QVERIFY(next->hasFocus());
        // The key must not leave a tab character behind either.
        QCOMPARE(own->document()->length(), 0);
    }

    // A page is the number of whole rows in the viewport. Caret and view move by the same amount,
    // so the caret keeps its row on the screen.
    void pageKeysMoveByAScreen()
    {
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("line %1").arg(i);
        view->document()->setText(lines.join(u'\n'));
        view->setCursorPosition(2);
        // Integer division drops a row that is only partly in sight: 300 pixels at 17 a row make a
        // page of 17.
        const qsizetype page = view->viewport()->height() / view->lineHeight();
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->cursorLine(), page);
        QCOMPARE(view->cursorColumn(), 2);
        QCOMPARE(view->firstVisibleLine(), page);
        QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(view->cursorPosition(), 2);
        // The anchor is where the caret stood before Shift+PageUp, in column 2 of the line one
        // page down.
        QCOMPARE(view->anchor(), view->document()->lineStart(page) + 2);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        // Lines count from 0, so the last of 200 is 199.
        QCOMPARE(view->cursorLine(), 199);
        QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
    }

    // Covers a click, a drag and a click with Shift. The drag is sent as separate press, move and
    // release events so that the button is held during the move.
    void mouseSelection()
    {
        view->document()->setText(QStringLiteral("alpha beta\r\ngamma delta"));
        // One pixel inside the letter makes the nearest caret place its left edge without doubt.
        const QPoint onB = pointAt(6) + QPoint(1, 0);
        // The second line starts at 12, after ten letters and the two units of the break; delta is
        // six further.
        const QPoint onD = pointAt(12 + 6) + QPoint(1, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onB);
        QCOMPARE(view->cursorPosition(), 6);
        press(onB);
        move(onD, Qt::LeftButton);
        release(onD);
        QCOMPARE(view->anchor(), 6);
        QCOMPARE(view->cursorPosition(), 18);
        // Shift keeps the anchor at 6 from the drag before and moves only the caret, here to the
        // other side of it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          pointAt(2) + QPoint(1, 0));
        QCOMPARE(marked(view), QStringLiteral("al|pha ^beta\ngamma delta"));
    }

    // "two" spans offsets 4 to 7 and "three" 8 to 13; the dot between them is a word of its own.
    void wordAndLineSelection()
    {
        view->document()->setText(QStringLiteral("one two.three\r\nfour"));
        const QPoint inTwo = pointAt(5) + QPoint(2, 0);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, inTwo);
        QCOMPARE(view->selectedText(), QStringLiteral("two"));
        // Dragging on after a double click goes by words.
        move(pointAt(10) + QPoint(1, 0), Qt::LeftButton);
        // The pointer is at 10, in the middle of "three", yet the whole word is taken.
        QCOMPARE(view->selectedText(), QStringLiteral("two.three"));
        release(pointAt(10));
        // A third click selects the line with its break.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, inTwo);
        // A press at the same point right after a double click is the third click.
        press(inTwo);
        release(inTwo);
        QCOMPARE(view->selectedText(), QStringLiteral("one two.three\r\n"));
    }

    // Sends a single move and then leaves the pointer still, so any scrolling beyond that must
    // come from the view itself.
    void dragBeyondTheEdgeScrolls()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("line %1").arg(i);
        view->document()->setText(lines.join(u'\n'));
        press(pointAt(0) + QPoint(1, 1));
        // Forty pixels under the viewport's bottom, with the button still held.
        const QPoint below(20, view->viewport()->height() + 40);
        move(below, Qt::LeftButton);
        // Keeps the event loop running while it waits, which the view needs to go on scrolling.
        QTRY_VERIFY(view->firstVisibleLine() > 10);
        release(below);
        QCOMPARE(view->anchor(), 0);
        QVERIFY(view->cursorLine() >= view->firstVisibleLine());
        const qsizetype scrolled = view->firstVisibleLine();
        // Once the button is up the scrolling must have ended, so the first line has to be the
        // same after a while.
        QTest::qWait(150);
        QCOMPARE(view->firstVisibleLine(), scrolled);
    }

    // Lines of 300 letters in 300 lines give both scroll bars a range to move in.
    void wheel()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QString(300, QLatin1Char('x'));
        view->document()->setText(lines.join(u'\n'));
        QApplication::processEvents();
        // An angle of 120 is one notch of a common wheel, and a negative one turns it towards the
        // user, which scrolls down.
        wheelTurn({0, -120}, {});
        QCOMPARE(view->firstVisibleLine(), qsizetype(QApplication::wheelScrollLines()));
        // With Shift the same turn goes sideways.
        wheelTurn({0, -120}, Qt::ShiftModifier);
        QVERIFY(view->horizontalScrollBar()->value() > 0);
        const int x = view->horizontalScrollBar()->value();
        // A wheel that tilts sends its angle in x; a positive one goes back to the left.
        wheelTurn({120, 0}, {});
        QVERIFY(view->horizontalScrollBar()->value() < x);
    }

    // Text leaves with LF breaks and comes back as CR LF, so a cut followed by a paste restores
    // the document exactly.
    void clipboard()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        view->document()->setText(QStringLiteral("ab\r\ncd"));
        // From 1 to 5 lie b, CR, LF and c.
        view->setSelection(1, 5);
        view->copy();
        QCOMPARE(clipboard->text(), QStringLiteral("b\nc"));
        view->cut();
        QCOMPARE(view->document()->toString(), QStringLiteral("ad"));
        QCOMPARE(clipboard->text(), QStringLiteral("b\nc"));
        view->paste();
        QCOMPARE(view->document()->toString(), QStringLiteral("ab\r\ncd"));
        // The paste went in at 1 and is four units long once its break is CR LF again.
        QCOMPARE(view->cursorPosition(), 5);

        clipboard->clear();
        QVERIFY(!view->canPaste());
        view->paste();
        QCOMPARE(view->document()->toString(), QStringLiteral("ab\r\ncd"));
        // The clipboard holds something, but no text, so there is still nothing to paste.
        // setMimeData() takes ownership of the object.
        auto *image = new QMimeData;
        image->setData(QStringLiteral("image/png"), QByteArray("x"));
        clipboard->setMimeData(image);
        QVERIFY(!view->canPaste());
        view->paste();
        QCOMPARE(view->document()->toString(), QStringLiteral("ab\r\ncd"));
    }

    void copyReadsTheTextAsItWasSelected()
    {
        view->document()->setText(QStringLiteral("abcdef"));
        view->setSelection(1, 4);
        view->copy();
        // Whatever the view hands to the clipboard may not depend on the document's later
        // contents.
        view->document()->setText(QStringLiteral("changed"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bcd"));
    }

    // Selecting with the mouse or the keyboard fills the primary selection without a copy command.
    // The checks retry, since the text may arrive there a little later.
    void primarySelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection())
            QSKIP("this platform has no primary selection (the X11 run covers it)");
        view->document()->setText(QStringLiteral("alpha beta\r\ngamma"));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pointAt(1));
        release(pointAt(1));
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("alpha"));
        view->setCursorPosition(0);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("alpha beta"));
        // A middle click pastes it where it clicks.
        QTest::mouseClick(view->viewport(), Qt::MiddleButton, {}, pointAt(12 + 5));
        QCOMPARE(view->document()->toString(), QStringLiteral("alpha beta\r\ngammaalpha beta"));
        // The ten pasted characters move the caret from 17 to 27.
        QCOMPARE(view->cursorPosition(), 12 + 15);
    }

    // Events go to the viewport with a point taken from the caret place at 2. The drag has to be
    // accepted on entering before a drop makes sense.
    void dropInsertsWhereItFalls()
    {
        view->document()->setText(QStringLiteral("abcd"));
        QMimeData mime;
        mime.setText(QStringLiteral("XY"));
        const QPointF at = pointAt(2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &drop);
        QCOMPARE(marked(view), QStringLiteral("abXY|cd"));
        // The whole drop is one step of undo.
        view->undo();
        QCOMPARE(view->document()->toString(), QStringLiteral("abcd"));
    }

    // Follows a composed letter from preedit to commit. Preedit text is only drawn: it may not
    // reach the document or emit textChanged.
    void inputMethodPreeditAndCommit()
    {
        view->document()->setText(QStringLiteral("ab"));
        view->setCursorPosition(1);
        QSignalSpy changed(view, &TextView::textChanged);
        const QImage plain = view->viewport()->grab().toImage();

        QTextCharFormat underline;
        underline.setFontUnderline(true);
        // Underlines the one preedit character and puts the input caret after it, at 1 within the
        // preedit.
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::TextFormat, 0, 1, underline},
            {QInputMethodEvent::Cursor, 1, 1, QVariant()}};
        QInputMethodEvent preedit(QStringLiteral("ˇ"), attributes);
        QApplication::sendEvent(view, &preedit);
        QCOMPARE(view->document()->toString(), QStringLiteral("ab"));
        QCOMPARE(changed.count(), 0);
        QVERIFY2(view->viewport()->grab().toImage() != plain, "the preedit text is drawn");

        // Its preedit string is empty, so this event ends the composition as well as inserting the
        // letter.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("č"));
        QApplication::sendEvent(view, &commit);
        QCOMPARE(marked(view), QStringLiteral("ač|b"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view->viewport()->grab().toImage() == plain, false);

        // A commit that replaces the character before the caret.
        QInputMethodEvent replace;
        // Starts one unit before the caret and replaces one unit, so č gives way to ć and the
        // caret ends where it was.
        replace.setCommitString(QStringLiteral("ć"), -1, 1);
        QApplication::sendEvent(view, &replace);
        QCOMPARE(marked(view), QStringLiteral("ać|b"));

        QCOMPARE(view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("aćb"));
        // The position is relative to the surrounding text that the view reports, here the whole
        // short line.
        QCOMPARE(view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
        QVERIFY(view->inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
    }

    // Input methods ask for the surrounding text often, so for a huge line the view gives a piece
    // around the caret. The reported position must count from the start of that piece, not from
    // the line's start, where it would be 50000.
    void inputMethodSeesAPartOfALongLine()
    {
        view->document()->setText(QString(100000, QLatin1Char('x')));
        view->setCursorPosition(50000);
        const QString around = view->inputMethodQuery(Qt::ImSurroundingText).toString();
        QVERIFY(around.size() < 5000);
        const int at = view->inputMethodQuery(Qt::ImCursorPosition).toInt();
        QVERIFY(at > 0 && at < around.size());
    }

    // Lays out the same line in one QTextLayout as a reference and compares caret places with it
    // as loaded, after typing and after a removal. Widths summed up over chunks could drift apart
    // from it, above all at tabs, whose width depends on where they start.
    void longLineGeometryMatchesAWholeLayout()
    {
        // Tabs, wide and fallback characters and combining marks, spread
        // over many chunks of a long line.
        QString line;
        // The periods 7, 61 and 67 share no factor, so the special characters meet in changing
        // combinations along the line.
        for (int i = 0; line.size() < 30000; ++i) {
            line += QStringLiteral("<a href=\"x\">text %1</a>").arg(i);
            if (i % 7 == 0)
                line += u'\t';
            if (i % 61 == 0)
                line += QStringLiteral("日本");
            if (i % 67 == 0)
                line += QStringLiteral("e\u0301");
        }
        view->document()->setText(line);
        QTextLayout whole(line, view->font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        // The reference must use the view's own tab stops, or each tab would put the two further
        // apart.
        option.setTabStopDistance(view->tabWidth() *
                                  QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char('x')));
        whole.setTextOption(option);
        whole.beginLayout();
        // Wide enough that the line is never cut.
        whole.createLine().setLineWidth(1.0e7);
        whole.endLayout();

        const auto check = [&](const QString &when) {
            QList<qsizetype> columns;
            // Samples every 97th column; the line's end is added because the steps need not hit
            // it.
            for (qsizetype c = 0; c < line.size(); c += 97)
                columns << c;
            columns << line.size();
            for (qsizetype column : columns) {
                view->setCursorPosition(column);
                // Read back, since a column inside a letter with a mark is moved to the letter's
                // start.
                const qsizetype at = view->cursorPosition();
                const int expected = int(std::floor(whole.lineAt(0).cursorToX(int(at))));
                // Turns a viewport position into one within the line, by adding the scrolling and
                // taking off the 4 pixels before the text. A caret shown at 204 with the bar at
                // 1000 is at 1200.
                const int shown = view->cursorRect().x() + view->horizontalScrollBar()->value() - 4;
                // One pixel is allowed for rounding. A failure here leaves only the lambda, not
                // the test.
                QVERIFY2(std::abs(shown - expected) <= 1,
                         qPrintable(QStringLiteral("%1, column %2: %3 instead of %4")
                                        .arg(when)
                                        .arg(at)
                                        .arg(shown)
                                        .arg(expected)));
                // Setting the caret must also have scrolled it into sight.
                QVERIFY(view->viewport()->rect().contains(view->cursorRect().topLeft()));
                // A click on the caret's place finds it again.
                QCOMPARE(view->offsetAt(view->cursorRect().center()), at);
            }
        };
        check(QStringLiteral("as loaded"));
        view->setCursorPosition(line.size() / 3);
        // Inserted by call, because the Tab key would move the focus. It changes the tab positions
        // that follow it.
        view->insertText(u"\t");
        typeText(QStringLiteral("inserted 日本 text"));
        line = view->document()->toString();
        whole.setText(line);
        // A layout has no lines after its text is replaced, so they are made anew before each
        // check.
        whole.beginLayout();
        whole.createLine().setLineWidth(1.0e7);
        whole.endLayout();
        check(QStringLiteral("after typing"));
        // Takes out 900 units at once, near the line's start, so that all later places shift.
        view->setSelection(2000, 2900);
        view->removeSelectedText();
        line = view->document()->toString();
        whole.setText(line);
        whole.beginLayout();
        whole.createLine().setLineWidth(1.0e7);
        whole.endLayout();
        check(QStringLiteral("after a removal over several chunks"));
    }

    // A line of two million letters must still scroll, answer keys and paint at any place.
    void longLineScrolling()
    {
        const QString line = QString(2000000, QLatin1Char('a'));
        view->document()->setText(line + QStringLiteral("\r\nshort"));
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->cursorPosition(), 2000000);
        QScrollBar *horizontal = view->horizontalScrollBar();
        QVERIFY(horizontal->value() > 1000000);
        QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
        QTest::keyClick(view, Qt::Key_Down);
        // The caret stops at the end of "short", five letters after the two units of the break.
        QCOMPARE(view->cursorPosition(), 2000000 + 2 + 5);
        // The short line fits the view, so the bar returns to the left edge to show the caret.
        QCOMPARE(horizontal->value(), 0);
        // Up goes back to the column it came from.
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->cursorPosition(), 2000000);
        QVERIFY(horizontal->value() > 1000000);
        // Painting a slice far into the line shows its text.
        horizontal->setValue(horizontal->maximum() / 2);
        const QImage shown = view->viewport()->grab().toImage();
        QVERIFY(rowHasInk(shown, view->lineHeight() / 2));
    }

    // The screen after keys that scroll the view by a little, painted only
    // where something changed, is the screen a full repaint gives.
    void scrollingPaintsWhatAFullRepaintPaints_data()
    {
        // Single letters are typed, names are keys, and the prefix "S+" adds Shift.
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("typing at the end of a long line")
            << QStringList{"End", "a", "b", "c", "d", "e", "f", "g", "h"};
        QTest::newRow("down past the bottom") << QStringList(30, QStringLiteral("Down"));
        QTest::newRow("left past the left edge")
            << QStringList{"End", "Home", "End", "Left", "Left", "Left", "Left", "Left", "Left"};
        QTest::newRow("up past the top, selecting")
            << (QStringList(30, QStringLiteral("Down")) + QStringList(30, QStringLiteral("S+Up")));
    }
    // Compares after each key and not only at the end, since a later scroll could cover up a
    // wrongly painted strip.
    void scrollingPaintsWhatAFullRepaintPaints()
    {
        QFETCH(QStringList, keys);
        TagHighlighter highlighter;
        colourTagsRed(highlighter);
        QStringList lines;
        for (int i = 0; i < 60; ++i)
            lines << QStringLiteral("%1 <b>bold</b> text ").arg(i).repeated(20 + i % 3);
        view->document()->setText(lines.join(u'\n'));
        view->setCursorPosition(view->document()->lineStart(3) + 7);
        shownOnScreen();
        // The sum of both bars serves rows that scroll sideways as well as those that scroll down.
        const int before =
            view->horizontalScrollBar()->value() + view->verticalScrollBar()->value();
        for (const QString &k : keys) {
            const bool shift = k.startsWith(QStringLiteral("S+"));
            const QString name = shift ? k.mid(2) : k;
            const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
            if (name.size() == 1)
                QTest::keyClick(view, name.at(0).toLatin1(), mods);
            else
                QTest::keyClick(view, QKeySequence(name)[0].key(), mods);
            screenMatchesAFullRepaint();
            // A failed comparison leaves only the helper that made it, so the loop has to ask
            // before it goes on.
            if (QTest::currentTestFailed())
                return;
        }
        // Without any scrolling the comparisons would have shown nothing about it.
        QVERIFY(view->horizontalScrollBar()->value() + view->verticalScrollBar()->value() !=
                before);
        // The highlighter is a local and is gone before cleanup() deletes the view, so the view
        // lets go of it here.
        view->setHighlighter(nullptr);
    }

    // More lines below the edit than a few rounds of the event loop repaint one by one.
    void linesBelowAnEditShowTheirNewColours()
    {
        TagHighlighter highlighter;
        colourTagsRed(highlighter);
        view->document()->setText(QStringLiteral("plain\r\n").repeated(29) +
                                  QStringLiteral("plain"));
        shownOnScreen();
        view->setCursorPosition(0);
        // The tag is never closed, so the one letter changes the colour of all thirty lines.
        QTest::keyClick(view, '<');
        screenMatchesAFullRepaint();
        view->setHighlighter(nullptr);
    }

    // An edit above the lines in sight, near or far, changes their colours.
    void anEditAboveChangesTheColoursInSight_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("near") << 200;
        QTest::newRow("far") << 100000;
    }
    // The edit goes straight into the document, near its top, while the view shows the end. An
    // open tag put there reaches down to the lines in sight.
    void anEditAboveChangesTheColoursInSight()
    {
        QFETCH(int, lines);
        TagHighlighter highlighter;
        colourTagsRed(highlighter);
        view->document()->setText(QStringLiteral("plain text\r\n").repeated(lines));
        // The caret stays before the edit, out of sight.
        view->verticalScrollBar()->setValue(lines - 20);
        // Makes sure that the red seen later comes from the edit.
        QVERIFY(!rowHasColour(shownOnScreen(), 0, Qt::red));
        view->document()->insert(view->document()->lineStart(5), u"<");
        // With many lines between the edit and the view the colours may take a while, so the
        // screen is read again until they are there.
        QTRY_VERIFY_WITH_TIMEOUT(rowHasColour(shownOnScreen(), 0, Qt::red), workerTimeout);
        screenMatchesAFullRepaint();
        view->setHighlighter(nullptr);
    }

    // Far into a large document or a long line, painting does not wait for
    // the colours: it guesses, and the true colours replace wrong guesses on
    // the screen as soon as they are known.
    void guessedColoursDoNotStay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        const QString inside = QStringLiteral("inside a tag\r\n").repeated(200000);
        QTest::newRow("far down") << QStringLiteral("plain\r\n<open\r\n") + inside +
                                         QStringLiteral("close> plain")
                                  << 150000 * 14;
        // Here the tag is 2600000 units on a single line, and offset 2500000 is still inside it.
        QTest::newRow("far into a long line")
            << QStringLiteral("x <") + QStringLiteral("inside a tag ").repeated(200000) +
                   QStringLiteral("> end")
            << 2500000;
    }
    void guessedColoursDoNotStay()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        TagHighlighter highlighter;
        colourTagsRed(highlighter);
        view->document()->setText(text);
        shownOnScreen();
        // Jumps far past the text painted so far, where the state at the line's start is not yet
        // known.
        view->setCursorPosition(at);
        QTRY_VERIFY_WITH_TIMEOUT(rowHasColour(shownOnScreen(), 0, Qt::red), workerTimeout);
        const QImage shown = shownOnScreen();
        // The long line fills one row only, hence the check against the line count.
        for (int row = 0; row < 5 && row < view->document()->lineCount(); ++row)
            QVERIFY(rowHasColour(shown, row, Qt::red));
        screenMatchesAFullRepaint();
        view->setHighlighter(nullptr);
    }

    // A one-line layout ends its line at U+2028: the text after it would
    // vanish, the caret stand at the wrong place.
    void lineSeparatorShowsAsAMark()
    {
        view->document()->setText(QStringLiteral("abc\u2028hidden text"));
        // The mark counts as one character: 3 + 1 + 11 letters make 15.
        view->setCursorPosition(15);
        const int x0 = view->cursorRect(0).x();
        const int x3 = view->cursorRect(3).x();
        const int x4 = view->cursorRect(4).x();
        // Three letters apart, so a third of this distance is one letter's width, which the next
        // check uses.
        QVERIFY(x3 > x0);
        // Eleven letters stand after the mark, not none.
        QVERIFY(view->cursorRect(15).x() - x4 >= 10 * (x3 - x0) / 3);
        const QPoint onE(view->cursorRect(10).x() + 1, view->lineHeight() / 2);
        QCOMPARE(view->offsetAt(onE), 10);
        // The text after the mark is drawn.
        const QImage shown = shownOnScreen();
        const QColor base = view->palette().color(QPalette::Base);
        bool ink = false;
        // Looks for any pixel unlike the background between the place after the mark and the
        // line's end.
        for (int x = x4 + 2; x < view->cursorRect(15).x() && !ink; ++x)
            for (int y = 0; y < view->lineHeight() && !ink; ++y)
                ink = shown.pixelColor(x, y) != base;
        QVERIFY(ink);
    }

    // A replace-all is one change over many lines that keeps their count;
    // the caret before it does not move.
    void aChangeOfManyLinesRepaintsThemAll()
    {
        view->document()->setText(QStringLiteral("odkaz\r\n").repeated(20));
        view->setCursorPosition(0);
        shownOnScreen();
        // Goes in after the first letter, so the first line is unchanged and the nineteen below it
        // get new words.
        const QString replaced =
            QStringLiteral("dkaz\r\n") + QStringLiteral("spojení\r\n").repeated(19);
        view->replaceText(1, view->document()->length(), replaced);
        QCOMPARE(view->cursorPosition(), 0);
        screenMatchesAFullRepaint();
        // Undo is again one change over all these lines and has to repaint them as well.
        view->undo();
        screenMatchesAFullRepaint();
    }

    // Documents from outside, one after another, and one that goes away.
    void documentsSetFromOutside()
    {
        TextDocument first, second;
        first.setText(QStringLiteral("first"));
        second.setText(QStringLiteral("second"));
        view->setDocument(&first);
        // The first document is still alive here; the view must only stop working on it.
        view->setDocument(&second);
        QCOMPARE(view->document(), &second);
        QTest::keyClicks(view, QStringLiteral("x"));
        QCOMPARE(second.toString(), QStringLiteral("xsecond"));
        {
            // Destroyed at the end of the block while the view still shows it. The view must then
            // have another, empty document that can be typed into.
            TextDocument gone;
            view->setDocument(&gone);
        }
        QVERIFY(view->document() != nullptr);
        QTest::keyClicks(view, QStringLiteral("y"));
        QCOMPARE(view->document()->toString(), QStringLiteral("y"));
    }

    // One step can be undone and redone, and the test pins down what counts as a step: what runs
    // together, what starts anew and what forgets it.
    void oneLevelOfUndo()
    {
        view->document()->setText(QStringLiteral("ab\r\ncd"));
        // Offset 6 is the text's end, counting both units of the break.
        view->setCursorPosition(6);
        QTest::keyClicks(view, QStringLiteral("one two"));
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QStringLiteral("xyz"));
        QVERIFY(view->isUndoAvailable());
        // Only "xyz" goes: Return closed the step with "one two", and that earlier step can no
        // longer be undone.
        view->undo();
        QCOMPARE(marked(view), QStringLiteral("ab\ncdone two\n|"));
        QVERIFY(!view->isUndoAvailable());
        QVERIFY(view->isRedoAvailable());
        view->redo();
        QCOMPARE(marked(view), QStringLiteral("ab\ncdone two\nxyz|"));
        view->undo();
        view->redo();
        QCOMPARE(view->document()->toString(), QStringLiteral("ab\r\ncdone two\r\nxyz"));

        // Backspaces run together; typing after them is an edit of its own.
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_Backspace);
        view->undo();
        QCOMPARE(marked(view), QStringLiteral("ab\ncdone two\nxyz|"));
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClicks(view, QStringLiteral("Q"));
        view->undo();
        QCOMPARE(view->document()->toString(), QStringLiteral("ab\r\ncdone two\r\nxy"));

        // Typing over a selection, and on after it, is one edit.
        view->setSelection(0, 2);
        QTest::keyClicks(view, QStringLiteral("AB"));
        view->undo();
        // Undo brings back the selection that was typed over, along with its text.
        QCOMPARE(marked(view), QStringLiteral("^ab|\ncdone two\nxy"));

        // Typing elsewhere starts a new edit.
        view->setCursorPosition(0);
        QTest::keyClicks(view, QStringLiteral("1"));
        view->setCursorPosition(view->document()->length());
        QTest::keyClicks(view, QStringLiteral("2"));
        // Moving the caret between the two digits split them, so only the 2 is undone and the 1
        // stays.
        view->undo();
        QCOMPARE(view->document()->toString(), QStringLiteral("1ab\r\ncdone two\r\nxy"));

        // A change from outside the view forgets the edit.
        view->redo();
        // Made on the document directly and not through the view. The stored step's offsets would
        // no longer fit, so both undo and redo are dropped.
        view->document()->insert(0, u"!");
        QVERIFY(!view->isUndoAvailable());
        QVERIFY(!view->isRedoAvailable());
        QTest::keyClicks(view, QStringLiteral("z"));
        view->clearUndo();
        QVERIFY(!view->isUndoAvailable());
    }

    // Pins down the order of signals: keyTyped comes before the text changes, textChanged after
    // both text and caret are up to date.
    void signals()
    {
        view->document()->setText(QStringLiteral("ab"));
        view->setCursorPosition(0);
        QStringList textWhenTyped;
        qsizetype caretWhenChanged = -1;
        connect(view, &TextView::keyTyped, this,
                [&] { textWhenTyped << view->document()->toString(); });
        connect(view, &TextView::textChanged, this,
                [&] { caretWhenChanged = view->cursorPosition(); });
        QSignalSpy typed(view, &TextView::keyTyped);
        QSignalSpy released(view, &TextView::keyReleased);
        QSignalSpy moved(view, &TextView::cursorPositionChanged);
        QTest::keyClick(view, Qt::Key_Less, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_Right);
        // Return arrives as 13 and Backspace as 8; Right types nothing and is not reported.
        QCOMPARE(typed.count(), 3);
        QCOMPARE(typed.at(0).at(0).value<QChar>(), QLatin1Char('<'));
        QCOMPARE(typed.at(1).at(0).value<QChar>(), QChar(13));
        QCOMPARE(typed.at(2).at(0).value<QChar>(), QChar(8));
        QCOMPARE(textWhenTyped.first(), QStringLiteral("ab"));
        // Holds the value from the last change: Backspace took the caret from 3 back to 1.
        QCOMPARE(caretWhenChanged, 1);
        QVERIFY(released.count() >= 4); // the modifier keys' releases count too
        // The caret goes from 0 to 1, to 3 over the new break, back to 1 and on to 2.
        QCOMPARE(moved.count(), 4);

        QSignalSpy clicked(view, &TextView::leftButtonReleased);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pointAt(0));
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointAt(0));
        QCOMPARE(clicked.count(), 1);
    }

    // The handler edits and clears the undo step while the view is still announcing the first
    // change, which the view has to bear.
    void slotMayEditOnWhenTheTextChanged()
    {
        // The editor indents a new line from its change handler.
        view->document()->setText(QStringLiteral("  ab"));
        view->setCursorPosition(4);
        bool indenting = false;
        connect(view, &TextView::textChanged, this, [&] {
            // The flag stops the handler from answering its own insertion, which emits textChanged
            // again. The column check limits it to a line just begun.
            if (indenting || view->cursorColumn() != 0)
                return;
            indenting = true;
            view->insertText(u"  ");
            view->clearUndo();
            indenting = false;
        });
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(marked(view), QStringLiteral("  ab\n  |"));
        QVERIFY(!view->isUndoAvailable());
    }

    void contextMenu()
    {
        view->document()->setText(QStringLiteral("abc"));
        view->setSelection(0, 1);
        QStringList captions;
        QList<bool> enabled;
        // Set before the event is sent: the captions are compared as soon as sendEvent() returns,
        // so the timer must fire while the menu is open, within that call.
        QTimer::singleShot(0, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                // Keeps the caption only; a shortcut stands after a tab in the action's text.
                captions << a->text().section(u'\t', 0, 0);
                enabled << a->isEnabled();
            }
            // The menu has to be closed from here, since no user does it.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pointAt(1),
                                view->viewport()->mapToGlobal(pointAt(1)));
        QApplication::sendEvent(view->viewport(), &event);
        QCOMPARE(captions, (QStringList{QStringLiteral("Vyj&mout"), QStringLiteral("&Kopírovat"),
                                        QStringLiteral("&Vložit"), QStringLiteral("Smazat"),
                                        QStringLiteral("Vybrat vše")}));
        // Cut and delete need a selection, and one letter is selected.
        QCOMPARE(enabled.at(0), true);
        QCOMPARE(enabled.at(3), true);
    }

    // In block mode a drag selects a rectangle, past short lines' ends too,
    // Shift with the arrows stretches it, and copy, typing and undo work on
    // each of its lines.
    void blockSelection()
    {
        view->setTabWidth(4);
        view->document()->setText(QStringLiteral("abcdef\r\nab\r\nabcdef"));
        // The mode is set on the view's core, which also holds the rectangle.
        view->core()->setBlockMode(true);
        const int advance = view->cursorRect(1).left() - view->cursorRect(0).left();
        // Computed from columns and not from offsets, because the rectangle reaches places where a
        // short line has no text.
        const auto at = [&](int line, int column) {
            return QPoint(view->cursorRect(0).left() + column * advance,
                          view->lineTop(line) + view->lineHeight() / 2);
        };
        press(at(0, 1));
        // Passes over the short line on its way, which may not cut the rectangle's width.
        move(at(1, 2), Qt::LeftButton);
        move(at(2, 3), Qt::LeftButton);
        release(at(2, 3));
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        const textengine::BlockSelection b = view->core()->block();
        QCOMPARE((QList<qsizetype>{b.anchorLine, b.anchorColumn, b.caretLine, b.caretColumn}),
                 (QList<qsizetype>{0, 1, 2, 4}));

        // The rectangle is painted past the short line's end.
        const QImage image = view->viewport()->grab().toImage();
        const QColor highlight = view->palette().color(QPalette::Highlight);
        // The second line has two letters, so column 3 is empty space inside the rectangle and
        // column 5 lies right of it.
        QCOMPARE(image.pixelColor(at(1, 3) + QPoint(advance / 2, 0)), highlight);
        QVERIFY(image.pixelColor(at(1, 5) + QPoint(advance / 2, 0)) != highlight);

        view->copy();
        // Columns 1 to 4 hold "bcd" on the long lines and just "b" on the short one, joined by LF.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bcd\nb\nbcd"));
        typeText(QStringLiteral("X"));
        // The letter replaces the selected part of each line and the block lives on as a caret
        // over three lines, so that Y and Backspace act on all of them too.
        QCOMPARE(view->document()->toString(), QStringLiteral("aXef\r\naX\r\naXef"));
        typeText(QStringLiteral("Y"));
        QTest::keyClick(view, Qt::Key_Backspace);
        QCOMPARE(view->document()->toString(), QStringLiteral("aXef\r\naX\r\naXef"));
        // Backspace on the three lines was one step.
        view->undo();
        QCOMPARE(view->document()->toString(), QStringLiteral("aXYef\r\naXY\r\naXYef"));
        // An arrow without Shift leaves the block.
        QTest::keyClick(view, Qt::Key_Left);
        QVERIFY(!view->core()->hasBlock());
    }

    // The caret's line is marked across the view, lighter or darker than the
    // text's background as the palette goes; a selection is drawn over it.
    void currentLine_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(30, 30, 30) << QColor(220, 220, 220);
    }
    void currentLine()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        view->setPalette(palette);
        view->document()->setText(QStringLiteral("one\r\ntwo\r\nthree"));
        // The second line starts at 5, so the caret is in its middle and only that line may be
        // marked.
        view->setCursorPosition(6);
        // Near the right edge, where these short lines have no letters and only the background
        // shows.
        const int x = view->viewport()->width() - 5;
        QImage image = view->viewport()->grab().toImage();
        const QColor mark = image.pixelColor(x, view->lineTop(1) + 2);
        QCOMPARE(image.pixelColor(x, view->lineTop(0) + 2), base);
        QCOMPARE(image.pixelColor(x, view->lineTop(2) + 2), base);
        QVERIFY(mark != base);
        // Nearer the background than the text: a light mark.
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        QVERIFY(distance(mark, base) < distance(mark, text) / 4);

        view->setSelection(5, 7);
        image = view->viewport()->grab().toImage();
        const QColor highlight = view->palette().color(QPalette::Highlight);
        // On the marked line itself the selection's colour must win.
        QCOMPARE(image.pixelColor(view->cursorRect(5).left() + 1, view->lineTop(1) + 1), highlight);
    }

    // Spaces, tabs and line ends get faint marks once asked for, and only
    // those places change.
    void whitespaceMarks()
    {
        view->document()->setText(QStringLiteral("a b\tc\r\nlast"));
        const QImage plain = view->viewport()->grab().toImage();
        view->setShowWhitespace(true);
        const QImage marked = view->viewport()->grab().toImage();
        view->setShowWhitespace(false);
        // Turning the marks off must bring back the very same picture.
        QCOMPARE(view->viewport()->grab().toImage(), plain);

        // Tells whether any pixel changed in a strip one row high between two x positions.
        const auto differs = [&](int fromX, int toX, qsizetype line) {
            for (int y = view->lineTop(line); y < view->lineTop(line) + view->lineHeight(); ++y)
                for (int x = fromX; x < toX; ++x)
                    if (plain.pixelColor(x, y) != marked.pixelColor(x, y))
                        return true;
            return false;
        };
        // A character's cell runs from its own caret place to the next one.
        const auto cell = [&](qsizetype offset) {
            return std::pair(view->cursorRect(offset).left(), view->cursorRect(offset + 1).left());
        };
        for (const qsizetype offset : {1, 3}) { // the space and the tab
            const auto [from, to] = cell(offset);
            QVERIFY2(differs(from, to, 0), qPrintable(QString::number(offset)));
        }
        for (const qsizetype offset : {0, 2, 4}) { // the letters
            const auto [from, to] = cell(offset);
            // One pixel is left out on each side, so that only the inside of the letter's cell is
            // judged.
            QVERIFY2(!differs(from + 1, to - 1, 0), qPrintable(QString::number(offset)));
        }
        const int end = view->cursorRect(5).left();
        QVERIFY2(differs(end, end + 20, 0), "the line's break");
        // The last line starts at 7, after five characters and the break, so 11 is its end and the
        // end of the text.
        const int lastEnd = view->cursorRect(11).left();
        QVERIFY2(!differs(lastEnd, lastEnd + 20, 1), "no break after the last line");
    }

    // Colours come from a highlighter and a format together: with the format alone nothing turns
    // red. Changing a line must also recolour the lines after it whose state depends on it.
    void colouringHook()
    {
        TagHighlighter highlighter;
        view->document()->setText(QStringLiteral("plain\r\n<tag\r\nstill tag> plain"));
        QTextCharFormat red;
        red.setForeground(Qt::red);
        view->setStyleFormat(textengine::TextStyle::Tag, red);
        const auto redRows = [&] {
            const QImage image = view->viewport()->grab().toImage();
            QList<bool> rows;
            for (int line = 0; line < 3; ++line)
                rows << rowHasColour(image, line, Qt::red);
            return rows;
        };
        QCOMPARE(redRows(), (QList<bool>{false, false, false}));
        view->setHighlighter(&highlighter);
        QCOMPARE(redRows(), (QList<bool>{false, true, true}));
        // Closing the tag on the line above re-colours the line below.
        view->document()->insert(view->document()->lineStart(1) + 4, u">");
        QCOMPARE(redRows(), (QList<bool>{false, true, false}));
    }

    // The painter is a callback that the view calls when it draws the strip at the left; here it
    // only records the first line shown.
    void gutterHook()
    {
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("x");
        view->document()->setText(lines.join(u'\n'));
        QList<qsizetype> painted;
        view->setGutter(30,
                        [&](QPainter &, const QRect &) { painted << view->firstVisibleLine(); });
        // The strip's width is taken from the viewport, which starts 30 pixels further right.
        QCOMPARE(view->viewport()->geometry().left() - view->contentsRect().left(), 30);
        QTRY_VERIFY(!painted.isEmpty());
        QCOMPARE(view->lineTop(view->firstVisibleLine()), 0);
        painted.clear();
        view->verticalScrollBar()->setValue(10);
        // Scrolling must repaint the gutter too, or its numbers would no longer match the text.
        QTRY_VERIFY(painted.contains(10));
        QCOMPARE(view->lineTop(12), 2 * view->lineHeight());
    }

    void accessibility()
    {
        QAccessible::setActive(true);
        view->document()->setText(QStringLiteral("one\r\ntwo words"));
        view->setCursorPosition(7);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(view);
        QVERIFY(a);
        QAccessibleTextInterface *text = a->textInterface();
        QVERIFY(text);
        // Three letters, the two units of the break and nine more, so offsets are the same as the
        // document's.
        QCOMPARE(text->characterCount(), 14);
        QCOMPARE(text->cursorPosition(), 7);
        int start, end;
        QCOMPARE(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("two words"));
        QCOMPARE(text->textAtOffset(10, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("words"));
        // The second line starts at 5, and "words" is four further on.
        QCOMPARE(start, 9);
        QVERIFY(text->characterRect(7).isValid());
        QAccessible::setActive(false);
    }

private:
    // Gives a point in the viewport's coordinates, on the caret place of the offset and halfway
    // down its row. Callers add a pixel or two to land inside the letter.
    QPoint pointAt(qsizetype offset) const
    {
        const QRect r = view->cursorRect(offset);
        return QPoint(r.left(), r.center().y());
    }
    // Types text key by key, as a keyboard layout that has its letters would.
    void typeText(const QString &text)
    {
        for (QChar c : text) {
            // The key code is 0 and the letter is only in the event's text, so letters without a
            // key of their own can be typed too.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(view, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(view, &release);
        }
    }
    void press(const QPoint &p)
    {
        // Events go to the viewport, which owns these coordinates, and not to the view around it.
        QMouseEvent e(QEvent::MouseButtonPress, p, view->viewport()->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &e);
    }
    void move(const QPoint &p, Qt::MouseButtons buttons)
    {
        // A move has no button that caused it; the buttons held are passed on their own, and they
        // make it a drag.
        QMouseEvent e(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, buttons,
                      {});
        QApplication::sendEvent(view->viewport(), &e);
    }
    void release(const QPoint &p)
    {
        // The left button caused the event but is no longer among those held.
        QMouseEvent e(QEvent::MouseButtonRelease, p, view->viewport()->mapToGlobal(p),
                      Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(view->viewport(), &e);
    }
    void wheelTurn(QPoint angle, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(10, 10);
        QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &e);
    }
    // Takes the pixel at the right end as the background; a row of one colour throughout has no
    // ink.
    static bool rowHasInk(const QImage &image, int y)
    {
        const QRgb background = image.pixel(image.width() - 1, y);
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                return true;
        return false;
    }
    // The view gets a pointer, so the caller must keep the highlighter alive until it sets another
    // or null.
    void colourTagsRed(const TagHighlighter &highlighter)
    {
        QTextCharFormat red;
        red.setForeground(Qt::red);
        view->setStyleFormat(textengine::TextStyle::Tag, red);
        view->setHighlighter(&highlighter);
    }

    // What the screen shows of the viewport once the events are handled,
    // painted only where something changed.
    QImage shownOnScreen() const
    {
        // A paint may ask for another one (lines below an edit coloured anew).
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            // Carries out repaints that are still queued, so that the picture is not taken before
            // them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
        const QRect area(view->viewport()->mapTo(view, QPoint(0, 0)), view->viewport()->size());
        // Read from the screen, since grabbing the widget would paint it afresh and hide places
        // that a partial update left stale.
        return view->screen()
            ->grabWindow(view->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage();
    }

    // The screen as painted where something changed is the screen a full
    // repaint gives.
    void screenMatchesAFullRepaint() const
    {
        // Must be taken before the repaint, which would put right whatever the partial updates
        // missed.
        const QImage shown = shownOnScreen();
        view->viewport()->repaint();
        QCOMPARE(shownOnScreen(), shown);
    }

    // Line is counted from the top of the image, so in a scrolled view 0 is the first row in sight
    // and not the document's first line.
    bool rowHasColour(const QImage &image, qsizetype line, const QColor &colour) const
    {
        const int top = int(line) * view->lineHeight();
        for (int y = top; y < top + view->lineHeight(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Letters have blended edges, so anything clearly red counts. Only Qt::red is
                // recognised; another colour gives false.
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80 && colour == Qt::red)
                    return true;
            }
        return false;
    }

    // Owned by the test object: made by init(), deleted by cleanup(), and null in between.
    TextView *view = nullptr;
};

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTextView)
#include "tst_textview.moc"
