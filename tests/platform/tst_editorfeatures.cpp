// The editor's everyday editing operations: find and replace on its model,
// going to a line, colouring by file name, the line number gutter, the zoom,
// the matching tag marked, and the colours on light and dark palettes.

#include "platform/editor.h"
#include "tests/support/searchcases.h"
#include "textengine/highlightcolors.h"
#include "textengine/highlighters.h"
#include "textengine/textview.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using textengine::SearchMatch;
using textengine::SearchOptions;
using textengine::TextSearch;

namespace {

// Line breaks written as \n in the tables are CR LF in the editor.
QString crlf(QString text)
{
    // Every \n gains a \r, so a text that already holds CR LF would end up with \r\r\n; callers
    // pass bare \n only. Offsets in the tables count each line break as two characters: in "a\nb"
    // the b stands at 3.
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// setColor without a colour group fills the active, inactive and disabled groups alike, so the
// measured colours do not depend on whether the test window is active. Roles not set here keep the
// palette's defaults.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xdc, 0xdc, 0xdc));
    p.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The colour in rect that stands out most from background.
double strongestContrast(const QImage &image, const QRect &rect, const QColor &background)
{
    // A ratio of 1 means no contrast at all, so a rect of one plain colour, or an empty one, gives
    // 1. QRect's right() and bottom() are the last pixels inside it, hence the inclusive loops.
    // The rect must lie within the image.
    double best = 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            best = std::max(best, textengine::contrastRatio(image.pixelColor(x, y), background));
    return best;
}

} // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the slots ending in _data. A
// slot X with an X_data partner runs once for each row that partner adds, and QFETCH reads the
// row's columns by name and exact type.
class TestEditorFeatures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row, so zoom, palette, file name and undo state never
    // carry over. The fixed size gives the centring and pixel checks a known area, and the focus
    // lets the simulated keys reach a focused editor.
    void init()
    {
        editor = new Editor;
        editor->resize(600, 300);
        editor->show();
        editor->setFocus();
    }
    // Qt Test calls this even when a check has failed. The editor has no parent, so nothing else
    // frees it.
    void cleanup() { delete editor; }

    // Offsets are those after the change to CR LF. In flags, c matches case, w wants whole words
    // and r reads the pattern as a regular expression. A foundAt of -1 means no match, and the
    // last two columns are then not compared.
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("foundAt");
        QTest::addColumn<int>("foundLength");
        QTest::addColumn<bool>("wrapped");

        QTest::newRow("case ignored") << "ab Ab AB"
                                      << "AB"
                                      << "" << true << 0 << 0 << 0 << 2 << false;
        QTest::newRow("case matched") << "ab Ab AB"
                                      << "AB"
                                      << "c" << true << 0 << 0 << 6 << 2 << false;
        // The selection covers "Ab" at 3, itself a match, so the search moves on to "AB" at 6
        // instead of finding the same place again.
        QTest::newRow("selected match is passed") << "ab Ab AB"
                                                  << "ab"
                                                  << "" << true << 3 << 2 << 6 << 2 << false;
        // The selection "xaby" is no match as a whole, so the search begins at its start and not
        // at its end: "ab" at 1 is found, not the one at 5.
        QTest::newRow("selection that is no match: found in it")
            << "xaby ab"
            << "ab"
            << "" << true << 0 << 4 << 1 << 2 << false;
        QTest::newRow("whole words skip parts of words")
            << "table tab tabs"
            << "tab"
            << "w" << true << 0 << 0 << 6 << 3 << false;
        // Starting at 1 leaves the first word behind, so the next whole word is the one at 11. The
        // letters with diacritics must count as word characters for the boundaries to fall around
        // the whole word.
        QTest::newRow("whole words: Czech letters are word characters")
            << "kůň koňský kůň"
            << "kůň"
            << "w" << true << 1 << 0 << 11 << 3 << false;
        QTest::newRow("wraps to the start") << "ab cd ab"
                                            << "ab"
                                            << "" << true << 6 << 2 << 0 << 2 << true;
        QTest::newRow("backward before the selection") << "ab cd ab"
                                                       << "ab"
                                                       << "" << false << 6 << 2 << 0 << 2 << false;
        QTest::newRow("backward wraps to the end") << "ab cd ab"
                                                   << "ab"
                                                   << "" << false << 0 << 2 << 6 << 2 << true;
        // With CR LF the text has b at 1 and 9. The search from 2 passes the first, and the match
        // at 9 is four characters long: b, CR, LF, c.
        QTest::newRow("line break in the search text") << "ab\ncd\nab\ncd"
                                                       << "b\nc"
                                                       << "" << true << 2 << 0 << 9 << 4 << false;
        QTest::newRow("regular expression with groups") << "x=1; y=22;"
                                                        << "(\\w)=(\\d+)"
                                                        << "r" << true << 1 << 0 << 5 << 4 << false;
        // Line starts are 0, 3 and 6. The caret at 0 already stands on an empty match, which is
        // passed like a selected one; otherwise the search would stay at 0 for ever.
        QTest::newRow("empty match at each line start") << "a\nb\nc"
                                                        << "^"
                                                        << "r" << true << 0 << 0 << 3 << 0 << false;
        QTest::newRow("empty match backward") << "a\nb\nc"
                                              << "^"
                                              << "r" << false << 6 << 0 << 3 << 0 << false;
        // A dot must not match a line break character, so b at the end of one line and c at the
        // start of the next do not join.
        QTest::newRow("regular expression stays in its line")
            << "ab\ncd"
            << "b.c"
            << "r" << true << 0 << 0 << -1 << 0 << false;
        QTest::newRow("not found") << "ab"
                                   << "zz"
                                   << "" << true << 0 << 0 << -1 << 0 << false;
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(bool, forward);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, foundAt);
        QFETCH(int, foundLength);
        QFETCH(bool, wrapped);
        editor->load(crlf(text), textfile::Format());
        // The start is set before the length, so that the length extends from the new place.
        editor->setSelStart(selStart);
        editor->setSelLength(selLength);
        const TextSearch search(crlf(pattern), searchOptions(flags));
        const SearchMatch m = forward ? editor->findNext(search) : editor->findPrevious(search);
        QCOMPARE(int(m.offset), foundAt);
        // A failed search must leave the selection as it was, so the caret does not jump when
        // nothing is found.
        if (foundAt < 0) {
            QCOMPARE(editor->selStart(), selStart);
            QCOMPARE(editor->selLength(), selLength);
            return;
        }
        QCOMPARE(m.wrapped, wrapped);
        QCOMPARE(editor->selStart(), foundAt);
        QCOMPARE(editor->selLength(), foundLength);
    }

    void findUnfoldsAndCentresTheMatch_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("unwrapped") << false;
        QTest::newRow("wrapped") << true;
    }
    void findUnfoldsAndCentresTheMatch()
    {
        // A match in a folded list far down: the fold opens, and the match
        // comes to the middle of the text, not to its edge.
        QFETCH(bool, wrap);
        QString text = QStringLiteral("<p>a</p>\n").repeated(100) + QStringLiteral("<ul>\n");
        for (int i = 0; i < 300; ++i)
            text += i == 150 ? QStringLiteral("<li>needle</li>\n") : QStringLiteral("<li>x</li>\n");
        text += QStringLiteral("</ul>\n<p>end</p>");
        editor->load(crlf(text), textfile::Format());
        editor->setWordWrap(wrap);
        auto *view = qobject_cast<textengine::TextView *>(editor->textArea()->parentWidget());
        QVERIFY(view);
        // The fold has to succeed first, or the later check that no line is folded would prove
        // nothing.
        QVERIFY(view->foldLine(100));
        const TextSearch search(QStringLiteral("needle"), searchOptions(QString()));
        const SearchMatch m = editor->findNext(search);
        QVERIFY(m.isValid());
        QVERIFY(view->foldedLines().isEmpty());
        const int h = view->lineHeight();
        const int middle = view->viewport()->height() / 2;
        // Half a line height is added to compare the centre of the line with the centre of the
        // viewport. One line height of difference is allowed.
        QVERIFY2(std::abs(view->lineTop(251) + h / 2 - middle) <= h, "the match stands mid-way");
    }

    void findNextWalksEveryMatchOnce()
    {
        // With CR LF the lines start at 0, 3, 5 and 8; the last one is the empty line after the
        // final break. The first search passes the empty match at the caret, so 3 comes first and
        // 0 only after wrapping.
        editor->load(crlf("a\n\nb\n"), textfile::Format());
        const TextSearch search(QStringLiteral("^"), searchOptions(QStringLiteral("r")));
        QList<int> starts;
        for (int i = 0; i < 5; ++i)
            starts << int(editor->findNext(search).offset);
        // Each line start once, then round again.
        QCOMPARE(starts, QList<int>({3, 5, 8, 0, 3}));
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
        editor->load(crlf(text), textfile::Format());
        // The spy is made after the load, so it counts only what the replacement emits: one signal
        // however many matches are replaced, and none when there is no match.
        QSignalSpy changed(editor, &Editor::changed);
        const TextSearch search(crlf(pattern), searchOptions(flags));
        QCOMPARE(int(editor->replaceAll(search, replacement)), count);
        QCOMPARE(editor->text(), crlf(expected));
        QCOMPARE(editor->modified(), count > 0);
        QCOMPARE(changed.count(), count > 0 ? 1 : 0);
    }

    void oneUndoTakesBackReplaceAll()
    {
        const QString text = crlf("<b>a</b>\n<b>b</b>\n<i>c</i>");
        editor->load(text, textfile::Format());
        editor->setSelStart(2);
        // The group is empty for a start tag and a slash for an end tag, so one replacement text
        // serves both. The four matches are the two start and two end tags of b; the i element is
        // left alone.
        const TextSearch search(QStringLiteral("<(/?)b>"), searchOptions(QStringLiteral("r")));
        QCOMPARE(editor->replaceAll(search, QStringLiteral("<\\1strong>")), 4);
        QCOMPARE(editor->text(), crlf("<strong>a</strong>\n<strong>b</strong>\n<i>c</i>"));
        QVERIFY(editor->modified());
        QVERIFY(editor->canUndo());
        // The flag is cleared so that the check after the undo sees it set by the undo itself and
        // not left over from the replacement.
        editor->setModified(false);
        editor->undoOnce();
        QCOMPARE(editor->text(), text);
        QCOMPARE(editor->selStart(), 2);
        QVERIFY2(editor->modified(), "undoing is a change too");
        // There is one level that toggles: a second undoOnce reapplies what the first took back.
        editor->undoOnce(); // and back again
        QCOMPARE(editor->text(), crlf("<strong>a</strong>\n<strong>b</strong>\n<i>c</i>"));
    }

    void replaceAllKeepsTheCaretsPlace()
    {
        editor->load(QStringLiteral("q ab ab zz"), textfile::Format());
        const TextSearch search(QStringLiteral("ab"), SearchOptions());
        // Both matches lie before the caret and each grows by one character, so 9 becomes 11 and
        // the caret stays before the same z.
        editor->setSelStart(9); // in "zz", after the replaced range
        QCOMPARE(editor->replaceAll(search, QStringLiteral("abc")), 2);
        QCOMPARE(editor->selStart(), 11);
        // What is typed next is an edit of its own, not part of the replacement.
        QTest::keyClicks(editor, QStringLiteral("x"));
        editor->undoOnce();
        QCOMPARE(editor->text(), QStringLiteral("q abc abc zz"));
        // This caret lies before the first match, so shortening the text behind it must not move
        // it, though both matches are replaced again.
        editor->setSelStart(1);
        QCOMPARE(editor->replaceAll(search, QStringLiteral("d")), 2);
        QCOMPARE(editor->selStart(), 1);
    }

    void replaceOnlyASelectedMatch()
    {
        editor->load(QStringLiteral("one two one"), textfile::Format());
        const TextSearch search(QStringLiteral("one"), SearchOptions());
        // The selection covers "two", which the search does not match, so the replacement must
        // refuse and leave both the text and the modified flag untouched.
        editor->setSelStart(4);
        editor->setSelLength(3);
        QVERIFY(!editor->replaceSelectedMatch(search, QStringLiteral("1")));
        QCOMPARE(editor->text(), QStringLiteral("one two one"));
        QVERIFY(!editor->modified());
        // The search goes on from the selection at 4 to the match at 8 and selects it, which is
        // what the next replacement needs. Afterwards the caret stands behind the inserted
        // character, at 9.
        editor->findNext(search);
        QCOMPARE(editor->selStart(), 8);
        QVERIFY(editor->replaceSelectedMatch(search, QStringLiteral("1")));
        QCOMPARE(editor->text(), QStringLiteral("one two 1"));
        QCOMPARE(editor->selStart(), 9);
        editor->undoOnce();
        QCOMPARE(editor->text(), QStringLiteral("one two one"));
    }

    void goToLine_data()
    {
        // Lines count from 0, so the last of the 5000 lines is 4999 and a request for 7000 is held
        // there.
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("caretLine");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("far down") << 4321 << 4321;
        QTest::newRow("last") << 4999 << 4999;
        QTest::newRow("past the end stops at the last") << 7000 << 4999;
    }
    void goToLine()
    {
        QFETCH(int, line);
        QFETCH(int, caretLine);
        QStringList lines;
        for (int i = 0; i < 5000; ++i)
            lines << QStringLiteral("line %1").arg(i + 1);
        editor->load(lines.join(QStringLiteral("\r\n")), textfile::Format());
        // A selection is made first so that the jump can be seen to drop it as well as move the
        // caret.
        editor->setSelStart(10);
        editor->setSelLength(5);
        editor->goToLine(line);
        // caretPos gives the column as x and the line as y.
        QCOMPARE(editor->caretPos(), QPoint(0, caretLine));
        QCOMPARE(editor->selLength(), 0);
        QCOMPARE(editor->selStart(), editor->lineStart(caretLine));
        // In sight, not at the edge: a line far down comes to the middle.
        const QRect caret = editor->caretRect();
        QVERIFY(caret.top() >= 0 && caret.bottom() <= editor->textRect().height());
        // Lines near either end are left out, since the text cannot scroll far enough to bring
        // them to the middle.
        if (line > 100 && line < 4900)
            QVERIFY(qAbs(caret.center().y() - editor->textRect().height() / 2) < caret.height());
    }

    void colouringByFileName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("language");
        QTest::newRow("never saved") << ""
                                     << "html";
        QTest::newRow("style sheet") << "/web/styl.css"
                                     << "css";
        QTest::newRow("text") << "poznamky.txt"
                              << "";
    }
    void colouringByFileName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, language);
        const textengine::Highlighter *expected =
            language == QLatin1String("html")  ? &textengine::htmlHighlighter()
            : language == QLatin1String("css") ? &textengine::cssHighlighter()
            : language == QLatin1String("js")  ? &textengine::javaScriptHighlighter()
                                               : nullptr;
        // A plain text name comes first, so that the row's own name has to bring about the change
        // and the result cannot come from the editor's starting state.
        editor->setFileName(QStringLiteral("x.txt"));
        editor->setFileName(fileName);
        QCOMPARE(editor->highlighter(), expected);
        // Switching colouring off drops the highlighter but not the file name, so switching it on
        // again must choose the same one.
        editor->setHighlighting(false);
        QCOMPARE(editor->highlighter(), nullptr);
        editor->setHighlighting(true);
        QCOMPARE(editor->highlighter(), expected);
    }

    void gutterTakesRoomForTheLineNumbers()
    {
        editor->load(QStringLiteral("a\r\nb"), textfile::Format());
        QVERIFY(editor->lineNumbers());
        const int three = editor->textRect().x();
        QVERIFY(three > 0);
        editor->setLineNumbers(false);
        const int none = editor->textRect().x();
        QVERIFY(none < three);
        editor->setLineNumbers(true);
        QCOMPARE(editor->textRect().x(), three);
        // Typing a five-digit line count widens it.
        editor->setSelStart(editor->length());
        // The inserted breaks bring the count from 2 to 12347 lines, which needs five digits.
        // Loading a single line afterwards must bring the gutter back to the width it had for two
        // lines, so it both grows and shrinks.
        editor->replaceSelection(QString(12345, u'\n'));
        QVERIFY(editor->textRect().x() > three);
        editor->load(QStringLiteral("x"), textfile::Format());
        QCOMPARE(editor->textRect().x(), three);
    }

    void gutterShowsNumbersFromOne()
    {
        editor->load(QStringLiteral("a\r\nb\r\nc"), textfile::Format());
        editor->setPalette(lightPalette());
        // With CR LF, offset 3 is the b that starts the second line.
        editor->setSelStart(3); // line 2 is the current one
        // Widget coordinates are used directly as image coordinates, which holds where one image
        // pixel is one widget unit.
        const QImage image = editor->grab().toImage();
        const QRect text = editor->textRect();
        const int h = editor->caretRect().height();
        // Right of the numbers, which stand at the gutter's right edge.
        const int clear = text.left() - 2;
        // Sampled in the fourth row, below the last of the three lines, where neither a number nor
        // the current line's band can colour it.
        const QColor background = image.pixelColor(clear, text.top() + 3 * h + h / 2);
        // Three numbers, the current line's stronger than the others and on a band.
        QList<double> contrasts;
        // Only the right half of the gutter is measured, one pixel short of the text. Row 1 is the
        // current line and row 3 is the empty one, which must stay close to a contrast of 1.
        for (int line = 0; line < 4; ++line)
            contrasts << strongestContrast(
                image, QRect(text.left() / 2, text.top() + line * h, text.left() / 2 - 1, h),
                background);
        QVERIFY2(contrasts[0] >= 3.0, "a line number must be readable");
        QVERIFY(contrasts[1] > contrasts[0]);
        QVERIFY2(contrasts[3] < 1.1, "no number below the last line");
        QVERIFY(image.pixelColor(clear, text.top() + h + h / 2) != background);
    }

    void zoomChangesTheFontSize()
    {
        const int standard = editor->textArea()->font().pointSize();
        QCOMPARE(standard, 10);
        const int lineHeight = editor->caretRect().height();
        editor->setZoom(4);
        QCOMPARE(editor->zoom(), 4);
        QCOMPARE(editor->textArea()->font().pointSize(), 14);
        QVERIFY(editor->caretRect().height() > lineHeight);
        // A value far out of range is held at the limit, and zoom() reports the limit and not what
        // was asked for. The font size is 10 points plus the zoom.
        editor->setZoom(-100);
        QCOMPARE(editor->zoom(), Editor::minZoom);
        QCOMPARE(editor->textArea()->font().pointSize(), 10 + Editor::minZoom);
        editor->setZoom(0);
        QCOMPARE(editor->caretRect().height(), lineHeight);
    }

    void ctrlWheelAsksForZoom()
    {
        QSignalSpy zoom(editor, &Editor::zoomRequested);
        QWidget *area = editor->textArea();
        const QPointF at(20, 20);
        // The pixel delta is left null, so the angle delta alone carries the movement; a usual
        // wheel notch is 120. sendEvent delivers at once, so the signals are counted by the time
        // it returns.
        auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
            QWheelEvent e(at, area->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &e);
        };
        wheel(120, Qt::ControlModifier);
        wheel(-240, Qt::ControlModifier);
        wheel(60, Qt::ControlModifier);
        wheel(60, Qt::ControlModifier); // two halves of a notch make one
        wheel(120, Qt::NoModifier);     // scrolls, no zoom
        // Five events give three signals: 120 asks for 1, -240 for -2 in a single signal, and the
        // first 60 only adds up until the second completes a step.
        QCOMPARE(zoom.count(), 3);
        QCOMPARE(zoom.at(0).at(0).toInt(), 1);
        QCOMPARE(zoom.at(1).at(0).toInt(), -2);
        QCOMPARE(zoom.at(2).at(0).toInt(), 1);
    }

    void matchingTagIsMarked_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<int>>("marked"); // offset, length pairs
        // The div start tag fills 0 to 14 and its end tag begins at 30. Between them lie the p
        // start tag at 15, the text at 18, the br at 22 and the p end tag at 26.
        const QList<int> divPair{0, 15, 30, 6};
        QTest::newRow("in the start tag") << "a.html" << 3 << divPair;
        QTest::newRow("in the end tag") << "a.html" << 33 << divPair;
        QTest::newRow("nested one") << "a.html" << 16 << QList<int>{15, 3, 26, 4};
        QTest::newRow("between tags") << "a.html" << 20 << QList<int>{};
        QTest::newRow("a void element has no match") << "a.html" << 24 << QList<int>{};
        QTest::newRow("not in a style sheet") << "a.css" << 3 << QList<int>{};
    }
    void matchingTagIsMarked()
    {
        QFETCH(QString, fileName);
        QFETCH(int, caret);
        QFETCH(QList<int>, marked);
        editor->load(QStringLiteral("<div class=\"x\"><p>text<br></p></div>"), textfile::Format());
        editor->setFileName(fileName);
        editor->setSelStart(caret);
        QList<int> spans;
        // The marks may arrive only after the event loop has run, so the check is repeated until
        // it holds or times out. Each try gathers the spans afresh, or the pairs of earlier tries
        // would pile up.
        QTRY_VERIFY([&] {
            spans.clear();
            for (const tagscan::TagSpan &t : editor->markedTags())
                spans << int(t.offset) << int(t.length);
            return spans == marked;
        }());
        if (marked.isEmpty())
            return;
        // The marks depend on the colouring and must be gone as soon as it is switched off, with
        // no waiting.
        editor->setHighlighting(false);
        QVERIFY(editor->markedTags().isEmpty());
    }

    void marksFollowEdits()
    {
        editor->load(QStringLiteral("<b>x</b>"), textfile::Format());
        // Offset 1 is between the bracket and the b, so a typed letter goes in front of the tag
        // name.
        editor->setSelStart(1);
        QTRY_COMPARE(editor->markedTags().size(), 2);
        QTest::keyClicks(editor, QStringLiteral("i")); // <ib>x</b>: no pair
        // Waiting for the marks to vanish before the Backspace makes sure that the two seen later
        // are new ones and not the first pair still standing.
        QTRY_COMPARE(editor->markedTags().size(), 0);
        QTest::keyClick(editor, Qt::Key_Backspace); // <b> again
        QTRY_COMPARE(editor->markedTags().size(), 2);
        QCOMPARE(editor->markedTags().at(1).offset, 4);
    }

    void coloursOnLightAndDark_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark") << darkPalette();
    }
    void coloursOnLightAndDark()
    {
        QFETCH(QPalette, palette);
        editor->setPalette(palette);
        editor->load(QStringLiteral("<p class=\"a\">x &amp; y</p><!-- c -->\r\n<div>\r\n</div>"),
                     textfile::Format());
        editor->setSelStart(editor->lineStart(1) + 2); // in <div>: it and </div> are marked
        QTRY_COMPARE(editor->markedTags().size(), 2);
        editor->setSelStart(editor->lineStart(1) + 2);
        const QImage image = editor->grab().toImage();
        // Pictures are saved only when the variable names a directory, which must already exist,
        // as editor-light.png and editor-dark.png.
        if (!qEnvironmentVariableIsEmpty("KALTO_TEST_SHOTS"))
            image.save(qEnvironmentVariable("KALTO_TEST_SHOTS") + QStringLiteral("/editor-") +
                       QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));

        const QRect text = editor->textRect();
        const int h = editor->caretRect().height();
        const QColor base = palette.color(QPalette::Base);
        // The text area shows the palette's base right of the text.
        QCOMPARE(image.pixelColor(text.right() - 4, text.top() + h / 2), base);
        // The coloured first line reads well on it.
        QVERIFY(strongestContrast(image, QRect(text.left(), text.top(), 300, h), base) >= 4.5);
        // The marked tags lie on a background of their own, their text still readable.
        const QRect marked(text.left() + 5, text.top() + h, 20, h);
        // Taken near the top edge of the line, above the letters, to catch the mark's background
        // and not a glyph.
        QColor markBackground = image.pixelColor(marked.left(), marked.top() + 1);
        QVERIFY(markBackground != base);
        QVERIFY(strongestContrast(image, marked, markBackground) >= 3.5);
        // The gutter's numbers as well.
        QVERIFY(strongestContrast(image, QRect(0, text.top(), text.left(), h),
                                  image.pixelColor(1, text.top() + 1)) >= 3.0);
    }

private:
    Editor *editor = nullptr;
};

// Makes the QApplication that widgets need and runs the class's tests. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestEditorFeatures)
#include "tst_editorfeatures.moc"
