// Drags onto a window: local files go to the window's callback wherever they
// are dropped, other drags still reach the editor under the mouse.

#include "platform/editor.h"
#include "platform/filedrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// What the receiver answered to the final drop event. The answers to the enter and the move are
// not kept.
struct DropResult
{
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Enter, move and drop at the middle of target, as the window system sends them.
DropResult dragAndDrop(QWidget *target, const QMimeData *data, Qt::DropActions actions)
{
    // The point is in target's own coordinates, because the events go straight to target and no
    // window system looks up what lies under the mouse. Choosing target is what decides where the
    // drop lands.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    // The enter has to go first: Qt remembers the widget that accepted it and hands the later move
    // and drop to that widget.
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

// A format that is not given stays absent from the data instead of being present and empty, so a
// text-only drag carries no URL list. The caller owns the result.
QMimeData *mime(const QList<QUrl> &urls, const QString &text = QString())
{
    auto *data = new QMimeData;
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

} // namespace

class TestFileDrop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        window = new QWidget;
        // The editor and the layout are children of the window, so deleting the window in
        // cleanup() frees them too.
        editor = new Editor(window);
        (new QVBoxLayout(window))->addWidget(editor);
        window->resize(400, 300);
        // The list outlives the window, so without this the files of one data row would still be
        // there in the next.
        opened.clear();
        // Appending rather than assigning makes a callback that runs twice for one drop show up as
        // doubled names.
        new FileDrop(window, [this](const QStringList &files) { opened += files; });
        window->show();
        // The text area has its real size only once the layout has run, and dragAndDrop() takes
        // the middle of it.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() { delete window; }

    void drops_data()
    {
        QTest::addColumn<bool>("onEditor");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("editorText");
        const QUrl a = QUrl::fromLocalFile("/w/a b.html"), c = QUrl::fromLocalFile("/w/č.css");
        const QUrl web = QUrl("https://example.org/x.html");
        QTest::newRow("files on the window")
            << false << QList<QUrl>{a, c} << "" << QStringList{"/w/a b.html", "/w/č.css"} << "";
        // The empty last column matters here: the paths must not also be typed into the editor as
        // text.
        QTest::newRow("files with their paths as text, on the editor")
            << true << QList<QUrl>{a, c} << "/w/a b.html\n/w/č.css"
            << QStringList{"/w/a b.html", "/w/č.css"} << "";
        QTest::newRow("text on the editor")
            << true << QList<QUrl>() << "<b>" << QStringList() << "<b>";
        QTest::newRow("a web address on the editor")
            << true << QList<QUrl>{web} << web.toString() << QStringList() << web.toString();
        // One address that is not local hands the whole drag to the editor, the local file
        // included: "two" is inserted and no file is reported.
        QTest::newRow("a file and a web address on the editor")
            << true << QList<QUrl>{a, web} << "two" << QStringList() << "two";
    }
    void drops()
    {
        QFETCH(bool, onEditor);
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QStringList, files);
        QScopedPointer<QMimeData> data(mime(urls, text));
        dragAndDrop(onEditor ? editor->textArea() : window, data.get(),
                    Qt::CopyAction | Qt::MoveAction);
        // Runs the event loop briefly, so that a callback queued by the drop arrives before the
        // comparison, also one that should not have come.
        QTest::qWait(20);
        QCOMPARE(opened, files);
        QTEST(editor->text(), "editorText");
    }

    void filesAreNeverTakenAsAMove()
    {
        // A file manager deletes what it believes was moved.
        QScopedPointer<QMimeData> data(mime({QUrl::fromLocalFile("/w/a.html")}));
        const DropResult moveOrCopy =
            dragAndDrop(window, data.get(), Qt::MoveAction | Qt::CopyAction);
        QVERIFY(moveOrCopy.accepted);
        QCOMPARE(moveOrCopy.action, Qt::CopyAction);
        // With copying not on offer the drop is refused. The single entry in the list below is the
        // one from the first drop.
        const DropResult moveOnly = dragAndDrop(window, data.get(), Qt::MoveAction);
        QVERIFY(!moveOnly.accepted);
        QTest::qWait(20);
        QCOMPARE(opened, QStringList{"/w/a.html"});
    }

    void anotherWindowKeepsItsDrops()
    {
        QWidget other;
        auto *otherEditor = new Editor(&other);
        (new QVBoxLayout(&other))->addWidget(otherEditor);
        other.show();
        QScopedPointer<QMimeData> data(mime({QUrl::fromLocalFile("/w/a.html")}, "/w/a.html"));
        // This window has no FileDrop of its own, so the path goes in as plain text and the
        // callback of the first window stays silent.
        dragAndDrop(otherEditor->textArea(), data.get(), Qt::CopyAction);
        QTest::qWait(20);
        QCOMPARE(opened, QStringList());
        QCOMPARE(otherEditor->text(), QStringLiteral("/w/a.html"));
    }

private:
    QWidget *window = nullptr;
    Editor *editor = nullptr;
    QStringList opened;
};

QTEST_MAIN(TestFileDrop)
#include "tst_filedrop.moc"
