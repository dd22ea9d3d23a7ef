#include "textengine/linestates.h"
#include "textengine/textdocument.h"

#include <QTest>

using textengine::HighlightState;
using textengine::LineStates;
using textengine::StyleSpan;
using textengine::TextDocument;

// Colours "/* ... */" comments, across lines; counts the characters it reads.
class CommentHighlighter : public textengine::Highlighter
{
public:
    mutable qsizetype read = 0;
    HighlightState highlight(QStringView text, HighlightState state,
                             QList<StyleSpan> *spans) const override
    {
        read += text.size();
        qsizetype start = state ? 0 : -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (start < 0 && text.mid(i).startsWith(u"/*")) {
                start = i;
                ++i;
            } else if (start >= 0 && text.mid(i).startsWith(u"*/") && (i > start + 1 || state)) {
                if (spans)
                    spans->append({int(start), int(i + 2 - start), textengine::TextStyle::Comment});
                start = -1;
                ++i;
            }
        }
        if (start >= 0 && spans && start < text.size())
            spans->append({int(start), int(text.size() - start), textengine::TextStyle::Comment});
        return start >= 0 ? 1 : 0;
    }
    HighlightState lineEnd(HighlightState state) const override { return state; }
};

// The states as colouring the whole text from its start gives them.
static QList<HighlightState> reference(const CommentHighlighter &h, const QString &text)
{
    QList<HighlightState> states{0};
    HighlightState s = 0;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        s = h.lineEnd(h.highlight(lines[i], s, nullptr));
        states << s;
    }
    return states;
}

class TestLineStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statesFollowEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        const QString lines = QStringLiteral("a\r\nb /* c\r\nd\r\ne */ f\r\ng\r\nh");
        QTest::newRow("opening a comment") << lines << 0 << 0 << "/*";
        QTest::newRow("closing it early") << lines << 6 << 0 << "*/";
        QTest::newRow("removing its start") << lines << 5 << 2 << "";
        QTest::newRow("a new line inside it") << lines << 12 << 0 << "x\r\ny";
        QTest::newRow("joining lines") << lines << 9 << 5 << "";
        QTest::newRow("replacing everything") << lines << 0 << int(lines.size()) << "/*\r\n";
    }
    void statesFollowEdits()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        TextDocument doc;
        doc.setText(text);
        CommentHighlighter h;
        LineStates states(&doc);
        states.setHighlighter(&h);
        QObject::connect(&doc, &TextDocument::changed, &doc,
                         [&](const textengine::TextChange &c) { states.documentChanged(c); });
        for (qsizetype line = 0; line < doc.lineCount(); ++line)
            states.stateAt(line);
        doc.replace(offset, removed, inserted);
        const QList<HighlightState> expected = reference(h, doc.toString());
        for (qsizetype line = 0; line < doc.lineCount(); ++line)
            QCOMPARE(states.stateAt(line), expected[line]);
    }

    void editColoursOnlyUntilTheStateHolds()
    {
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("line %1 text\r\n").arg(i);
        TextDocument doc;
        doc.setText(text);
        CommentHighlighter h;
        LineStates states(&doc);
        states.setHighlighter(&h);
        QObject::connect(&doc, &TextDocument::changed, &doc,
                         [&](const textengine::TextChange &c) { states.documentChanged(c); });
        QCOMPARE(states.stateAt(10), HighlightState(0));
        QVERIFY2(h.read < 1000, "only the lines before the one asked for are coloured");
        states.stateAt(19999);
        h.read = 0;
        doc.insert(doc.lineStart(500), u"text ");
        QCOMPARE(states.stateAt(19999), HighlightState(0));
        QVERIFY2(h.read < 100, qPrintable(QString::number(h.read)));
        // An edit that changes every state after it colours the rest again.
        doc.insert(doc.lineStart(500), u"/*");
        QCOMPARE(states.stateAt(19999), HighlightState(1));
    }

    void longLineIsColouredFromCheckpoints()
    {
        QString line;
        while (line.size() < 300000)
            line += QStringLiteral("word /* comment */ other ");
        TextDocument doc;
        doc.setText(QStringLiteral("/* start */\r\n") + line + QStringLiteral("\r\nend"));
        CommentHighlighter h;
        LineStates states(&doc);
        states.setHighlighter(&h);
        QObject::connect(&doc, &TextDocument::changed, &doc,
                         [&](const textengine::TextChange &c) { states.documentChanged(c); });

        const auto check = [&](qsizetype from, qsizetype to) {
            QList<StyleSpan> whole;
            h.highlight(doc.lineText(1), states.stateAt(1), &whole);
            QList<StyleSpan> expected;
            for (const StyleSpan &s : whole) {
                const qsizetype a = std::max<qsizetype>(s.start, from);
                const qsizetype b = std::min<qsizetype>(s.start + s.length, to);
                if (a < b)
                    expected.append({int(a - from), int(b - a), s.style});
            }
            const QList<StyleSpan> got = states.spans(1, from, to);
            QCOMPARE(got.size(), expected.size());
            for (qsizetype i = 0; i < got.size(); ++i) {
                QCOMPARE(got[i].start, expected[i].start);
                QCOMPARE(got[i].length, expected[i].length);
            }
        };
        check(150003, 150200);
        check(299000, 300000);
        QCOMPARE(states.stateAt(2), HighlightState(0));

        h.read = 0;
        states.spans(1, 200001, 200200);
        QVERIFY2(h.read < 3 * LineStates::checkpointDistance, qPrintable(QString::number(h.read)));

        // An edit in the middle costs the checkpoints around it.
        doc.insert(doc.lineStart(1) + 100000, u"inserted ");
        h.read = 0;
        QCOMPARE(states.stateAt(2), HighlightState(0));
        states.spans(1, 250000, 250100);
        QVERIFY2(h.read < 4 * LineStates::checkpointDistance, qPrintable(QString::number(h.read)));
        check(100000, 100300);
        check(250000, 250100);

        // A comment left open at the line's end goes on into the next line.
        const qsizetype length = doc.lineLength(1);
        doc.insert(doc.lineStart(1) + length, u"/*");
        QCOMPARE(states.stateAt(2), HighlightState(1));
        check(length - 100, length + 2);

        // A comment open before the line changes its start; the rest of it
        // comes out as before once the comment closes.
        doc.replace(0, 11, u"/* start");
        h.read = 0;
        check(250000, 250100);
        QVERIFY2(h.read < 2 * qsizetype(line.size()), qPrintable(QString::number(h.read)));
        check(0, 100);
        QCOMPARE(states.stateAt(2), HighlightState(1));
    }
};

QTEST_GUILESS_MAIN(TestLineStates)
#include "tst_linestates.moc"
