// Smart Enter through the keys a user presses: only an Enter that breaks the
// line counts, the indentation comes from the line it was pressed on, and a
// long indentation arrives at once.

#include "app/tform1.h"
#include "platform/editor.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSmartIndent : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void enterVariants_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Shift+Enter: indentation of its own line, not the one above")
            << "        eight\r\n  two" << int(Qt::ShiftModifier)
            << "        eight\r\n  two\r\n  x";
        QTest::newRow("Ctrl+Enter breaks nothing and arms nothing")
            << "    top\r\nzz" << int(Qt::ControlModifier) << "    top\r\nzzx";
        QTest::newRow("Alt+Enter breaks nothing and arms nothing")
            << "    top\r\nzz" << int(Qt::AltModifier) << "    top\r\nzzx";
    }
    void enterVariants()
    {
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        TForm1 f(m_dir.path());
        f.smartIndent().setEnabled(true);
        f.otevri(QString());
        f.show();
        Editor *e = f.currentEditor();
        e->replaceSelection(text);
        QTest::keyClick(e, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(e, Qt::Key_X);
        QCOMPARE(e->text(), expected);
        QVERIFY(!f.smartIndent().pending());
        e->setModified(false);
    }

    void longIndentationInOneChange()
    {
        TForm1 f(m_dir.path());
        f.smartIndent().setEnabled(true);
        f.otevri(QString());
        Editor *e = f.currentEditor();
        const QString spaces(20000, QLatin1Char(' '));
        e->replaceSelection(spaces + QStringLiteral("a"));
        QSignalSpy changed(e, &Editor::changed);
        QTest::keyClick(e, Qt::Key_Return);
        // The line break, then the whole indentation (one change per space froze
        // the program for many seconds).
        QCOMPARE(changed.count(), 2);
        QCOMPARE(e->line(1), spaces);
        QCOMPARE(e->caretPos(), QPoint(20000, 1));
        e->setModified(false);
    }
};

QTEST_MAIN(TestSmartIndent)
#include "tst_smartindent.moc"
