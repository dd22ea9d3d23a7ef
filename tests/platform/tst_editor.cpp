/*
 * Drives an Editor widget through key, input-method and drop events, the clipboard and direct
 * calls, then checks its text, caret, signals, undo history and file bytes. Tests start from the
 * same four-line text, whose offsets count CR and LF separately, so the expected numbers follow
 * from that layout unless a test loads its own text. The file-bytes tests send text through
 * textfile's decode or encode and compare it with the chunks the editor hands to a sink. Several
 * tests rely on the default undo depth, others set a depth of 100 first, and the two behave
 * differently.
 */
#include "platform/editor.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

// Qt Test runs the private slots as tests. A slot named like another with _data added fills a
// table, and its partner then runs once per row, reading the columns by name with QFETCH; the
// names and types in both must match.
class TestEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so no caret, history depth or modified flag carries
    // over. The text spans offsets 0 to 12: "ab" at 0, "cd" at 4, the empty line at 8, "ef" at 10.
    void init()
    {
        editor = new Editor;
        editor->show();
        editor->setFocus();
        editor->load(QStringLiteral("ab\r\ncd\r\n\r\nef"), textfile::Format());
    }
    // Deletes the widget that init made, also after a failed check, because Qt Test still calls
    // cleanup when a test function returns early.
    void cleanup() { delete editor; }

    // Each row gives an offset to set, the column and line the caret must land on, and the offset
    // read back, which differs from the one set when that is no valid caret position.
    void offsetsCountBreaksAsTwo_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("backToOffset");
        QTest::newRow("start") << 0 << 0 << 0 << 0;
        QTest::newRow("end of first line") << 2 << 2 << 0 << 2;
        // Offset 3 lies between the CR at 2 and the LF at 3. The caret cannot stand there, so it
        // falls back to 2, the end of "ab".
        QTest::newRow("inside a break") << 3 << 2 << 0 << 2;
        QTest::newRow("second line") << 4 << 0 << 1 << 4;
        QTest::newRow("empty line") << 8 << 0 << 2 << 8;
        QTest::newRow("last line") << 11 << 1 << 3 << 11;
        // The text is 12 long: three breaks of 2 and three words of 2. An offset of 99 is
        // therefore cut to 12, behind "ef".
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
        // Setting the start also drops any selection; callers that want one must set the length
        // afterwards.
        QCOMPARE(editor->selLength(), 0);
    }

    // A selection's length counts a break as two, like the offsets, while the clipboard gets a
    // single LF for it. Copying must leave the selection, the caret and the text alone.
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

    // caretPos gives the selection's far end even when the keyboard moved its near end. Shift+Left
    // goes from offset 5 to 4, then over the break to 2, then to 1, leaving start 1 and length 4,
    // yet the caret is reported at offset 5.
    void caretIsTheSelectionsEnd()
    {
        editor->setSelStart(5);     // "d"
        for (int i = 0; i < 3; ++i) // selected backwards, over the break in one step
            QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(editor->selStart(), 1);
        QCOMPARE(editor->selLength(), 4);
        QCOMPARE(editor->caretPos(), QPoint(1, 1));
    }

    // At the default depth an insertion by the program clears the undo history, so the typed "xy"
    // cannot be brought back either. With a deep history the same call is a step of its own, as
    // deepHistoryWithRedo shows.
    void replaceSelectionIsAChangeThatCannotBeUndone()
    {
        QSignalSpy changed(editor, &Editor::changed);
        QTest::keyClicks(editor, QStringLiteral("xy"));
        QVERIFY(editor->canUndo());
        editor->setSelStart(0);
        editor->setSelLength(2);
        editor->replaceSelection(QStringLiteral("<br>\r\n"));
        QVERIFY(editor->modified());
        // Two typed keys and one replacement give at least three signals. The exact count is left
        // open, since a replacement may be reported more than once.
        QVERIFY(changed.count() >= 3);
        QVERIFY(!editor->canUndo());
        QCOMPARE(editor->line(0), QStringLiteral("<br>"));
        QCOMPARE(editor->line(1), QStringLiteral("ab"));
        // The caret ends behind the inserted text, which closes with a break, so it stands at the
        // start of the next line.
        QCOMPARE(editor->caretPos(), QPoint(0, 1));
    }

    // Loading must not normalize anything: only CR LF separates lines here, so U+2028, U+2029 and
    // the NUL stay ordinary characters and the line count is 2. Qt's text documents use U+FDD0 and
    // U+FDD1 internally as frame marks, which makes them easy to lose.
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
        // The cases below meet a cut only while this equals the number of UTF-16 units the editor
        // puts in a piece. If that size changes, change it here too, or the test passes without
        // testing a cut.
        constexpr int kPiece = 1 << 20;
        QString text(kPiece - 1, QLatin1Char('a'));
        // The pair takes units kPiece - 1 and kPiece, so its high half ends the first piece and
        // its low half begins the second. Encoding the halves separately would not give the
        // character's bytes.
        text += QString::fromUtf16(u"\U0001F600"); // across the first cut
        // With kPiece - 1 units before the pair and 2 in it, kPiece - 2 more make 2 * kPiece - 1.
        // The CR that follows is then the last unit of the second piece and the LF the first of
        // the third.
        text += QString(kPiece - 2, QLatin1Char('b'));
        text += QStringLiteral("\r\nc"); // the break across the second cut
        textfile::Format format;
        format.encoding = textfile::Encoding(encoding);
        format.lineBreak = textfile::LineBreak::CrLf;
        editor->load(text, format);
        QByteArray whole, pieces;
        QString problem;
        QVERIFY(textfile::encode(text, format, whole, problem));
        // fileBytes returns a callable that passes the encoded bytes to the sink chunk by chunk;
        // joined in order they must equal the single encode above.
        QVERIFY(editor->fileBytes()(
            [&](QByteArrayView chunk) {
                pieces.append(chunk);
                return true;
            },
            problem));
        QCOMPARE(pieces.size(), whole.size());
        QVERIFY(pieces == whole);
    }

    // The kinds of a file's breaks go with the pieces the save cuts, also
    // over several cuts and when a break stands at one.
    void fileBytesKeepMixedBreaks()
    {
        constexpr int kPiece = 1 << 20;
        QByteArray bytes;
        // LF stands twice, so it ends two lines of every four, and the test expects decode to name
        // it as the file's main break. The other kinds survive only through breakKinds.
        const char *breaks[] = {"\n", "\r\n", "\r", "\n"};
        // Line lengths repeat after 97 and breaks after 4. These share no factor, so over 388
        // lines each length meets each entry of the table, and the breaks fall at shifting places
        // in the pieces.
        for (int line = 0; bytes.size() < 3 * kPiece; ++line)
            bytes += QByteArray(line % 97, 'a') + breaks[line % 4];
        // Puts the CR at byte kPiece - 1 and the LF at byte kPiece, so one break straddles that
        // boundary in the file's bytes.
        bytes.insert(kPiece - 1, "\r\n");
        const textfile::Decoded decoded = textfile::decode(bytes);
        QCOMPARE(decoded.format.lineBreak, textfile::LineBreak::Lf);
        // The kinds must be loaded with the text they were decoded from; the text and format alone
        // do not say which break each line had.
        editor->load(decoded.text, decoded.format, decoded.breakKinds);
        QByteArray saved;
        QString problem;
        QVERIFY(editor->fileBytes()(
            [&](QByteArrayView chunk) {
                saved.append(chunk);
                return true;
            },
            problem));
        QCOMPARE(saved.size(), bytes.size());
        QVERIFY(saved == bytes);
    }

    // What an edit took out comes back with the breaks it had: undo and redo
    // leave a mixed-break file's bytes as they were.
    void undoBringsBackBreakKinds_data()
    {
        // A row either deletes a selection of the given length or, with length 0, presses
        // Backspace that many times from the given offset.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<bool>("redoFirst");
        // Lines "l0" .. "l6", each 2 characters and a break (4 offsets a line).
        QTest::newRow("whole lines") << 4 << 12 << 0 << false;
        // Offsets 4 to 15 hold l1, l2 and l3 with their breaks, which are CR LF, CR and LF: one of
        // each kind is taken out and must return in its place.
        QTest::newRow("whole lines, redone and undone") << 4 << 12 << 0 << true;
        // Line l2 has its text at 8 and 9 and its break at 10 and 11, so only a CR goes and l2 and
        // l3 become one line.
        QTest::newRow("one break, lines joined") << 10 << 2 << 0 << false;
        // The text is 26 long, so from offset 5 only 21 are left; a length of 23 selects up to the
        // end.
        QTest::newRow("from inside a line to the end") << 5 << 23 << 0 << true;
        // The caret goes 14, 13, 12, 10, 9, 8, 6, 5: the steps from 12 to 10 and from 8 to 6 each
        // take a whole break, first the CR after l2, then the CR LF after l1.
        QTest::newRow("backspaces over breaks") << 14 << 0 << 7 << true;
    }
    void undoBringsBackBreakKinds()
    {
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(int, backspaces);
        QFETCH(bool, redoFirst);
        const QByteArray bytes = "l0\nl1\r\nl2\rl3\nl4\r\nl5\rl6";
        const textfile::Decoded decoded = textfile::decode(bytes);
        // Guards the test itself: without recorded kinds there would be nothing for undo to
        // restore.
        QVERIFY(!decoded.breakKinds.isEmpty());
        // Builds the bytes a save would write now, so a lost or shifted break kind shows up even
        // where the text looks the same.
        const auto saved = [this] {
            QByteArray out;
            QString problem;
            editor->fileBytes()(
                [&out](QByteArrayView chunk) {
                    out.append(chunk);
                    return true;
                },
                problem);
            return out;
        };
        // The loops below need a real history. At the default depth, undo and its reversal take
        // turns and canUndo stays true after an undo, so undoAll might not end.
        editor->setHistoryDepth(100);
        editor->load(decoded.text, decoded.format, decoded.breakKinds);
        editor->setSelStart(from);
        // Delete without a selection would remove the character behind the caret, so rows that
        // only use Backspace must skip it.
        if (length > 0) {
            editor->setSelLength(length);
            QTest::keyClick(editor, Qt::Key_Delete);
        }
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
        const QByteArray edited = saved();
        // Makes sure the keys changed the file, or the comparisons after undo would prove nothing.
        QVERIFY(edited != bytes);
        const auto undoAll = [this] {
            while (editor->canUndo())
                editor->undoOnce();
        };
        undoAll();
        QCOMPARE(saved(), bytes);
        // Redo must arrive at the same bytes as the first edit, and undoing again must still find
        // the kinds that the redo took out a second time.
        if (redoFirst) {
            while (editor->canRedo())
                editor->redo();
            QCOMPARE(saved(), edited);
            undoAll();
            QCOMPARE(saved(), bytes);
        }
    }

    // At the default depth, undoing after a save leaves the text different from the saved one, so
    // the flag must come back.
    void modifiedFlag()
    {
        QVERIFY(!editor->modified());
        QTest::keyClick(editor, Qt::Key_Z);
        QVERIFY(editor->modified());
        editor->setModified(false);
        editor->undoOnce();
        QVERIFY2(editor->modified(), "an undo is a change too");
    }

    // At the default depth undo swaps the last edit out and in. Moving the caret separates "one"
    // from "two", and the three keys of "two" count as a single edit, so the first undo removes
    // them together.
    void oneLevelOfUndo()
    {
        editor->setSelStart(editor->length());
        QTest::keyClicks(editor, QStringLiteral("one"));
        editor->setSelStart(0);
        QTest::keyClicks(editor, QStringLiteral("two"));
        editor->undoOnce();
        QCOMPARE(editor->line(0), QStringLiteral("ab"));
        // Still true because the next undo would bring the undone edit back.
        QVERIFY(editor->canUndo());
        editor->undoOnce(); // the same edit comes back, no older level is reached
        QCOMPARE(editor->line(0), QStringLiteral("twoab"));
        QCOMPARE(editor->line(3), QStringLiteral("efone"));
    }

    // A deeper history walks back and forth; the modified flag follows it.
    void deepHistoryWithRedo()
    {
        editor->setHistoryDepth(100);
        editor->setSelStart(0);
        editor->replaceSelection(QStringLiteral("X")); // the program's insertion is a step
        QTest::keyClick(editor, Qt::Key_Y);
        editor->setModified(false); // saved
        // The saved state lies between the y and the z, so undo has to stop there and must not
        // take both keys in one step.
        QTest::keyClick(editor, Qt::Key_Z);
        QVERIFY(editor->modified());
        editor->undoOnce();
        QCOMPARE(editor->line(0), QStringLiteral("Xyab"));
        // Undo has reached the text that was marked as saved, which clears the flag; one step
        // further back sets it again, and redo to the same state clears it once more.
        QVERIFY(!editor->modified());
        editor->undoOnce();
        QCOMPARE(editor->line(0), QStringLiteral("Xab"));
        QVERIFY(editor->modified());
        editor->undoOnce();
        QCOMPARE(editor->line(0), QStringLiteral("ab"));
        QVERIFY(!editor->canUndo());
        editor->redo();
        editor->redo();
        QCOMPARE(editor->line(0), QStringLiteral("Xyab"));
        QVERIFY(!editor->modified());
        editor->redo();
        QCOMPARE(editor->line(0), QStringLiteral("Xyzab"));
        QVERIFY(!editor->canRedo());
        // A new edit forgets what could be redone.
        editor->undoOnce();
        QTest::keyClick(editor, Qt::Key_Q);
        QVERIFY(!editor->canRedo());
        QCOMPARE(editor->line(0), QStringLiteral("Xyqab"));
    }

    // A format chosen while a save of the text runs is not in that file: the
    // document stays modified, also when undo comes back to the saved text.
    void formatChosenDuringASaveStaysModified_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("typed"); // during the save too
        QTest::newRow("the format alone") << 1 << false;
        QTest::newRow("one step of undo") << 1 << true;
        QTest::newRow("a deep history") << 100 << true;
    }
    void formatChosenDuringASaveStaysModified()
    {
        QFETCH(int, depth);
        QFETCH(bool, typed);
        editor->setHistoryDepth(depth);
        QTest::keyClick(editor, Qt::Key_Y);
        // Marks the state the running save holds. What follows happens before the save reports
        // back, so setSaved must compare with this point and not with the document as it is by
        // then.
        const Editor::SavePoint point = editor->savePoint();
        if (typed) {
            // Typing at the other end of the text keeps the z apart from the y, so one undo takes
            // out the z and leaves "yab".
            editor->setSelStart(editor->length());
            QTest::keyClick(editor, Qt::Key_Z);
        }
        textfile::Format format = editor->fileFormat();
        format.lineBreak = textfile::LineBreak::Cr;
        format.ownBreaks = false;
        editor->chooseFileFormat(format, false);
        editor->setSaved(point);
        QVERIFY(editor->modified());
        if (typed) {
            editor->undoOnce();
            QCOMPARE(editor->line(0), QStringLiteral("yab"));
            // The text is the saved one again, but the file was written with the earlier line
            // break, so the document must not count as saved.
            QVERIFY(editor->modified());
        }
    }

    // A listener to keyTyped still sees the line without the new character. Return is reported as
    // 13 and Backspace as 8, the latter although it removes text.
    void typedCharactersAreReportedFirst()
    {
        QSignalSpy typed(editor, &Editor::keyTyped);
        QStringList textWhenTyped;
        // The slot runs inside the signal, so it records the line as it was at that moment;
        // reading it after the key would be too late.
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

    // The order smart Enter relies on: keyTyped before the key changes the
    // text, changed after it, with the caret already behind the change.
    void changedComesAfterTheChange()
    {
        QStringList seen;
        connect(editor, &Editor::keyTyped, this,
                [&] { seen << QStringLiteral("typed ") + editor->line(0); });
        connect(editor, &Editor::changed, this, [&] {
            seen << QStringLiteral("changed %1 at %2").arg(editor->line(0)).arg(editor->selStart());
        });
        connect(editor, &Editor::keyReleased, this, [&] { seen << QStringLiteral("released"); });
        editor->setSelStart(1);
        QTest::keyClick(editor, Qt::Key_X);
        // Comparing the whole list also fails on a second changed for one key, or on a signal
        // caused by setSelStart alone. The caret is at 2 because x went in at 1.
        QCOMPARE(seen, QStringList({"typed ab", "changed axb at 2", "released"}));
    }

    // Dead keys and input methods commit characters: each is reported
    // before it is typed, as a key that types it is.
    void committedCharactersAreTypedKeys_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("preedit");
        QTest::newRow("a dead key's letter") << QStringLiteral("ď") << QString();
        QTest::newRow("several at once") << QStringLiteral("ťň") << QString();
        // The preedit is text still being composed. It must not show in line() or move caretPos,
        // so the caret is expected at column 3, behind the committed letter only.
        QTest::newRow("with a new preedit") << QStringLiteral("ó") << QStringLiteral("ˇ");
    }
    void committedCharactersAreTypedKeys()
    {
        QFETCH(QString, commit);
        QFETCH(QString, preedit);
        QSignalSpy typed(editor, &Editor::keyTyped);
        QStringList textWhenTyped;
        connect(editor, &Editor::keyTyped, this, [&] { textWhenTyped << editor->line(0); });
        editor->setSelStart(2);
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(editor, &event);
        QCOMPARE(editor->line(0), QStringLiteral("ab") + commit);
        QCOMPARE(typed.count(), commit.size());
        for (qsizetype i = 0; i < commit.size(); ++i) {
            QCOMPARE(typed.at(i).at(0).value<QChar>(), commit.at(i));
            // Characters of one commit go in singly: for "ťň" the first signal sees "ab" and the
            // second "abť".
            QCOMPARE(textWhenTyped.at(i), QStringLiteral("ab") + commit.left(i));
        }
        QCOMPARE(editor->caretPos(), QPoint(int(2 + commit.size()), 0));
        // One undo takes out the whole commit, even when it held several characters.
        editor->undoOnce();
        QCOMPARE(editor->line(0), QStringLiteral("ab"));
    }

    void tabKeyIsNotTyped()
    {
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(editor->line(0), QStringLiteral("ab"));
    }

    // The caret stands between a and b. Each row sends one key press and gives the full text
    // expected afterwards and whether keyTyped must fire, which here happens only for a line
    // break.
    void enterAndDeleteKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reported");
        const QString broken = QStringLiteral("a\r\nb\r\ncd\r\n\r\nef");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r" << broken << true;
        QTest::newRow("Shift+Enter is a line break, no U+2028")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "\r" << broken << true;
        QTest::newRow("Shift+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << "\r" << broken
            << true;
        QTest::newRow("Ctrl+Enter types nothing")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\r"
            << "ab\r\ncd\r\n\r\nef" << false;
        QTest::newRow("Alt+Enter types nothing")
            << int(Qt::Key_Return) << int(Qt::AltModifier) << "\r"
            << "ab\r\ncd\r\n\r\nef" << false;
        // X11 gives the Delete key the text U+007F.
        QTest::newRow("Delete deletes, is no typed character") << int(Qt::Key_Delete) << 0 << "\x7f"
                                                               << "a\r\ncd\r\n\r\nef" << false;
        // Keys with Ctrl, Alt or Meta that are no command type and delete nothing.
        const QString unchanged = QStringLiteral("ab\r\ncd\r\n\r\nef");
        // Control characters such as U+0004 arrive as the key's text, so a check for empty text
        // would not keep them out. Qt's standard bindings on Linux desktops also use Ctrl+D and
        // Ctrl+K for deleting.
        QTest::newRow("Ctrl+D deletes nothing")
            << int(Qt::Key_D) << int(Qt::ControlModifier) << "\x04" << unchanged << false;
        QTest::newRow("Ctrl+K deletes nothing")
            << int(Qt::Key_K) << int(Qt::ControlModifier) << "\x0b" << unchanged << false;
        QTest::newRow("Alt+U types nothing")
            << int(Qt::Key_U) << int(Qt::AltModifier) << "u" << unchanged << false;
        QTest::newRow("Meta+U types nothing")
            << int(Qt::Key_U) << int(Qt::MetaModifier) << "u" << unchanged << false;
        QTest::newRow("Alt+Backspace deletes nothing, is no typed character")
            << int(Qt::Key_Backspace) << int(Qt::AltModifier) << "\b" << unchanged << false;
    }
    void enterAndDeleteKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, keyText);
        QFETCH(QString, text);
        QFETCH(bool, reported);
        QSignalSpy typed(editor, &Editor::keyTyped);
        editor->setSelStart(1);
        // The event is built by hand so that a row can set key, modifiers and text independently
        // of what a keyboard layout would give.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), keyText);
        QApplication::sendEvent(editor, &press);
        QCOMPARE(editor->text(), text);
        QCOMPARE(typed.count(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(typed.at(0).at(0).value<QChar>(), QChar(13));
    }

    // Each way text comes in, with clipboard or dropped data that holds no text
    // (Qt 6.4's own paste ends the program on data without any format).
    void pasteAndDropTakeTextOnly_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("content");
        // Also tells whether the data should be accepted: "ab", the unchanged line, stands for
        // data without text, and the checks on the drag and on canPaste are derived from it.
        QTest::addColumn<QString>("line0");
        for (const char *route : {"paste", "Shift+Insert", "drop"}) {
            QTest::addRow("%s, no data", route) << route << "none"
                                                << "ab";
            QTest::addRow("%s, an image only", route) << route << "image"
                                                      << "ab";

            // Text goes in at offset 1 between a and b, and the tag and the entity must appear
            // literally instead of being read as HTML.
            QTest::addRow("%s, text", route) << route << "text"
                                             << "a<b>&nbsp;b";
            QTest::addRow("%s, marked-up text as it is", route) << route << "markdown"
                                                                << "a**x**b";
        }
    }
    void pasteAndDropTakeTextOnly()
    {
        QFETCH(QString, route);
        QFETCH(QString, content);
        QFETCH(QString, line0);
        // Makes a fresh object on each call and leaves its ownership to the caller. For "none" no
        // branch applies and the data has no format at all.
        auto makeData = [&content] {
            auto *data = new QMimeData;
            if (content == QLatin1String("image"))
                data->setImageData(QImage(4, 4, QImage::Format_RGB32));
            else if (content == QLatin1String("text"))
                data->setText(QStringLiteral("<b>&nbsp;"));
            else if (content == QLatin1String("markdown")) {
                // Offers markdown beside plain text; the asterisks must survive, so the plain form
                // has to be the one used.
                data->setData(QStringLiteral("text/markdown"), "**x**");
                data->setText(QStringLiteral("**x**"));
            }
            return data;
        };
        editor->setSelStart(1);
        if (route == QLatin1String("drop")) {
            // Drag events only point to the data, so the test keeps it alive until both have been
            // handled. The clipboard in the other branch takes ownership instead.
            std::unique_ptr<QMimeData> data(makeData());
            // The caret was put at offset 1 above, so dropping on its rectangle inserts at the
            // same place as the paste routes.
            const QPoint at = editor->caretRect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(editor->textArea(), &enter);
            // The drop is sent even when the drag was refused, so an image or empty data must
            // leave the text alone here too.
            QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(editor->textArea(), &drop);
            QCOMPARE(enter.isAccepted(), line0 != QLatin1String("ab"));
        } else {
            QGuiApplication::clipboard()->setMimeData(makeData());
            QCOMPARE(editor->canPaste(), line0 != QLatin1String("ab"));
            if (route == QLatin1String("paste"))
                editor->paste();
            else
                QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        }
        QCOMPARE(editor->line(0), line0);
        QCOMPARE(editor->line(1), QStringLiteral("cd"));
    }

private:
    // Owned by the test object, but valid only between init and cleanup; afterwards it dangles
    // until the next init replaces it.
    Editor *editor = nullptr;
};

// Supplies main with a QApplication, which the widget and the clipboard need. The moc file has to
// be included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
