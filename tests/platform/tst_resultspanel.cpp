/*
 * Drives a results panel through its public calls and through the tree view it hands out, and
 * checks which columns show, which signals keys send, how long lines are cut and how marked rows
 * are painted. Rows built by a small helper go in with addRows(), and the outcome is read back
 * from the view, its model or a screenshot. Each test makes its own panel, so nothing carries over
 * between them. Tests that send keys first show the panel and wait for its window, then put the
 * focus on the first row.
 */
#include "platform/resultspanel.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

class tst_ResultsPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void columnsThatSayNothingStayHidden();
    void keysOfThePanel_data();
    void keysOfThePanel();
    void longLinesShowTheirMark();
    void aMarkedRowDoesNotLookSelected();
    void rowsArriveInBatches();
};

// Leaves the mark fields at the defaults of ResultRow; tests that need a mark set markStart and
// markLength on the result.
static ResultRow row(const QString &place, int line, int column, const QString &text)
{
    ResultRow r;
    r.place = place;
    r.line = line;
    r.column = column;
    r.text = text;
    return r;
}

void tst_ResultsPanel::columnsThatSayNothingStayHidden()
{
    ResultsPanel panel;
    // An empty place and column 0 mean "nothing to say". Two such rows keep columns 0 and 2
    // hidden, and a single later row with "x.html" and 5 is enough to show both.
    panel.addRows({row({}, 3, 0, "a"), row({}, 4, 0, "b")});
    QTreeView *view = panel.view();
    QVERIFY(view->isColumnHidden(0));  // no place
    QVERIFY(!view->isColumnHidden(1)); // lines
    QVERIFY(view->isColumnHidden(2));  // no columns
    panel.addRows({row("x.html", 1, 5, "c")});
    QVERIFY(!view->isColumnHidden(0));
    QVERIFY(!view->isColumnHidden(2));
    panel.clear();
    QCOMPARE(panel.rowCount(), 0);
    QVERIFY(view->isColumnHidden(0));
}

void tst_ResultsPanel::keysOfThePanel_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Enter") << int(Qt::Key_Return) << false << "activated 1";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false << "activated 1";
    QTest::newRow("Esc when done") << int(Qt::Key_Escape) << false << "leave";
    QTest::newRow("Esc while busy") << int(Qt::Key_Escape) << true << "stop";
}

void tst_ResultsPanel::keysOfThePanel()
{
    QFETCH(int, key);
    QFETCH(bool, busy);
    QFETCH(QString, expected);
    ResultsPanel panel;
    panel.resize(600, 200);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.addRows({row("a", 1, 1, "x"), row("b", 2, 1, "y")});
    panel.setBusy(busy);
    panel.focusFirstRow();
    QCOMPARE(panel.currentRow(), 0);
    // Focus arrives through the event loop, so it is waited for before the first key is sent.
    QTRY_VERIFY(panel.view()->hasFocus());
    QTest::keyClick(panel.view(), Qt::Key_Down);
    QCOMPARE(panel.currentRow(), 1);

    QStringList seen;
    // Connected after the Down key, so the list holds only what the key under test causes.
    // Comparing the whole list also catches a second, unwanted signal.
    connect(&panel, &ResultsPanel::activated, this,
            [&](int r) { seen << QStringLiteral("activated %1").arg(r); });
    connect(&panel, &ResultsPanel::leaveRequested, this, [&] { seen << "leave"; });
    connect(&panel, &ResultsPanel::stopRequested, this, [&] { seen << "stop"; });
    QTest::keyClick(panel.view(), Qt::Key(key));
    QCOMPARE(seen, QStringList{expected});
}

void tst_ResultsPanel::longLinesShowTheirMark()
{
    ResultsPanel panel;
    // The text has 5000 + 6 + 5000 = 10,006 characters with the mark in the middle, so the shown
    // piece has to be cut at both ends and still hold the mark.
    ResultRow r = row("a", 1, 1, QString(5000, u'x') + "needle" + QString(5000, u'y'));
    r.markStart = 5000;
    r.markLength = 6;
    ResultRow indented = row("b", 2, 1, "\t\t  <p>");
    panel.addRows({r, indented});
    QAbstractItemModel *model = panel.view()->model();
    const QString shown = model->data(model->index(0, 4)).toString();
    QVERIFY2(shown.size() < 400, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.contains("needle"));
    QVERIFY(shown.startsWith(u'…'));
    QVERIFY(shown.endsWith(u'…'));
    QCOMPARE(model->data(model->index(1, 4)).toString(), QStringLiteral("<p>"));
}

void tst_ResultsPanel::rowsArriveInBatches()
{
    // Rows arrive in batches while a search runs; adding must not rescan
    // what is there already, or a big result list grows with the square.
    ResultsPanel panel;
    panel.show();
    QElapsedTimer timer;
    timer.start();
    for (int batch = 0; batch < 1000; ++batch) {
        QList<ResultRow> rows;
        // Lines run on across batches: batch 999 with i = 99 gives 99900 + 99 + 1 = 100000, the
        // line expected at row 99999.
        for (int i = 0; i < 100; ++i)
            rows << row({}, batch * 100 + i + 1, 0, "line");
        panel.addRows(rows);
    }
    QCOMPARE(panel.rowCount(), 100000);
    QCOMPARE(panel.row(99999).line, 100000);
    // The time is only reported; no limit is checked, as it depends on the machine.
    qInfo("100,000 rows in 1,000 batches: %lld ms", timer.elapsed());
}

void tst_ResultsPanel::aMarkedRowDoesNotLookSelected()
{
    ResultsPanel panel;
    panel.resize(500, 200);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QList<ResultRow> rows;
    for (int i = 0; i < 2; ++i) {
        ResultRow r = row({}, i + 1, 0, "wholly marked text");
        r.markStart = 0;
        r.markLength = int(r.text.size());
        rows << r;
    }
    panel.addRows(rows);
    panel.focusFirstRow();
    QTest::keyClick(panel.view(), Qt::Key_Down);
    QCOMPARE(panel.currentRow(), 1);
    QTreeView *view = panel.view();
    const QImage shot = view->viewport()->grab().toImage();
    // The selection's colour as drawn, taken from the empty end of the selected row.
    const QRect selected = view->visualRect(view->model()->index(1, 4));
    // Rectangles of the view are in logical pixels, the grabbed image in device pixels: at a ratio
    // of 2, x = 100 is read at 200.
    const qreal dpr = shot.devicePixelRatio();
    const QColor highlight =
        shot.pixelColor(int((selected.right() - 2) * dpr), int(selected.center().y() * dpr));
    // Eight pixels below the last row lies plain background. If the sampled colour were the same,
    // the selection would not have been caught and the counts below would mean nothing.
    QVERIFY(highlight !=
            shot.pixelColor(int((selected.right() - 2) * dpr), int((selected.bottom() + 8) * dpr)));
    auto highlightedPixels = [&](int r) {
        const QRect rect = view->visualRect(view->model()->index(r, 4));
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = shot.pixelColor(int(x * dpr), int(y * dpr));
                // Counts a pixel whose three channel differences add up to less than 30, so small
                // deviations such as 2 + 5 + 2 = 9 still match.
                count += qAbs(c.red() - highlight.red()) + qAbs(c.green() - highlight.green()) +
                             qAbs(c.blue() - highlight.blue()) <
                         30;
            }
        return count;
    };
    // The selected row proves that the counter finds the colour at all; only then does the 0 for
    // the marked row say something.
    QVERIFY(highlightedPixels(1) > 0);
    QCOMPARE(highlightedPixels(0), 0);
}

QTEST_MAIN(tst_ResultsPanel)
#include "tst_resultspanel.moc"
