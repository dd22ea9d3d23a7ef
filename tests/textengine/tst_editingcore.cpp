// The editing core without a window: how edits join into undo steps, commands
// of several replacements, the bounds of the history, and random runs of
// edits, moves, undo and redo against a plain reference.

#include "textengine/editingcore.h"
#include "textengine/textdocument.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using textengine::CaretMove;
using textengine::EditingCore;
using textengine::EditKind;
using textengine::TextDocument;
using textengine::TextEdit;
using textengine::TextSelection;

namespace {

// The text with '|' at the caret and '^' at the anchor when something is
// selected; a break is shown as '\n'.
QString marked(const EditingCore &core)
{
    // Offsets count a break as two characters, so both marks go in while the text still has
    // "\r\n"; shortening the breaks first would shift each offset after them.
    QString text = core.document()->toString();
    if (core.hasSelection())
        text.insert(core.anchor(), u'^');
    // The '^' just inserted pushes the caret one place on when the anchor is before it: anchor 0
    // and position 2 in "0123" put '|' at 3 and give "^01|23". With the anchor after the caret
    // nothing before the caret has moved.
    text.insert(core.position() + (core.hasSelection() && core.anchor() < core.position()), u'|');
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Turns each kind of break into "\r\n". The existing pairs must shrink to "\n" first, or their
// '\r' would count as a break of its own: "a\r\nb\rc" goes through "a\nb\nc" to "a\r\nb\r\nc".
QString crlf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// A plain model of the core on a whole string: the same rules, said simply.
struct Reference
{
    // One undo step, held as the whole text and selection on both sides, so undo only puts a
    // snapshot back and cannot repeat a mistake made in reversing an edit. The offset and inserted
    // fields serve the test for joining alone.
    struct Group
    {
        QString textBefore, textAfter;
        TextSelection before, after;
        EditKind kind;
        qint64 time;
        // Where the step's change starts in textAfter. Joined backspaces move it down; joined
        // typing and deletes leave it.
        qsizetype offset = 0;
        qsizetype inserted = 0;
        // False for steps made by apply and replaceKeeping, which no later edit may join.
        bool single = true;
    };
    QString text;
    qsizetype anchor = 0;
    qsizetype position = 0;
    // The column that vertical moves try to return to; a negative value means none is kept and the
    // next vertical move takes the current one.
    qreal wantedX = -1;
    // Both are stacks with the newest entry at the back: the next step to undo in done, the next
    // to redo in undone.
    std::vector<Group> done, undone;
    int depth = 1;
    // True only from a recorded or joined step until the selection changes, a step is undone or
    // redone, or the text is changed from outside.
    bool mayJoin = false;

    // Needs an offset that is not inside a break: in "ab\r\ncd" 4 gives 4 and 2 gives 0, but 3
    // would find the break at 2 and give a start after itself.
    qsizetype lineStart(qsizetype p) const
    {
        const qsizetype i = text.lastIndexOf(QStringLiteral("\r\n"), p - 1);
        // The test for 0 is needed because the search then began at -1, which Qt takes as the last
        // character, so it may have found a break further on.
        return p == 0 || i < 0 ? 0 : i + 2;
    }
    qsizetype lineEnd(qsizetype p) const
    {
        // Breaks are held as "\r\n" only, so a '\r' is enough to find the end of the line.
        const qsizetype i = text.indexOf(u'\r', p);
        return i < 0 ? text.size() : i;
    }
    // Brings any offset into the text and out of a break, backwards: in "ab\r\ncd" 3 becomes 2,
    // and 99 becomes 6.
    qsizetype valid(qsizetype p) const
    {
        p = std::clamp<qsizetype>(p, 0, text.size());
        return p > 0 && p < text.size() && text[p] == u'\n' ? p - 1 : p;
    }
    // Orders and clamps a range, then widens it so that no break is cut: the start goes back
    // before the '\r', the end goes on past the '\n'. In "a\r\ncd" the range 2 to 3 becomes 1 to
    // 3.
    void normalize(qsizetype &from, qsizetype &to) const
    {
        const qsizetype low = std::clamp<qsizetype>(std::min(from, to), 0, text.size());
        to = std::clamp<qsizetype>(std::max(from, to), low, text.size());
        from = valid(low);
        // An empty range must stay empty. Inside a break its start moves back, and an end moved
        // forward would turn a plain insertion into the removal of the break.
        if (to == low)
            to = from;
        else if (to > 0 && to < text.size() && text[to] == u'\n')
            ++to;
    }
    void setSelection(qsizetype a, qsizetype p, bool keepX = false)
    {
        // The old values are compared with the corrected ones below, so a call that ends at the
        // same selection does not part the typing around it.
        const qsizetype oldA = anchor, oldP = position;
        anchor = valid(a);
        position = valid(p);
        if (!keepX)
            wantedX = -1;
        if (oldA != anchor || oldP != position)
            mayJoin = false;
    }
    void record(Group g)
    {
        // A new step starts from a text that the undone steps do not follow, so they can no longer
        // be redone.
        undone.clear();
        // With one level an Insertion is not kept as a step, and the step before it goes too: its
        // snapshot lacks the inserted text, so undoing it would remove that text as well.
        if (g.kind == EditKind::Insertion && depth == 1) {
            done.clear();
            mayJoin = false;
            return;
        }
        done.push_back(g);
        // The oldest steps leave from the front. Each step has its own snapshots, so the others
        // stay usable.
        while (int(done.size()) > depth)
            done.erase(done.begin());
        // Set for every kind recorded; edit still checks the kind and the single flag before it
        // joins.
        mayJoin = true;
    }
    // Replaces a range and leaves the caret after the new text, joining the last step when the
    // edit carries it on. The time is passed in, so the model sees the same clock as the core.
    void edit(qsizetype from, qsizetype to, const QString &inserted, EditKind kind, qint64 time)
    {
        normalize(from, to);
        const QString add = crlf(inserted);
        // An edit that changes nothing, such as Backspace at the start of the text, leaves the
        // history, the kept column and the chance to join as they were.
        if (from == to && add.isEmpty())
            return;
        bool join = false;
        if (mayJoin && !done.empty()) {
            const Group &g = done.back();
            // The pause is measured from the last edit joined, not from the first, so a long run
            // with short pauses stays one step.
            if (g.kind == kind && g.single && time - g.time < EditingCore::joinInterval) {
                // Typing must go on where the last text ended: after one letter at 4 the next must
                // come at 5. A backspace must end where the last removal began, and a forward
                // delete must start at the same offset again.
                join = (kind == EditKind::Typing && from == to && from == g.offset + g.inserted) ||
                       (kind == EditKind::DeleteBackward && to == g.offset && g.inserted == 0) ||
                       (kind == EditKind::DeleteForward && from == g.offset && g.inserted == 0);
            }
        }
        const QString before = text;
        const TextSelection selBefore{anchor, position};
        text.replace(from, to - from, add);
        anchor = position = valid(from + add.size());
        wantedX = -1;
        // A joined step keeps its textBefore and before, so one undo returns to the start of the
        // run. Nothing needs clearing from undone: it has been empty since the record that set
        // mayJoin.
        if (join) {
            Group &g = done.back();
            if (kind == EditKind::Typing)
                g.inserted += add.size();
            else if (kind == EditKind::DeleteBackward)
                g.offset = from;
            g.textAfter = text;
            g.after = {anchor, position};
            g.time = time;
            mayJoin = true;
        } else {
            record({before, text, selBefore, {anchor, position}, kind, time, from, add.size()});
        }
    }
    // Moves an offset of the old text over a replacement; one inside the removed range goes after
    // the new text. With 3 characters at 2 replaced by 1, offset 1 stays, 3 becomes 3 and 6
    // becomes 4. An offset exactly at a pure insertion goes after it.
    static qsizetype adjusted(qsizetype p, qsizetype at, qsizetype removed, qsizetype inserted)
    {
        if (p < at)
            return p;
        if (p >= at + removed)
            return p + inserted - removed;
        return at + inserted;
    }
    // Unlike edit, this carries the present selection across the change instead of putting the
    // caret after the new text.
    void replaceKeeping(qsizetype from, qsizetype to, const QString &inserted, qint64 time)
    {
        normalize(from, to);
        const QString add = crlf(inserted);
        if (from == to && add.isEmpty())
            return;
        const QString before = text;
        const TextSelection selBefore{anchor, position};
        text.replace(from, to - from, add);
        // The text must already be replaced here: adjusted takes old offsets and returns new ones,
        // and valid checks those against the new text.
        anchor = valid(adjusted(anchor, from, to - from, add.size()));
        position = valid(adjusted(position, from, to - from, add.size()));
        wantedX = -1;
        record({before,
                text,
                selBefore,
                {anchor, position},
                EditKind::Command,
                time,
                from,
                add.size(),
                false});
    }
    void apply(const TextEdit &e, qint64 time)
    {
        const QString before = text;
        const TextSelection selBefore{anchor, position};
        bool changed = false;
        // All offsets refer to the text before the command, so the replacements are made from last
        // to first and none shifts one still to come. This needs them in text order and not
        // overlapping.
        for (auto it = e.replacements.rbegin(); it != e.replacements.rend(); ++it) {
            qsizetype from = it->offset, to = it->offset + it->length;
            normalize(from, to);
            const QString add = crlf(it->text);
            if (from == to && add.isEmpty())
                continue;
            text.replace(from, to - from, add);
            changed = true;
        }
        // A command that changes nothing leaves no step and does not set its selection either.
        if (!changed)
            return;
        // These offsets refer to the text after the command and may lie past its end or inside a
        // break, so valid corrects them.
        anchor = valid(e.selectionAfter.anchor);
        position = valid(e.selectionAfter.position);
        wantedX = -1;
        record({before, text, selBefore, {anchor, position}, EditKind::Command, time, 0, 0, false});
    }
    // Moves the last step of from to to, and the text to before or after it.
    void walk(std::vector<Group> &from, std::vector<Group> &to, bool forward)
    {
        // With nothing to undo or redo, the kept column and mayJoin stay untouched too.
        if (from.empty())
            return;
        to.push_back(from.back());
        from.pop_back();
        // The step is read from its new place, since the entry it was copied from is gone after
        // pop_back.
        const Group &g = to.back();
        text = forward ? g.textAfter : g.textBefore;
        const TextSelection s = forward ? g.after : g.before;
        anchor = s.anchor;
        position = s.position;
        wantedX = -1;
        // Typing right after an undo or redo starts a step of its own, even at the offset where
        // the last step on the stack ended.
        mayJoin = false;
    }
    void undo() { walk(done, undone, false); }
    void redo() { walk(undone, done, true); }
    qsizetype next(qsizetype p) const
    {
        if (p >= text.size())
            return p;
        // A break counts as one character for the caret, so the step over it is two offsets;
        // previous does the same from the other side.
        return text[p] == u'\r' ? p + 2 : p + 1;
    }
    qsizetype previous(qsizetype p) const
    {
        if (p == 0)
            return 0;
        return text[p - 1] == u'\n' ? p - 2 : p - 1;
    }
    // Backspace or Delete: the selection, else one character (a break whole).
    void deleteChar(bool forward, qint64 time)
    {
        const qsizetype a = std::min(anchor, position);
        const qsizetype b = std::max(anchor, position);
        if (a != b) {
            // Removing a selection is a Command, so backspaces after it do not join it.
            edit(a, b, QString(), EditKind::Command, time);
            return;
        }
        // At either end of the text previous or next returns the offset itself; the range is then
        // empty and edit does nothing.
        const qsizetype from = forward ? a : previous(a);
        const qsizetype to = forward ? next(a) : a;
        const EditKind kind = forward ? EditKind::DeleteForward : EditKind::DeleteBackward;
        // Only a break is two offsets wide here. Its removal is a Command and so parts a run of
        // backspaces or deletes in two.
        edit(from, to, QString(), to - from == 2 ? EditKind::Command : kind, time);
    }
    void movePage(int direction, bool select)
    {
        const qsizetype start = lineStart(position);
        // The number of breaks before the line's start is the line's index, counted from 0.
        const qsizetype line = text.left(start).count(QStringLiteral("\r\n"));
        const qsizetype count = text.count(QStringLiteral("\r\n")) + 1;
        const qsizetype target = std::clamp<qsizetype>(line + direction * 3, 0, count - 1);
        // The column is kept even if the page move cannot go anywhere, whereas moveLines returns
        // before keeping one on the first or last line.
        if (wantedX < 0)
            wantedX = qreal(position - start);
        if (target != line)
            moveTo(target, select);
    }
    void moveLines(int lines, bool select)
    {
        const qsizetype start = lineStart(position);
        const qsizetype line = text.left(start).count(QStringLiteral("\r\n"));
        const qsizetype count = text.count(QStringLiteral("\r\n")) + 1;
        const qsizetype target = std::clamp<qsizetype>(line + lines, 0, count - 1);
        if (target == line) {
            // On the first or last line a selecting move goes on to the start or end of the text
            // and drops the kept column, as keepX is not passed. Without selecting, nothing
            // happens.
            if (select)
                setSelection(anchor, lines < 0 ? 0 : text.size());
            return;
        }
        if (wantedX < 0)
            wantedX = qreal(position - start);
        moveTo(target, select);
    }
    // To line target at the x kept.
    void moveTo(qsizetype target, bool select)
    {
        qsizetype targetStart = 0;
        // The callers clamp target to the lines there are, so each search finds a break.
        for (qsizetype i = 0; i < target; ++i)
            targetStart = text.indexOf(QStringLiteral("\r\n"), targetStart) + 2;
        const qsizetype length = lineEnd(targetStart) - targetStart;
        // A short line only limits the caret, not wantedX: from column 5 a line of 2 characters
        // gives column 2, and a longer one after it gives column 5 again.
        const qsizetype to = targetStart + std::clamp<qsizetype>(qRound64(wantedX), 0, length);
        setSelection(select ? anchor : to, to, true);
    }
};

// Columns one unit wide, pages of three lines.
class ColumnGeometry : public textengine::LineGeometry
{
public:
    explicit ColumnGeometry(const TextDocument *document) : m_document(document) {}
    // With x equal to the column, the core's kept x can be compared with the plain column that
    // Reference keeps.
    qreal xOfColumn(qsizetype, qsizetype column) override { return qreal(column); }
    qsizetype columnAt(qsizetype line, qreal x) override
    {
        return std::clamp<qsizetype>(qRound64(x), 0, m_document->lineLength(line));
    }
    // Must equal the 3 in Reference::movePage, or the page moves of the two would differ.
    qsizetype pageLines() override { return 3; }

private:
    const TextDocument *m_document;
};

// The length counts draws, not characters, since a drawn "\r\n" adds two. Breaks come in both
// forms so that their conversion is tried as well.
QString randomText(QRandomGenerator &rng, int length, bool breaks)
{
    // Each entry is a single UTF-16 unit, which lets Reference step over a character by adding
    // one.
    static const char16_t alphabet[] = u"ab x<>.\t\u00e9";
    QString text;
    for (int i = 0; i < length; ++i) {
        // The size of the array includes the closing null character, so one is taken off to keep
        // it out of the text.
        if (breaks && rng.bounded(6) == 0)
            text += rng.bounded(2) ? QStringLiteral("\n") : QStringLiteral("\r\n");
        else
            text += QChar(alphabet[rng.bounded(int(std::size(alphabet)) - 1)]);
    }
    return text;
}

} // namespace

// Fixed cases compare the core with written results, and randomRuns compares it with Reference
// after each step. Qt Test runs the private slots and feeds each slot the rows of its "_data"
// partner. The tests share m_now, so one that depends on time calls useClock first.
class TestEditingCore : public QObject
{
    Q_OBJECT

    qint64 m_now = 0;

    // A core over doc with the test's clock.
    void useClock(EditingCore &core)
    {
        m_now = 1000;
        // The lambda reads m_now at each call, so a test lets time pass simply by adding to it.
        core.setClock([this] { return m_now; });
    }

private Q_SLOTS:
    // Ops: a letter types it, '<' '>' move the caret, 'B' Backspace, 'D'
    // Delete, 'E' Enter, 'P' pastes "pq", 'S' selects the first two
    // characters, 'W' waits 600 ms, 'w' waits 100 ms. Then one undo.
    void joining_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("afterUndo");
        QTest::newRow("typing joins") << "abc"
                                      << "0123|";
        // The waiting op adds its own 10 ms and 'c' another 10, so 'c' comes 620 ms after 'b', too
        // late to join.
        QTest::newRow("a pause parts typing") << "abWc"
                                              << "0123ab|";
        // Here the letters are 120 ms apart, which is near enough to join.
        QTest::newRow("short pauses keep it whole") << "awbwc"
                                                    << "0123|";
        // The caret comes back to where typing ended, so the offset alone would allow joining; the
        // move itself has to prevent it.
        QTest::newRow("a move between parts typing") << "ab<>c"
                                                     << "0123ab|";
        QTest::newRow("backspaces join") << "BBB"
                                         << "0123|";
        // Three moves take the caret from 4 to 1, and the two deletes remove "1" and "2". The
        // caret does not move between them, and one undo brings both back.
        QTest::newRow("deletes join") << "<<<DD"
                                      << "0|123";
        QTest::newRow("typing after backspace is its own") << "BBx"
                                                           << "01|";
        QTest::newRow("backspace after typing is its own") << "abB"
                                                           << "0123ab|";
        QTest::newRow("Enter stands alone") << "abE"
                                            << "0123ab|";
        QTest::newRow("typing after Enter is its own") << "Ecd"
                                                       << "0123\n|";
        QTest::newRow("typing after a paste is its own") << "Px"
                                                         << "0123pq|";
        // The 'x' replaces "01" and 'y' joins it, so one undo brings back the text and also the
        // selection from 0 to 2.
        QTest::newRow("typing over a selection and on") << "Sxy"
                                                        << "^01|23";
    }
    void joining()
    {
        QFETCH(QString, ops);
        QFETCH(QString, afterUndo);
        TextDocument doc;
        doc.setText(QStringLiteral("0123"));
        EditingCore core(&doc);
        useClock(core);
        core.setCaret(4);
        for (QChar op : ops) {
            // Each op takes 10 ms, so without a waiting op the edits are close enough in time to
            // join, and only the other rules can part them.
            m_now += 10;
            switch (op.unicode()) {
            case '<':
                core.move(CaretMove::PreviousChar, false);
                break;
            case '>':
                core.move(CaretMove::NextChar, false);
                break;
            case 'B':
                core.deleteBackward();
                break;
            case 'D':
                core.deleteForward();
                break;
            case 'E':
                core.breakLine();
                break;
            case 'P':
                core.insert(u"pq", EditKind::Paste);
                break;
            case 'S':
                core.setSelection(0, 2);
                break;
            case 'W':
                m_now += 600;
                break;
            case 'w':
                m_now += 100;
                break;
            default:
                core.type(QString(op));
            }
        }
        core.undo();
        QCOMPARE(marked(core), afterUndo);
    }

    void commandIsOneStep()
    {
        TextDocument doc;
        doc.setText(QStringLiteral("one\r\ntwo\r\nthree"));
        EditingCore core(&doc);
        core.setSelection(0, 8);
        // Indent the first two lines: two replacements, offsets of the text before.
        TextEdit indent;
        // The second offset is 5, the start of "two" in the old text; after the first indent that
        // line would start at 7.
        indent.replacements = {{0, 0, QStringLiteral("  ")}, {5, 0, QStringLiteral("  ")}};
        // The selection ended at 8, and four spaces came in before that point.
        indent.selectionAfter = {0, 12};
        core.apply(indent);
        QCOMPARE(marked(core), QStringLiteral("^  one\n  two|\nthree"));
        core.undo();
        QCOMPARE(marked(core), QStringLiteral("^one\ntwo|\nthree"));
        // No second step may be left, although two replacements were made.
        QVERIFY(!core.canUndo());
        core.redo();
        QCOMPARE(marked(core), QStringLiteral("^  one\n  two|\nthree"));
    }

    // A range that starts or ends inside a break takes the whole break.
    void rangesKeepBreaksWhole()
    {
        TextDocument doc;
        doc.setText(QStringLiteral("ab\r\ncd"));
        EditingCore core(&doc);
        // Offset 3 is between the '\r' at 2 and the '\n' at 3, so the text goes in at 2, before
        // the break.
        core.edit(3, 3, u"x", EditKind::Command);
        QCOMPARE(marked(core), QStringLiteral("abx|\ncd"));
        core.edit(1, 3, QString(), EditKind::Command);
        QCOMPARE(marked(core), QStringLiteral("a|\ncd"));
        // The break is now at 1 and 2, so this range starts inside it; the start moves back to 1
        // and the break goes whole.
        core.replace(2, 3, u"Z");
        QCOMPARE(doc.toString(), QStringLiteral("aZcd"));
        core.undo();
        QCOMPARE(doc.toString(), QStringLiteral("a\r\ncd"));
    }

    void historyIsBounded()
    {
        TextDocument doc;
        EditingCore core(&doc);
        useClock(core);
        core.setHistoryDepth(5);
        for (int i = 0; i < 8; ++i) {
            // A second between the digits keeps each one a step of its own.
            m_now += 1000;
            core.type(QString::number(i));
        }
        int undos = 0;
        while (core.canUndo()) {
            core.undo();
            ++undos;
        }
        QCOMPARE(undos, 5);
        // Five of the eight steps were kept, so the digits of the three dropped ones stay in the
        // text.
        QCOMPARE(doc.toString(), QStringLiteral("012"));
        while (core.canRedo())
            core.redo();
        QCOMPARE(doc.toString(), QStringLiteral("01234567"));

        // Past its characters the history drops its oldest steps, never the newest.
        core.setHistoryDepth(1000);
        core.setHistoryCharacterLimit(100);
        core.setCaret(0);
        core.replace(0, doc.length(), QString(300, u'x'));
        // This step alone is far past the limit of 100, yet it must remain; the steps before it
        // go, so one undo gives the 300 x and there is nothing more to undo.
        core.replace(0, 300, QString(300, u'y'));
        QVERIFY(core.historyCharacters() <= 100 + 300);
        core.undo();
        QCOMPARE(doc.toString(), QString(300, u'x'));
        QVERIFY(!core.canUndo());
    }

    // A deep history made one level again (the option turned off) keeps one
    // step: the next to redo when there is one, else the last done.
    void historyMadeShallower()
    {
        TextDocument doc;
        EditingCore core(&doc);
        useClock(core);
        core.setHistoryDepth(10);
        for (int i = 0; i < 4; ++i) {
            m_now += 1000;
            core.type(QString::number(i));
        }
        core.undo();
        core.undo();
        core.undo();
        // The text is "0" here, with one step done and three undone. The step that types "1" is
        // the one kept, so the step for "0" can no longer be undone.
        core.setHistoryDepth(1);
        QVERIFY(!core.canUndo());
        core.redo();
        QCOMPARE(doc.toString(), QStringLiteral("01"));
        QVERIFY(!core.canRedo());
        core.undo();
        QCOMPARE(doc.toString(), QStringLiteral("0"));
        QVERIFY(!core.canUndo());
    }

    // Undo and redo tell when they are back at the saved text, also once the
    // oldest steps are gone.
    void cleanState()
    {
        TextDocument doc;
        EditingCore core(&doc);
        useClock(core);
        core.setHistoryDepth(2);
        core.markClean();
        core.type(u"a");
        QVERIFY(!core.isClean());
        core.undo();
        QVERIFY(core.isClean());
        core.redo();
        core.markClean();
        // Only 10 ms pass, so time would allow 'b' to join 'a'; joining would lose the saved state
        // as a place to stop at.
        m_now += 10;
        core.type(u"b"); // does not join the saved step
        core.undo();
        QCOMPARE(doc.toString(), QStringLiteral("a"));
        QVERIFY(core.isClean());
        core.redo();
        m_now += 1000;
        core.type(u"c"); // "a" falls out of the history
        // With a depth of 2 the steps for 'b' and 'c' remain, and undoing both ends at the saved
        // "a".
        core.undo();
        core.undo();
        QCOMPARE(doc.toString(), QStringLiteral("a"));
        QVERIFY(core.isClean());
        doc.insert(0, u"!");
        QVERIFY(!core.isClean());
    }

    void insertionsAndOutsideChanges()
    {
        TextDocument doc;
        EditingCore core(&doc);
        core.type(u"ab");
        core.insert(u"<br>", EditKind::Insertion);
        QVERIFY(!core.canUndo()); // one level: the program's insertion is not undone
        core.setHistoryDepth(100);
        core.type(u"c");
        core.insert(u"<br>", EditKind::Insertion);
        // With more than one level the insertion is a step like others, so this removes only the
        // second "<br>".
        core.undo();
        QCOMPARE(doc.toString(), QStringLiteral("ab<br>c"));
        QVERIFY(core.canUndo());
        doc.insert(0, u"!");
        QVERIFY(!core.canUndo());
        QVERIFY(!core.canRedo());
        // The caret was at 7, after "ab<br>c", and the character inserted before it moves it on by
        // one.
        QCOMPARE(core.position(), 8);
    }

    // Few replacements are made one by one, many close together as one change
    // of their range: the same text, the selection after, one undo and redo.
    void applyManyReplacements_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("one by one") << 3;
        QTest::newRow("as one range") << 300;
    }
    void applyManyReplacements()
    {
        QFETCH(int, lines);
        QString text, expected;
        TextEdit edit;
        for (int i = 0; i < lines; ++i) {
            const QString line = QStringLiteral("line %1").arg(i);
            const qsizetype at = text.size();
            text += line + QStringLiteral("\r\n");
            // Every other line gets a level, every third loses its "line".
            if (i % 3 == 0) {
                // The new text has a bare "\n" on purpose: the expected text has "\r\n" there, so
                // the command must convert it.
                edit.replacements.push_back({at, 4, QStringLiteral("L\nL")});
                expected += QStringLiteral("L\r\nL") + line.mid(4) + QStringLiteral("\r\n");
            } else if (i % 2 == 0) {
                edit.replacements.push_back({at, 0, QStringLiteral("    ")});
                expected += QStringLiteral("    ") + line + QStringLiteral("\r\n");
            } else {
                expected += line + QStringLiteral("\r\n");
            }
        }
        // Offset 3 is just after the break in the first line's "L\r\nL", a place where the
        // selection may stand unchanged.
        edit.selectionAfter = {3, qsizetype(expected.size())};
        TextDocument doc;
        doc.setText(text);
        EditingCore core(&doc);
        core.setHistoryDepth(10);
        int changes = 0;
        connect(&doc, &TextDocument::changed, this, [&changes] { ++changes; });
        core.apply(edit);
        QCOMPARE(doc.toString(), expected);
        QCOMPARE(core.anchor(), 3);
        QCOMPARE(core.position(), expected.size());
        // The count of signals shows which way was taken: 3 lines make two replacements and two
        // changes, 300 lines must make one change.
        QCOMPARE(changes, lines > 100 ? 1 : int(edit.replacements.size()));
        core.undo();
        QCOMPARE(doc.toString(), text);
        core.redo();
        QCOMPARE(doc.toString(), expected);
    }

    // Signals come once an edit is complete: the caret is after it then.
    void textChangedAfterTheCaret()
    {
        TextDocument doc;
        doc.setText(QStringLiteral("abc"));
        EditingCore core(&doc);
        QList<qsizetype> caretWhenChanged;
        connect(&core, &EditingCore::textChanged, this,
                [&] { caretWhenChanged << core.position(); });
        TextEdit edit;
        edit.replacements = {{0, 1, QStringLiteral("X")}, {2, 1, QStringLiteral("YY")}};
        edit.selectionAfter = {4, 4};
        core.apply(edit);
        // One entry shows that the two replacements gave one signal, and its value 4 that the
        // selection was already set by then.
        QCOMPARE(caretWhenChanged, QList<qsizetype>{4});
        QCOMPARE(doc.toString(), QStringLiteral("XbYY"));
    }

    void randomRuns_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("depth");
        // The seeds are fixed, so a failing run can be repeated. Depth 1 also takes the path in
        // record where an Insertion is not kept.
        QTest::newRow("one level") << 1u << 1;
        QTest::newRow("three levels") << 2u << 3;
        QTest::newRow("deep history") << 3u << 1000;
    }
    void randomRuns()
    {
        QFETCH(quint32, seed);
        QFETCH(int, depth);
        // The variable multiplies the length of the run. Unset it reads as 0, which max raises to
        // 1.
        const int steps = 3000 * std::max(1, qEnvironmentVariableIntValue("KALTO_RANDOM_FACTOR"));
        qInfo("seed %u, %d steps", seed, steps);
        QRandomGenerator rng(seed);
        TextDocument doc;
        EditingCore core(&doc);
        useClock(core);
        ColumnGeometry geometry(&doc);
        core.setGeometry(&geometry);
        core.setHistoryDepth(depth);
        Reference ref;
        ref.depth = depth;
        const QString initial = randomText(rng, 40, true);
        doc.setText(initial);
        ref.text = crlf(initial);

        for (int step = 0; step < steps; ++step) {
            // The two time steps lie on either side of the joining interval, so runs of edits are
            // both joined and parted.
            m_now += rng.bounded(4) == 0 ? 600 : 20;
            const qsizetype size = ref.text.size();
            // The end of the text is included, and offsets inside a break are drawn too, so the
            // core's corrections are tried as well.
            const auto offset = [&] { return qsizetype(rng.bounded(int(size + 1))); };
            const bool select = rng.bounded(3) == 0;
            QString what;
            switch (rng.bounded(22)) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const QString t = randomText(rng, 1 + rng.bounded(2), false);
                what = QStringLiteral("type");
                core.type(t);
                ref.edit(std::min(ref.anchor, ref.position), std::max(ref.anchor, ref.position), t,
                         EditKind::Typing, m_now);
                break;
            }
            case 4:
                what = QStringLiteral("enter");
                core.breakLine();
                ref.edit(std::min(ref.anchor, ref.position), std::max(ref.anchor, ref.position),
                         QStringLiteral("\r\n"),
                         ref.anchor != ref.position ? EditKind::Command : EditKind::LineBreak,
                         m_now);
                break;
            case 5:
            case 6:
                what = QStringLiteral("backspace");
                core.deleteBackward();
                ref.deleteChar(false, m_now);
                break;
            case 7:
                what = QStringLiteral("delete");
                core.deleteForward();
                ref.deleteChar(true, m_now);
                break;
            case 8: {
                // The text may be empty: the insertion then removes the selection, or does nothing
                // if there is none.
                const QString t = randomText(rng, rng.bounded(6), true);
                const EditKind kind = rng.bounded(2) ? EditKind::Paste : EditKind::Insertion;
                what = QStringLiteral("insert");
                core.insert(t, kind);
                ref.edit(std::min(ref.anchor, ref.position), std::max(ref.anchor, ref.position), t,
                         kind, m_now);
                break;
            }
            case 9: {
                qsizetype from = offset(), to = offset();
                if (from > to)
                    std::swap(from, to);
                const QString t = randomText(rng, rng.bounded(4), true);
                what = QStringLiteral("replace");
                core.replace(from, to, t);
                ref.replaceKeeping(from, to, t, m_now);
                break;
            }
            case 10: {
                // Non-overlapping replacements in text order.
                TextEdit edit;
                qsizetype at = 0;
                for (int i = 0; i < 3 && at <= size; ++i) {
                    const qsizetype from = at + rng.bounded(int(size - at + 1));
                    // At most 3 characters and not past the end, so a replacement can be a pure
                    // insertion, a removal or both.
                    const qsizetype length =
                        rng.bounded(int(std::min<qsizetype>(3, size - from) + 1));
                    edit.replacements.push_back(
                        {from, length, randomText(rng, rng.bounded(3), true)});
                    at = from + length + 2; // never in the same break as the one before
                }
                // Drawn from the old size, these offsets may lie past the end of the new text and
                // so also try the clamping.
                edit.selectionAfter = {offset(), offset()};
                what = QStringLiteral("apply");
                core.apply(edit);
                ref.apply(edit, m_now);
                break;
            }
            case 11:
            case 12:
                what = QStringLiteral("undo");
                core.undo();
                ref.undo();
                break;
            case 13:
                what = QStringLiteral("redo");
                core.redo();
                ref.redo();
                break;
            case 14: {
                what = QStringLiteral("select");
                const qsizetype a = offset(), p = offset();
                core.setSelection(a, p);
                ref.setSelection(a, p);
                break;
            }
            case 15:
            case 16: {
                const int lines = rng.bounded(2) ? 1 : -1;
                what = QStringLiteral("line move");
                core.move(lines > 0 ? CaretMove::LineDown : CaretMove::LineUp, select);
                ref.moveLines(lines, select);
                break;
            }
            case 17: {
                what = QStringLiteral("char move");
                const bool forward = rng.bounded(2);
                core.move(forward ? CaretMove::NextChar : CaretMove::PreviousChar, select);
                // Without selecting, a character move from a selection only goes to its edge on
                // that side and does not step further.
                const bool collapse = !select && ref.anchor != ref.position;
                const qsizetype to =
                    collapse ? (forward ? std::max(ref.anchor, ref.position)
                                        : std::min(ref.anchor, ref.position))
                             : (forward ? ref.next(ref.position) : ref.previous(ref.position));
                ref.setSelection(select ? ref.anchor : to, to);
                break;
            }
            case 18: {
                what = QStringLiteral("line end");
                const bool end = rng.bounded(2);
                core.move(end ? CaretMove::LineEnd : CaretMove::LineStart, select);
                const qsizetype to = end ? ref.lineEnd(ref.position) : ref.lineStart(ref.position);
                ref.setSelection(select ? ref.anchor : to, to);
                break;
            }
            case 20: {
                what = QStringLiteral("page move");
                const int direction = rng.bounded(2) ? 1 : -1;
                core.move(direction > 0 ? CaretMove::PageDown : CaretMove::PageUp, select);
                ref.movePage(direction, select);
                break;
            }
            case 21: {
                // A word move goes the right way and never past the next line's start.
                what = QStringLiteral("word move");
                const bool forward = rng.bounded(2);
                const qsizetype from = ref.position;
                core.move(forward ? CaretMove::NextWord : CaretMove::PreviousWord, select);
                // Reference has no rule for words, so the core's own result is checked against
                // bounds and then taken over to keep the two in step.
                const qsizetype to = core.position();
                if (forward) {
                    const qsizetype lineEnd = ref.lineEnd(from);
                    QVERIFY(from == ref.text.size() ? to == from
                                                    : to > from && to <= ref.next(lineEnd));
                } else {
                    const qsizetype lineStart = ref.lineStart(from);
                    QVERIFY(from == 0 ? to == 0 : to < from && to >= ref.previous(lineStart));
                }
                ref.setSelection(select ? ref.anchor : to, to);
                break;
            }
            case 19: {
                // Three of four draws are skipped, checks included, as nothing has changed;
                // otherwise the history would be emptied too often to grow deep.
                if (rng.bounded(4))
                    continue;
                // A change from outside forgets the history.
                const qsizetype at = ref.valid(offset());
                const QString t = randomText(rng, 1 + rng.bounded(3), false);
                what = QStringLiteral("outside");
                doc.insert(at, t);
                // In an empty text the caret stays at 0, whereas adjusted would carry it past the
                // insertion. The kept column is dropped in this case only.
                if (ref.text.isEmpty()) {
                    ref.anchor = ref.position = 0;
                    ref.wantedX = -1;
                } else {
                    ref.anchor = Reference::adjusted(ref.anchor, at, 0, t.size());
                    ref.position = Reference::adjusted(ref.position, at, 0, t.size());
                }
                ref.text.insert(at, t);
                ref.done.clear();
                ref.undone.clear();
                ref.mayJoin = false;
                break;
            }
            }
            // The step and its operation go into each message, which with the seed printed at the
            // start leads back to the failing edit.
            const QString where = QStringLiteral("step %1 (%2)").arg(step).arg(what);
            QVERIFY2(doc.toString() == ref.text, qPrintable(where));
            QVERIFY2(core.anchor() == ref.anchor && core.position() == ref.position,
                     qPrintable(where + QStringLiteral(": selection %1,%2, expected %3,%4")
                                            .arg(core.anchor())
                                            .arg(core.position())
                                            .arg(ref.anchor)
                                            .arg(ref.position)));
            // Comparing this after each step shows a step wrongly joined or dropped as soon as one
            // of the stacks runs empty.
            QVERIFY2(core.canUndo() == !ref.done.empty() && core.canRedo() == !ref.undone.empty(),
                     qPrintable(where));
            // Keeps the text short, since Reference copies all of it for each step. The new text
            // starts with no selection and no history, so the model is reset to match.
            if (doc.length() > 400) {
                doc.setText(randomText(rng, 40, true));
                ref.text = doc.toString();
                ref.anchor = ref.position = 0;
                ref.wantedX = -1;
                ref.done.clear();
                ref.undone.clear();
                ref.mayJoin = false;
            }
        }
    }
};

// The guiless main starts no window system, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestEditingCore)
#include "tst_editingcore.moc"
