// Folding in the text view on a real window: the gutter's markers fold and
// unfold, the caret steps over a fold, a selection takes the hidden lines,
// and typing, a search or the command to unfold all show them again, with
// long lines wrapped and not.

#include "textengine/highlighters.h"
#include "textengine/textdocument.h"
#include "textengine/textview.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using textengine::LineRange;
using textengine::TextView;

namespace {

// Line 1 starts a list over lines 1..5 (hiding 2..4), line 7 a script
// whose function spans 8..10.
const QString page = QStringLiteral("<body>\n"           // 0
                                    "<ul>\n"             // 1
                                    "  <li>one</li>\n"   // 2
                                    "  <li>two</li>\n"   // 3
                                    "  <li>three</li>\n" // 4
                                    "</ul>\n"            // 5
                                    "<p>after</p>\n"     // 6
                                    "<script>\n"         // 7
                                    "function f() {\n"   // 8
                                    "  return 1;\n"      // 9
                                    "}\n"                // 10
                                    "</script>\n"        // 11
                                    "</body>");          // 12

} // namespace

class TestTextViewFolds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void clickFoldsAndUnfolds_data();
    void clickFoldsAndUnfolds();
    void caretStepsOverAFold_data();
    void caretStepsOverAFold();
    void selectionTakesTheHiddenLines();
    void typingIntoAFoldUnfoldsIt();
    void typingOnItsFirstLineKeepsIt();
    void searchUnfolds();
    void markersFollowTheStatesBelowAnEdit();
    void foldingWithTheColouringOff();
    void anEditUnfoldingAboveKeepsTheTopLine_data();
    void anEditUnfoldingAboveKeepsTheTopLine();
    void foldAtCaretAndUnfoldAll();
    void scrollingCountsTheLinesShown();
    void foldingOffUnfolds();

private:
    QPoint markerPoint(qsizetype line) const;
    qsizetype offsetOf(qsizetype line, qsizetype column) const
    {
        return view->document()->lineStart(line) + column;
    }
    TextView *view = nullptr;
};

void TestTextViewFolds::init()
{
    view = new TextView;
    view->resize(500, 400);
    view->setHighlighter(&textengine::htmlHighlighter());
    view->setFolding(true);
    view->document()->setText(page);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void TestTextViewFolds::cleanup()
{
    delete view;
    view = nullptr;
}

QPoint TestTextViewFolds::markerPoint(qsizetype line) const
{
    // The fold column is the gutter's right end, left of the viewport.
    const QRect viewport = view->viewport()->geometry();
    return QPoint(viewport.left() - 4,
                  viewport.top() + view->lineTop(line) + view->lineHeight() / 2);
}

void TestTextViewFolds::clickFoldsAndUnfolds_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("unwrapped") << false;
    QTest::newRow("wrapped") << true;
}

void TestTextViewFolds::clickFoldsAndUnfolds()
{
    QFETCH(bool, wrap);
    view->setWordWrap(wrap);
    const int h = view->lineHeight();
    QWidget *gutter = view->childAt(markerPoint(1));
    QVERIFY(gutter && gutter != view->viewport());
    const QPoint inGutter = gutter->mapFrom(view, markerPoint(1));
    QTest::mouseClick(gutter, Qt::LeftButton, {}, inGutter);
    QCOMPARE(view->foldedLines().folds().size(), size_t(1));
    QCOMPARE(view->foldedLines().folds().front(), (LineRange{1, 5}));
    // The fold's last line now follows its first; the lines below move up.
    QCOMPARE(view->lineTop(5), view->lineTop(1) + h);
    QCOMPARE(view->lineTop(6), view->lineTop(1) + 2 * h);
    QCOMPARE(view->lineBelow(1), 5);
    QCOMPARE(view->offsetAt(QPoint(5, view->lineTop(1) + h + h / 2)), offsetOf(5, 0));
    // The mark after the first line tells what is hidden; a click on it unfolds.
    const QRect mark = view->foldMarkRect(1);
    QVERIFY(mark.isValid());
    QCOMPARE(mark.top() / h, view->lineTop(1) / h);
    QCOMPARE(TextView::foldMarkText(3), QStringLiteral("… 3 řádky"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, mark.center());
    QVERIFY(view->foldedLines().isEmpty());
    QCOMPARE(view->lineTop(5), view->lineTop(1) + 4 * h);
    // A line that starts no range: the click does nothing.
    QTest::mouseClick(gutter, Qt::LeftButton, {}, gutter->mapFrom(view, markerPoint(6)));
    QVERIFY(view->foldedLines().isEmpty());
    // The marker folds and unfolds again.
    QTest::mouseClick(gutter, Qt::LeftButton, {}, gutter->mapFrom(view, markerPoint(8)));
    QCOMPARE(view->foldedLines().folds().front(), (LineRange{8, 10}));
    QTest::mouseClick(gutter, Qt::LeftButton, {}, gutter->mapFrom(view, markerPoint(8)));
    QVERIFY(view->foldedLines().isEmpty());
}

void TestTextViewFolds::caretStepsOverAFold_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<qsizetype>("fromLine");
    QTest::addColumn<qsizetype>("fromColumn");
    QTest::addColumn<int>("key");
    QTest::addColumn<qsizetype>("toLine");
    QTest::addColumn<qsizetype>("toColumn");
    for (const bool wrap : {false, true}) {
        const char *w = wrap ? "wrapped, " : "";
        QTest::newRow(qPrintable(QString::fromLatin1(w) + u"down"))
            << wrap << qsizetype(1) << qsizetype(2) << int(Qt::Key_Down) << qsizetype(5)
            << qsizetype(2);
        QTest::newRow(qPrintable(QString::fromLatin1(w) + u"up"))
            << wrap << qsizetype(5) << qsizetype(3) << int(Qt::Key_Up) << qsizetype(1)
            << qsizetype(3);
        QTest::newRow(qPrintable(QString::fromLatin1(w) + u"right at the end"))
            << wrap << qsizetype(1) << qsizetype(4) << int(Qt::Key_Right) << qsizetype(5)
            << qsizetype(0);
        QTest::newRow(qPrintable(QString::fromLatin1(w) + u"left at the start"))
            << wrap << qsizetype(5) << qsizetype(0) << int(Qt::Key_Left) << qsizetype(1)
            << qsizetype(4);
        QTest::newRow(qPrintable(QString::fromLatin1(w) + u"up from below"))
            << wrap << qsizetype(6) << qsizetype(1) << int(Qt::Key_Up) << qsizetype(5)
            << qsizetype(1);
    }
}

void TestTextViewFolds::caretStepsOverAFold()
{
    QFETCH(bool, wrap);
    QFETCH(qsizetype, fromLine);
    QFETCH(qsizetype, fromColumn);
    QFETCH(int, key);
    QFETCH(qsizetype, toLine);
    QFETCH(qsizetype, toColumn);
    view->setWordWrap(wrap);
    QVERIFY(view->foldLine(1));
    view->setCursorPosition(offsetOf(fromLine, fromColumn));
    QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(view->cursorLine(), toLine);
    QCOMPARE(view->cursorColumn(), toColumn);
    QCOMPARE(view->foldedLines().folds().size(), size_t(1));
}

void TestTextViewFolds::selectionTakesTheHiddenLines()
{
    QVERIFY(view->foldLine(1));
    view->setCursorPosition(offsetOf(1, 0));
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view->cursorLine(), 5);
    QCOMPARE(view->selectedText(),
             QStringLiteral("<ul>\r\n  <li>one</li>\r\n  <li>two</li>\r\n  <li>three</li>\r\n"));
    QCOMPARE(view->foldedLines().folds().size(), size_t(1));
    // Deleting it removes the hidden lines with it, and the fold.
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(view->foldedLines().isEmpty());
    QCOMPARE(view->document()->lineText(1), QStringLiteral("</ul>"));
}

void TestTextViewFolds::typingIntoAFoldUnfoldsIt()
{
    QVERIFY(view->foldLine(1));
    // Backspace at the last line's start joins it with a hidden line.
    view->setCursorPosition(offsetOf(5, 0));
    QTest::keyClick(view, Qt::Key_Backspace);
    QVERIFY(view->foldedLines().isEmpty());
    // An edit from elsewhere in a hidden line (a replace) unfolds too; one
    // in its first line does not. (The function now starts on line 7.)
    QVERIFY(view->foldLine(7));
    view->replaceText(offsetOf(7, 2), offsetOf(7, 3), u"x");
    QCOMPARE(view->foldedLines().folds().size(), size_t(1));
    view->replaceText(offsetOf(8, 2), offsetOf(8, 8), u"yield");
    QVERIFY(view->foldedLines().isEmpty());
}

void TestTextViewFolds::typingOnItsFirstLineKeepsIt()
{
    QVERIFY(view->foldLine(8));
    view->setCursorPosition(offsetOf(8, 10));
    QTest::keyClicks(view, QStringLiteral("abc"));
    QCOMPARE(view->foldedLines().folds().front(), (LineRange{8, 10}));
    // Lines added above move it down with its text.
    view->setCursorPosition(0);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->foldedLines().folds().front(), (LineRange{9, 11}));
    // Its first line no longer opening the range ends the fold.
    view->setCursorPosition(offsetOf(9, view->document()->lineLength(9)));
    QTest::keyClick(view, Qt::Key_Backspace);
    QVERIFY(view->foldedLines().isEmpty());
}

void TestTextViewFolds::searchUnfolds()
{
    QVERIFY(view->foldLine(1));
    // A match selected in a hidden line, as the find bar does.
    view->setSelection(offsetOf(3, 6), offsetOf(3, 9));
    QVERIFY(view->foldedLines().isEmpty());
    QCOMPARE(view->selectedText(), QStringLiteral("two"));
    QVERIFY(view->foldLine(1));
    view->setCursorPosition(offsetOf(4, 0));
    QVERIFY(view->foldedLines().isEmpty());
}

void TestTextViewFolds::markersFollowTheStatesBelowAnEdit()
{
    // A comment opened above makes the ranges below it text of the comment:
    // what was found for them before goes.
    QCOMPARE(view->foldRanges().rangeAt(1), (LineRange{1, 5}));
    QCOMPARE(view->foldRanges().rangeAt(8), (LineRange{8, 10}));
    view->setCursorPosition(0);
    QTest::keyClicks(view, QStringLiteral("<!--"));
    QTRY_VERIFY(!view->foldRanges().rangeAt(1).isValid());
    QVERIFY(!view->foldRanges().rangeAt(8).isValid());
    QTest::keyClicks(view, QStringLiteral("-->"));
    QTRY_COMPARE(view->foldRanges().rangeAt(8), (LineRange{8, 10}));
}

void TestTextViewFolds::foldingWithTheColouringOff()
{
    // The ranges come from the language's own states, which follow edits too.
    view->setHighlighter(nullptr);
    QVERIFY(!view->foldRanges().rangeAt(1).isValid());
    view->setFoldLanguage(&textengine::htmlHighlighter());
    QCOMPARE(view->foldRanges().rangeAt(1), (LineRange{1, 5}));
    QCOMPARE(view->foldRanges().rangeAt(8), (LineRange{8, 10}));
    // Every line in sight known, as after a paint of the gutter.
    for (qsizetype line = 0; line < view->document()->lineCount(); ++line)
        view->foldRanges().rangeAt(line);
    view->setCursorPosition(0);
    QTest::keyClicks(view, QStringLiteral("<!--"));
    // The comment now takes in what was found below it.
    QTRY_VERIFY(!view->foldRanges().rangeAt(8).isValid());
}

void TestTextViewFolds::anEditUnfoldingAboveKeepsTheTopLine_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("unwrapped") << false;
    QTest::newRow("wrapped") << true;
}

void TestTextViewFolds::anEditUnfoldingAboveKeepsTheTopLine()
{
    QFETCH(bool, wrap);
    view->setWordWrap(wrap);
    QString text = QStringLiteral("<ul>\n");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("<li>%1</li>\n").arg(i);
    text += QStringLiteral("</ul>\n") + QStringLiteral("<p>x</p>\n").repeated(200);
    view->document()->setText(text);
    QVERIFY(view->foldLine(0));
    view->setCursorPosition(view->document()->lineStart(400));
    view->centreOnLine(400);
    const qsizetype top = view->firstVisibleLine();
    QVERIFY(top > 301 && top < 400 - 3);
    // A replace in a hidden line (from the find bar, say) unfolds the list
    // above: what is in sight stays.
    const qsizetype at = view->document()->lineStart(100);
    view->replaceText(at, at + 4, u"<li>");
    QVERIFY(view->foldedLines().isEmpty());
    QCOMPARE(view->firstVisibleLine(), top);
}

void TestTextViewFolds::foldAtCaretAndUnfoldAll()
{
    // Inside a range: the innermost one around the caret folds, and the
    // caret leaves the lines it hides.
    view->setCursorPosition(offsetOf(9, 3));
    view->toggleFoldAtCaret();
    QCOMPARE(view->foldedLines().folds().front(), (LineRange{8, 10}));
    QCOMPARE(view->cursorPosition(), offsetOf(8, view->document()->lineLength(8)));
    view->toggleFoldAtCaret();
    QVERIFY(view->foldedLines().isEmpty());
    view->setCursorPosition(offsetOf(1, 0));
    view->toggleFoldAtCaret();
    QVERIFY(view->foldLine(8));
    QCOMPARE(view->foldedLines().folds().size(), size_t(2));
    QSignalSpy changed(view, &TextView::foldsChanged);
    view->unfoldAll();
    QVERIFY(view->foldedLines().isEmpty());
    QCOMPARE(changed.count(), 1);
    // A fold over one with a fold inside takes it in.
    QVERIFY(view->foldLine(8));
    QVERIFY(view->foldLine(7));
    QCOMPARE(view->foldedLines().folds().size(), size_t(1));
    QCOMPARE(view->foldedLines().folds().front(), (LineRange{7, 11}));
}

void TestTextViewFolds::scrollingCountsTheLinesShown()
{
    // A long list folded: the bar loses its hidden lines, and the end is
    // reached as before.
    QString text = QStringLiteral("<ul>\n");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("<li>%1</li>\n").arg(i);
    text += QStringLiteral("</ul>\n<p>end</p>");
    view->document()->setText(text);
    const int before = view->verticalScrollBar()->maximum();
    QVERIFY(view->foldLine(0));
    QCOMPARE(view->verticalScrollBar()->maximum(), std::max(0, before - 300));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->cursorLine(), 302);
    QCOMPARE(view->firstVisibleLine(), 0);
    QCOMPARE(view->lineTop(302), 2 * view->lineHeight());
    QCOMPARE(view->foldedLines().folds().size(), size_t(1));
    // Page up from the end comes back over the fold in one step.
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(view->cursorLine(), 0);
}

void TestTextViewFolds::foldingOffUnfolds()
{
    const int margin = view->viewport()->geometry().left();
    QVERIFY(view->foldLine(1));
    view->setFolding(false);
    QVERIFY(view->foldedLines().isEmpty());
    QVERIFY(view->viewport()->geometry().left() < margin);
    QVERIFY(!view->foldLine(1));
    view->toggleFoldAtCaret();
    QVERIFY(view->foldedLines().isEmpty());
}

QTEST_MAIN(TestTextViewFolds)
#include "tst_textviewfolds.moc"
