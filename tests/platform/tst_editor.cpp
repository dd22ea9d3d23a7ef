#include "platform/editor.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

class TestEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        editor = new Editor;
        editor->show();
        editor->setFocus();
        editor->load(QStringLiteral("ab\r\ncd\r\n\r\nef"), textfile::Format());
    }
    void cleanup() { delete editor; }

    void offsetsCountBreaksAsTwo_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("backToOffset");
        QTest::newRow("start") << 0 << 0 << 0 << 0;
        QTest::newRow("end of first line") << 2 << 2 << 0 << 2;
        QTest::newRow("inside a break") << 3 << 2 << 0 << 2;
        QTest::newRow("second line") << 4 << 0 << 1 << 4;
        QTest::newRow("empty line") << 8 << 0 << 2 << 8;
        QTest::newRow("last line") << 11 << 1 << 3 << 11;
        QTest::newRow("past the end") << 99 << 2 << 3 << 12;
    }
    void offsetsCountBreaksAsTwo()
    {
        QFETCH(int, offset);
        QFETCH(int, column);
        QFETCH(int, line);
        QFETCH(int, backToOffset);
        editor->setSelStart(offset);
        QCOMPARE(editor->caretPos(), QPoint(column, line));
        QCOMPARE(editor->selStart(), backToOffset);
        QCOMPARE(editor->selLength(), 0);
    }

    void selectionAcrossLines()
    {
        editor->setSelStart(1);
        editor->setSelLength(4); // "b", CR LF, "c"
        editor->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("b\nc"));
        QCOMPARE(editor->selLength(), 4);
        QCOMPARE(editor->caretPos(), QPoint(1, 1));
        QCOMPARE(editor->text(), QStringLiteral("ab\r\ncd\r\n\r\nef"));
        QCOMPARE(editor->line(1), QStringLiteral("cd"));
        QCOMPARE(editor->line(2), QString());
    }

    void caretIsTheSelectionsEnd()
    {
        editor->setSelStart(5);     // "d"
        for (int i = 0; i < 3; ++i) // selected backwards, over the break in one step
            QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(editor->selStart(), 1);
        QCOMPARE(editor->selLength(), 4);
        QCOMPARE(editor->caretPos(), QPoint(1, 1));
    }

    void replaceSelectionIsAChangeThatCannotBeUndone()
    {
        QSignalSpy changed(editor, &Editor::changed);
        QTest::keyClicks(editor, QStringLiteral("xy"));
        QVERIFY(editor->canUndo());
        editor->setSelStart(0);
        editor->setSelLength(2);
        editor->replaceSelection(QStringLiteral("<br>\r\n"));
        QVERIFY(editor->modified());
        QVERIFY(changed.count() >= 3);
        QVERIFY(!editor->canUndo());
        QCOMPARE(editor->line(0), QStringLiteral("<br>"));
        QCOMPARE(editor->line(1), QStringLiteral("ab"));
        QCOMPARE(editor->caretPos(), QPoint(0, 1));
    }

    void loadKeepsEveryCharacter()
    {
        // Characters a rich-text widget would change or take for breaks.
        const QString text = QStringLiteral("a\u00a0b\u2028c") + QChar(0) +
                             QStringLiteral("\r\n\ufeffd\ufdd2\u2029\ufdd0\ufdd1");
        editor->load(text, textfile::Format());
        QCOMPARE(editor->text(), text);
        QCOMPARE(editor->lineCount(), 2);
        QVERIFY(!editor->modified());
        QCOMPARE(editor->selStart(), 0);
        QVERIFY(!editor->canUndo());
    }

    // A file's bytes made piece by piece equal the whole text encoded, also
    // where a piece ends inside a surrogate pair or a line break.
    void fileBytesInPieces_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8") << int(textfile::Encoding::Utf8);
        QTest::newRow("UTF-16 BE") << int(textfile::Encoding::Utf16Be);
    }
    void fileBytesInPieces()
    {
        QFETCH(int, encoding);
        constexpr int kPiece = 1 << 20;
        QString text(kPiece - 1, QLatin1Char('a'));
        text += QString::fromUtf16(u"\U0001F600"); // across the first cut
        text += QString(kPiece - 2, QLatin1Char('b'));
        text += QStringLiteral("\r\nc"); // the break across the second cut
        textfile::Format format;
        format.encoding = textfile::Encoding(encoding);
        format.lineBreak = textfile::LineBreak::CrLf;
        editor->load(text, format);
        QByteArray whole, pieces;
        QString problem;
        QVERIFY(textfile::encode(text, format, whole, problem));
        QVERIFY(editor->fileBytes()(
            [&](QByteArrayView chunk) {
                pieces.append(chunk);
                return true;
            },
            problem));
        QCOMPARE(pieces.size(), whole.size());
        QVERIFY(pieces == whole);
    }

    void modifiedFlag()
    {
        QVERIFY(!editor->modified());
        QTest::keyClick(editor, Qt::Key_Z);
        QVERIFY(editor->modified());
        editor->setModified(false);
        editor->undoOnce();
        QVERIFY2(editor->modified(), "an undo is a change too");
    }

    void oneLevelOfUndo()
    {
        editor->setSelStart(editor->length());
        QTest::keyClicks(editor, QStringLiteral("one"));
        editor->setSelStart(0);
        QTest::keyClicks(editor, QStringLiteral("two"));
        editor->undoOnce();
        QCOMPARE(editor->line(0), QStringLiteral("ab"));
        QVERIFY(editor->canUndo());
        editor->undoOnce(); // the same edit comes back, no older level is reached
        QCOMPARE(editor->line(0), QStringLiteral("twoab"));
        QCOMPARE(editor->line(3), QStringLiteral("efone"));
    }

    void typedCharactersAreReportedFirst()
    {
        QSignalSpy typed(editor, &Editor::keyTyped);
        QStringList textWhenTyped;
        connect(editor, &Editor::keyTyped, this, [&] { textWhenTyped << editor->line(0); });
        editor->setSelStart(0);
        QTest::keyClick(editor, Qt::Key_Less, Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(typed.count(), 3);
        QCOMPARE(typed.at(0).at(0).value<QChar>(), QLatin1Char('<'));
        QCOMPARE(typed.at(1).at(0).value<QChar>(), QChar(13));
        QCOMPARE(typed.at(2).at(0).value<QChar>(), QChar(8));
        QCOMPARE(textWhenTyped.first(), QStringLiteral("ab"));
    }

    void tabKeyIsNotTyped()
    {
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(editor->line(0), QStringLiteral("ab"));
    }

private:
    Editor *editor = nullptr;
};

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
