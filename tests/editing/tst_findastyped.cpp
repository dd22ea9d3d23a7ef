// The find bar as the search text is typed: the match selected from where
// the search started, the matches in sight marked, the figure beside the
// text, and a big text counted without holding the keys.

#include "editing/findbar.h"
#include "platform/editor.h"
#include "platform/messagetexts.h"
#include "tests/support/markedtext.h"
#include "tests/support/searchflags.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

class TestFindAsTyped : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typing_data();
    void typing();
    void enterGoesOnAndTypingNarrowsFromThere();
    void countIsRedoneAfterAnEdit();
    void marksFollowTheView();
    void bigTextKeepsTheKeysQuick();

private:
    // Opens the bar over text with the caret at caret and the options of flags.
    void openOn(const QString &text, qsizetype caret, const QString &flags = {});
    // Keys typed into the search text, "\b" for Backspace.
    void type(const QString &keys);

    std::unique_ptr<QWidget> m_window;
    Editor *m_editor = nullptr;
    FindBar *m_bar = nullptr;
};

void TestFindAsTyped::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_editor = new Editor(m_window.get());
    m_bar = new FindBar([this] { return m_editor; }, m_window.get());
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_bar);
    m_window->resize(900, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFindAsTyped::cleanup()
{
    m_window.reset();
    m_editor = nullptr;
    m_bar = nullptr;
}

void TestFindAsTyped::openOn(const QString &text, qsizetype caret, const QString &flags)
{
    m_editor->load(text, textfile::Format());
    m_editor->setSelStart(int(caret));
    const textengine::SearchOptions options = searchOptions(flags);
    m_bar->matchCaseBox()->setChecked(options.matchCase);
    m_bar->wholeWordsBox()->setChecked(options.wholeWords);
    m_bar->regularExpressionBox()->setChecked(options.regularExpression);
    m_bar->findField()->clear();
    m_bar->openFind(QString());
}

void TestFindAsTyped::type(const QString &keys)
{
    for (QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(m_bar->findField(), Qt::Key_Backspace);
        else
            QTest::keyClicks(m_bar->findField(), QString(c));
    }
}

// The text has the caret where the search starts as "|" and the selection
// expected after the keys between "«" and "»" (none: the caret back at "|").
void TestFindAsTyped::typing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("figure");
    QTest::newRow("narrows") << "|abc «abd» abe"
                             << ""
                             << "abd"
                             << "1 z 1";
    QTest::newRow("from where it started") << "abd x|abc «abd»"
                                           << ""
                                           << "abd"
                                           << "2 z 2";
    QTest::newRow("round from the top") << "«abd» x|abc"
                                        << ""
                                        << "abd"
                                        << "1 z 1";
    QTest::newRow("backspace goes back") << "|«ab»c abd"
                                         << ""
                                         << "abd\b"
                                         << "1 z 2";
    QTest::newRow("no match: caret at the start") << "ab|c abd"
                                                  << ""
                                                  << "abx"
                                                  << "nenalezeno";
    QTest::newRow("no match, then one again") << "ab|c «abd»"
                                              << ""
                                              << "abx\bd"
                                              << "1 z 1";
    QTest::newRow("all deleted") << "ab|c abd"
                                 << ""
                                 << "ab\b\b"
                                 << "";
    QTest::newRow("ignoring case") << "|«Abc» abc"
                                   << ""
                                   << "abc"
                                   << "1 z 2";
    QTest::newRow("matching case") << "|Abc «abc»"
                                   << "c"
                                   << "abc"
                                   << "1 z 1";
    QTest::newRow("whole words") << "|abcd «abc» xabc"
                                 << "w"
                                 << "abc"
                                 << "1 z 1";
    QTest::newRow("regular expression") << "a|a «12» b 345 6"
                                        << "r"
                                        << "\\d+"
                                        << "1 z 3";
    QTest::newRow("regular expression, half typed") << "a|«a» 12"
                                                    << "r"
                                                    << "a(\\d"
                                                    << "";
    QTest::newRow("a later line") << "ab|c\nx\n«abd»\nabd"
                                  << ""
                                  << "abd"
                                  << "1 z 2";
}

void TestFindAsTyped::typing()
{
    QFETCH(QString, text);
    QFETCH(QString, flags);
    QFETCH(QString, keys);
    QFETCH(QString, figure);
    const MarkedText marked(text);
    openOn(marked.text, marked.caret, flags);
    type(keys);
    if (marked.offset >= 0) {
        QTRY_COMPARE(m_editor->selStart(), int(marked.offset));
        QCOMPARE(m_editor->selLength(), int(marked.length));
    } else {
        QTRY_COMPARE(m_editor->selStart(), int(marked.caret));
        QCOMPARE(m_editor->selLength(), 0);
    }
    QTRY_COMPARE(m_bar->countLabel()->text(), figure);
    QVERIFY(m_bar->findField()->hasFocus());
}

// Enter moves on and the figure with it; typing then narrows from the match
// Enter went to; the options count as they search.
void TestFindAsTyped::enterGoesOnAndTypingNarrowsFromThere()
{
    openOn(MarkedText("|ab ab abc Abc").text, 0);
    type("ab");
    QTRY_COMPARE(m_bar->countLabel()->text(), QStringLiteral("1 z 4"));
    QTest::keyClick(m_bar->findField(), Qt::Key_Return);
    QCOMPARE(m_editor->selStart(), 3);
    QCOMPARE(m_bar->countLabel()->text(), QStringLiteral("2 z 4"));
    QTest::keyClick(m_bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(m_bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(m_editor->selStart(), 10);
    QCOMPARE(m_bar->countLabel()->text(), QStringLiteral("4 z 4"));
    QTest::keyClick(m_bar->findField(), Qt::Key_Return);
    QCOMPARE(m_editor->selStart(), 0);
    QCOMPARE(m_bar->countLabel()->text(), QStringLiteral("1 z 4"));
    // From a caret put elsewhere, the next match is not the one after the last.
    m_editor->setSelStart(8);
    QTest::keyClick(m_bar->findField(), Qt::Key_Return);
    QCOMPARE(m_editor->selStart(), 10);
    QTRY_COMPARE(m_bar->countLabel()->text(), QStringLiteral("4 z 4"));
    QTest::keyClick(m_bar->findField(), Qt::Key_Return);
    QCOMPARE(m_bar->countLabel()->text(), QStringLiteral("1 z 4"));
    QTest::keyClick(m_bar->findField(), Qt::Key_Return);
    type("c");
    QTRY_COMPARE(m_editor->selStart(), 6);
    QCOMPARE(m_bar->countLabel()->text(), QStringLiteral("1 z 2"));
    m_bar->matchCaseBox()->setChecked(true);
    QTRY_COMPARE(m_bar->countLabel()->text(), QStringLiteral("1 z 1"));
    QCOMPARE(m_editor->selStart(), 6);
    // A click in the text moves where typing searches from.
    m_editor->setSelStart(8);
    type("\b");
    QTRY_COMPARE(m_editor->selStart(), 0);
    QCOMPARE(m_bar->countLabel()->text(), QStringLiteral("1 z 3"));
    m_editor->setSelStart(8);
    type("x");
    QTRY_COMPARE(m_bar->countLabel()->text(), QStringLiteral("nenalezeno"));
    QCOMPARE(m_editor->selStart(), 8);
    QCOMPARE(m_editor->selLength(), 0);
}

void TestFindAsTyped::countIsRedoneAfterAnEdit()
{
    openOn(MarkedText("|ab ab ab").text, 0);
    type("ab");
    QTest::keyClick(m_bar->findField(), Qt::Key_Return);
    QCOMPARE(m_bar->countLabel()->text(), QStringLiteral("2 z 3"));
    // Two more before the current match: its number goes up with the total.
    m_editor->replaceRange(0, 0, QStringLiteral("ab ab "));
    QTRY_COMPARE(m_bar->countLabel()->text(), QStringLiteral("4 z 5"));
    QCOMPARE(m_editor->selStart(), 9);
    // The current match edited away: the total alone.
    m_editor->replaceRange(9, 2, QStringLiteral("x"));
    QTRY_COMPARE(m_bar->countLabel()->text(), QStringLiteral("4 výskyty"));
    m_editor->replaceRange(0, m_editor->length(), QStringLiteral("nic"));
    QTRY_COMPARE(m_bar->countLabel()->text(), QStringLiteral("nenalezeno"));
}

// Each line holds one "x": the marks stand on the lines in sight, move with
// the view and go with the bar.
void TestFindAsTyped::marksFollowTheView()
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("řádek %1 x konec\r\n").arg(i);
    openOn(text, 0);
    type("x");
    const auto checkInSight = [this] {
        const QList<Editor::Range> marks = m_editor->foundMarks();
        const qsizetype first = m_editor->firstVisibleLine();
        const qsizetype shown = m_editor->visibleLineCount();
        QVERIFY(!marks.isEmpty());
        QVERIFY2(marks.size() >= shown - 1 && marks.size() <= shown + 1,
                 qPrintable(QStringLiteral("%1 marks, %2 lines").arg(marks.size()).arg(shown)));
        for (const Editor::Range &r : marks) {
            const qsizetype line = m_editor->document().lineOfOffset(r.start);
            QVERIFY(line >= first && line <= first + shown);
            QCOMPARE(m_editor->text().mid(r.start, r.length), QStringLiteral("x"));
        }
    };
    QTRY_VERIFY(!m_editor->foundMarks().isEmpty());
    checkInSight();
    m_editor->goToLine(300);
    QTRY_VERIFY(m_editor->firstVisibleLine() > 200);
    checkInSight();
    // An edit above moves them with the text.
    m_editor->replaceRange(m_editor->lineStart(int(m_editor->firstVisibleLine())), 0,
                           QStringLiteral("x"));
    checkInSight();
    m_bar->closeBar();
    QVERIFY(m_editor->foundMarks().isEmpty());
}

namespace {

// Some 60 MB of HTML: a million lines, every tenth with "odkaz" once.
QString bigPage(qsizetype &links)
{
    const QString plain = QStringLiteral(
        "<p class=\"odstavec\">Příliš žluťoučký kůň úpěl ďábelské ódy na stránce.</p>\r\n");
    const QString linked = QStringLiteral(
        "<p class=\"odstavec\">Další <a href=\"dalsi.html\">odkaz</a> na stránce, kůň.</p>\r\n");
    QString text;
    text.reserve(qsizetype(1000000) * plain.size());
    links = 0;
    for (int i = 0; i < 1000000; ++i) {
        if (i % 10 == 7) {
            text += linked;
            ++links;
        } else {
            text += plain;
        }
    }
    return text;
}

} // namespace

// Each key answers while the matches of the whole text are still counted; a
// new key stops the old count, whose figure never shows.
void TestFindAsTyped::bigTextKeepsTheKeysQuick()
{
    qsizetype links = 0;
    const QString text = bigPage(links);
    const qsizetype os = text.count(QStringLiteral("o"), Qt::CaseInsensitive);
    openOn(text, 0);
    QStringList shown;
    connect(m_bar, &FindBar::countShown, this,
            [this, &shown] { shown.append(m_bar->countLabel()->text()); });
    // Far more than a key takes, far less than counting every "o".
    constexpr int kKeyBoundMs = 400;
    QElapsedTimer clock;
    clock.start();
    type("o");
    const qint64 first = clock.restart();
    QVERIFY2(first < kKeyBoundMs, qPrintable(QString::number(first)));
    QVERIFY(m_bar->counting());
    QCOMPARE(m_editor->selStart(), text.indexOf(u'o'));
    type("d");
    const qint64 second = clock.restart();
    QVERIFY2(second < kKeyBoundMs, qPrintable(QString::number(second)));
    type("kaz");
    QCOMPARE(m_editor->selStart(), text.indexOf(QStringLiteral("odkaz")));
    QTRY_COMPARE_WITH_TIMEOUT(m_bar->countLabel()->text(), texts::matchOfCount(1, links), 60000);
    const QString allOs = texts::matchOfCount(1, os);
    QVERIFY2(!shown.contains(allOs), qPrintable(shown.join(u'|')));
    qInfo("keys: %lld ms, %lld ms; counted %lld links", qlonglong(first), qlonglong(second),
          qlonglong(links));
}

QTEST_MAIN(TestFindAsTyped)
#include "tst_findastyped.moc"
