// The editing moves over short texts. A text is written with its selection:
// "«" where the selection's anchor stands (left out for a caret alone) and
// "|" where the caret is; a move's result is written the same way, or as "-"
// when the move has nothing to do.

#include "editing/bracketmatch.h"
#include "editing/closingtags.h"
#include "editing/commenttoggle.h"
#include "editing/editoroptions.h"
#include "editing/indentation.h"
#include "editing/linecommands.h"
#include "editing/sourcetext.h"
#include "editing/viewoptions.h"
#include "settings/settingsini.h"
#include "tests/support/markedtext.h"
#include "textengine/highlighters.h"
#include "textengine/textdocument.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using textengine::Language;
using textengine::Place;
using textengine::TextDocument;
using textengine::TextEdit;
using textengine::TextSelection;

// Drives functions that turn a document and a selection into an optional edit, or that ask about
// the text around a caret, and compares their results with tables. In the table tests of moves, a
// marked text is parsed into a fresh document, the move computes its edit from that document, and
// the edit is applied and written back as a marked text to compare. Language tests wrap the
// document in a SourceText with the highlighter picked by name. One test sends options through an
// ini file, and the last one applies moves to random texts and checks that their counterparts
// restore them. Rows share no document, so their order does not matter.
Q_DECLARE_METATYPE(textengine::Language)
Q_DECLARE_METATYPE(textengine::Place)

namespace {

// A text without its marks and the selection in it, as offsets into that bare text. The random
// test also uses it for the result of an edit.
struct Written
{
    QString text;
    TextSelection selection;
};

// Splits a written text into what a move works on: "a«bc|d" gives "abcd" with the anchor at 1 and
// the position at 3.
Written parse(const QString &written)
{
    // The offset is negative when there is no "«". The anchor then falls on the caret, which makes
    // the selection empty instead of reaching back to some other place.
    const MarkedText m(written);
    return {m.text, {m.offset >= 0 ? m.offset : m.caret, m.caret}};
}

// The text and selection written back with their marks, breaks as "\n".
QString write(const QString &text, TextSelection s)
{
    // Marks go into a copy, the one at the higher offset first, since an insertion shifts what
    // follows it. With anchor 1 and position 3 in "abcd", "|" goes in at 3 and "«" at 1, giving
    // "a«bc|d"; the other way round, "|" would land one character too early.
    QString out = text;
    if (s.anchor != s.position) {
        // A backward selection has its anchor behind the caret, so "«" is the mark to insert
        // first. Keeping the two cases apart lets a row notice a move that turns the selection
        // round.
        if (s.anchor > s.position) {
            out.insert(s.anchor, u'«');
            out.insert(s.position, u'|');
        } else {
            out.insert(s.position, u'|');
            out.insert(s.anchor, u'«');
        }
    } else {
        // An empty selection is written as a caret alone, the same form that parse reads without
        // "«".
        out.insert(s.position, u'|');
    }
    // Breaks are shortened after the marks are in, because the offsets count "\r\n" as two
    // characters. A mark standing between the two would keep that break from being found.
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The edit applied to the document, written back; "-" for no edit. Also
// checks what the edit promises: replacements in order, none overlapping.
QString applied(TextDocument &doc, const std::optional<TextEdit> &edit)
{
    // No edit is told apart from an edit that leaves the text as it was: the first gives "-", the
    // second the text with its marks.
    if (!edit)
        return QStringLiteral("-");
    // Starting at 1 compares neighbours and runs zero times for an empty or single list, with no
    // subtraction from an unsigned size.
    for (size_t k = 1; k < edit->replacements.size(); ++k) {
        const auto &a = edit->replacements[k - 1];
        const auto &b = edit->replacements[k];
        // Touching is allowed: after a replacement at 2 of length 3, the next may start at 5 but
        // not at 4. The text returned on failure matches no expected result, so the comparison
        // fails and shows it.
        if (a.offset + a.length > b.offset)
            return QStringLiteral("overlapping replacements");
    }
    // Offsets refer to the text before the edit. Working from the last replacement to the first
    // keeps the earlier offsets valid while the text behind them changes length.
    for (auto it = edit->replacements.rbegin(); it != edit->replacements.rend(); ++it)
        doc.replace(it->offset, it->length, it->text);
    // The selection after the edit is given in offsets of the changed text, so it is written only
    // once all replacements are in.
    return write(doc.toString(), edit->selectionAfter);
}

using Move = std::function<std::optional<TextEdit>(const TextDocument &, TextSelection)>;

// What the move makes of a text written with its selection, written back.
QString outcome(const QString &before, const Move &move)
{
    // The move sees the document as const and only describes its change; applied then carries it
    // out on the same document. Both steps need the document to hold the text the offsets were
    // counted in.
    const Written w = parse(before);
    TextDocument doc;
    doc.setText(w.text);
    const std::optional<TextEdit> edit = move(doc, w.selection);
    return applied(doc, edit);
}

// Picks the highlighter for a language named in the test data. The caller does not own what it
// gets. Null stands for plain text, and a name not listed here falls through to HTML, so a
// misspelt one would quietly be tested as a page.
const textengine::Highlighter *highlighterFor(const QString &language)
{
    if (language == QLatin1String("css"))
        return &textengine::cssHighlighter();
    if (language == QLatin1String("js"))
        return &textengine::javaScriptHighlighter();
    if (language == QLatin1String("txt"))
        return nullptr;
    return &textengine::htmlHighlighter(); // html and php
}

} // namespace

// Has no members and no setup between tests: whatever a test needs is built inside it, so a single
// row can be run alone.
class TestMoves : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls a slot ending in _data first and then the slot of the same name once for each
    // row it added. A slot without such a partner runs once.
    void context_data();
    void context();
    void lineCommands_data();
    void lineCommands();
    void indentation_data();
    void indentation();
    void comments_data();
    void comments();
    void closing_data();
    void closing();
    void closingInALongLine();
    void brackets_data();
    void brackets();
    void editorOptions();
    void randomMovesUndoEachOther_data();
    void randomMovesUndoEachOther();
};

// The language column names the highlighter of the whole text, while the expected language is the
// one at the caret; a page can therefore expect CSS, JavaScript or PHP.
void TestMoves::context_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Language>("expectedLanguage");
    QTest::addColumn<Place>("expectedPlace");

    QTest::newRow("page text") << "html"
                               << "<p>a|</p>" << Language::Html << Place::Text;
    QTest::newRow("tag") << "html"
                         << "<p |>" << Language::Html << Place::Markup;
    // A "<" with nothing behind it already counts as markup, before there is a tag name to go by.
    QTest::newRow("after a lone <") << "html"
                                    << "<|" << Language::Html << Place::Markup;
    QTest::newRow("value") << "html"
                           << "<a href=\"x|\">" << Language::Html << Place::String;
    // Without quotes a value stays markup, unlike the quoted one above. The closing rows show the
    // same difference: ">" after href=x adds the end tag, while ">" inside a quoted title does
    // not.
    QTest::newRow("unquoted value") << "html"
                                    << "<a href=x|" << Language::Html << Place::Markup;
    // The caret's own line has nothing before it that opens a comment, so the answer has to come
    // from the state the line above ended in.
    QTest::newRow("comment over lines") << "html"
                                        << "<!-- a\nb| -->" << Language::Html << Place::Comment;
    QTest::newRow("style element") << "html"
                                   << "<style>\np { |}" << Language::Css << Place::Code;
    // Inside the quotes the place is CSS code and not an HTML string, the counterpart of the
    // closing row where "(" gets its pair in a style attribute.
    QTest::newRow("style attribute") << "html"
                                     << "<p style=\"color: |\">" << Language::Css << Place::Code;
    QTest::newRow("script") << "html"
                            << "<script>\nf(|" << Language::JavaScript << Place::Code;
    QTest::newRow("script string") << "html"
                                   << "<script>x = 'a|'" << Language::JavaScript << Place::String;
    QTest::newRow("event attribute")
        << "html"
        << "<a onclick=\"go(|)\">" << Language::JavaScript << Place::Code;
    QTest::newRow("php") << "php"
                         << "<p><?php echo |" << Language::Php << Place::Code;
    // Two strings are open at the caret, the attribute's and PHP's; the inner language decides the
    // answer.
    QTest::newRow("php in a value") << "php"
                                    << "<a href=\"<?php echo '|" << Language::Php << Place::String;
    QTest::newRow("php comment") << "php"
                                 << "<?php\n// |" << Language::Php << Place::Comment;
    // After "?>" the page is back in HTML text, so the PHP state must not last beyond its end
    // mark.
    QTest::newRow("after php") << "php"
                               << "<?php x(); ?>|" << Language::Html << Place::Text;
    QTest::newRow("css comment") << "css"
                                 << "/* a\n|" << Language::Css << Place::Comment;
    // An unfinished regular expression is reported as a string, not as code.
    QTest::newRow("js regex") << "js"
                              << "x = /a|" << Language::JavaScript << Place::String;
    // With a null highlighter even something that looks like a tag is plain text.
    QTest::newRow("plain") << "txt"
                           << "<p>|" << Language::Plain << Place::Text;
}

void TestMoves::context()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(Language, expectedLanguage);
    QFETCH(Place, expectedPlace);
    const Written w = parse(text);
    TextDocument doc;
    doc.setText(w.text);
    const editing::SourceText source(doc, highlighterFor(language));
    // Only the caret's offset is asked about; the rows here carry no "«", so the anchor is at the
    // same place.
    const textengine::TextContext where = source.contextAt(w.selection.position);
    QCOMPARE(where.language, expectedLanguage);
    QCOMPARE(where.place, expectedPlace);
}

// Rows give a command by name, the text before and the text after. Marks in the result check the
// selection together with the text.
void TestMoves::lineCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The caret ends up in the second copy at its old column, 1 in both texts, which is what lets
    // a delete straight afterwards take the copy away.
    QTest::newRow("duplicate the caret's line") << "duplicate"
                                                << "a\nb|c\nd"
                                                << "a\nbc\nb|c\nd";
    // The last line has no break to copy along, so one has to be put between the two copies and
    // none may be added at the end.
    QTest::newRow("duplicate the last line, no break after") << "duplicate"
                                                             << "a\n|b"
                                                             << "a\nb\n|b";
    // An empty text counts as one empty line: its duplicate adds a break and leaves the caret on
    // the second line.
    QTest::newRow("duplicate an empty text") << "duplicate"
                                             << "|"
                                             << "\n|";
    QTest::newRow("duplicate selected lines") << "duplicate"
                                              << "a\n«b\nc|\nd"
                                              << "a\nb\nc\n«b\nc|\nd";
    // The selection reaches the start of "b" but covers nothing of it, so "a" alone is copied. The
    // new selection again ends at the start of "b".
    QTest::newRow("duplicate: a selection ending at a line start leaves that line") << "duplicate"
                                                                                    << "«a\n|b"
                                                                                    << "a\n«a\n|b";
    QTest::newRow("move up") << "up"
                             << "a\nb|\nc"
                             << "b|\na\nc";
    // With no line above there is no edit at all, rather than one that puts the same text back.
    QTest::newRow("move up the first line") << "up"
                                            << "|a\nb"
                                            << "-";
    // The caret stands before the anchor, and it must still do so after the move.
    QTest::newRow("move up selected lines, backwards selection") << "up"
                                                                 << "a\n|b\nc«\nd"
                                                                 << "|b\nc«\na\nd";
    // "c" has no break behind it but needs one in its new place, while "b" becomes the last line
    // and gives its break up.
    QTest::newRow("move up the last line") << "up"
                                           << "a\nb\nc|"
                                           << "a\nc|\nb";
    QTest::newRow("move down") << "down"
                               << "a|\nb\nc"
                               << "b\na|\nc";
    QTest::newRow("move down the last line") << "down"
                                             << "a\n|b"
                                             << "-";
    // The selection ended at the start of "b". Once "a" is the last line there is no line start
    // behind it, so the selection ends with the text.
    QTest::newRow("move down whole selected lines onto the end") << "down"
                                                                 << "«a\n|b"
                                                                 << "b\n«a|";
    // An empty line still counts as a line to trade places with; its break alone moves in front.
    QTest::newRow("move down over an empty line") << "down"
                                                  << "x|y\n\nz"
                                                  << "\nx|y\nz";
    QTest::newRow("delete a line, caret keeps its column") << "delete"
                                                           << "abc\nd|ef\nghij"
                                                           << "abc\ng|hij";
    // The caret was in column 3, but the line that moves up has one character, so the caret stops
    // at its end.
    QTest::newRow("delete onto a shorter line") << "delete"
                                                << "a\nbcd|e\nf"
                                                << "a\nf|";
    // No line follows, so the caret goes to the line before, at column 1 as it was. The break
    // between the two lines goes as well, or an empty line would remain.
    QTest::newRow("delete the last line") << "delete"
                                          << "abc\nd|e"
                                          << "a|bc";
    QTest::newRow("delete the only line") << "delete"
                                          << "ab|c"
                                          << "|";
    // An empty text has one line but nothing in it to remove, so there is no edit.
    QTest::newRow("delete in an empty text") << "delete"
                                             << "|"
                                             << "-";
    // Lines touched only in part are deleted whole. The column kept is the caret's, 1 in "c|c",
    // not the anchor's.
    QTest::newRow("delete selected lines") << "delete"
                                           << "a\nb«b\nc|c\nd"
                                           << "a\nd|";
    QTest::newRow("delete every line") << "delete"
                                       << "«a\nb|"
                                       << "|";
}

// Runs one named command over its row's text.
void TestMoves::lineCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // A name missing from this table would yield an empty std::function, whose call throws
    // std::bad_function_call, so the names must agree with those in the data.
    const QHash<QString, Move> moves = {{"duplicate", editing::duplicateLines},
                                        {"up", editing::moveLinesUp},
                                        {"down", editing::moveLinesDown},
                                        {"delete", editing::deleteLines}};
    QCOMPARE(outcome(before, moves.value(command)), after);
}

// Width is the number of columns in a level; tabs chooses between a tab and that many spaces when
// indentation is put in. Taking indentation away accepts either kind.
void TestMoves::indentation_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("tabs");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("indent a line with spaces") << "indent" << 4 << false << "a|b"
                                               << "    a|b";
    QTest::newRow("indent a line with a tab") << "indent" << 4 << true << "a|b"
                                              << "\ta|b";
    // An empty line by itself does get its indentation, unlike the empty line among others in the
    // next row.
    QTest::newRow("indent an empty line alone") << "indent" << 2 << false << "|"
                                                << "  |";
    QTest::newRow("indent lines, empty ones stay empty") << "indent" << 2 << false << "«a\n\nb|\nc"
                                                         << "«  a\n\n  b|\nc";
    // The anchor stays before the new tab instead of moving with "a", and "c", where the selection
    // merely ends, is left alone. The selection therefore still covers whole lines and the command
    // can be repeated.
    QTest::newRow("indent whole lines keeps them whole") << "indent" << 4 << true << "«a\nb\n|c"
                                                         << "«\ta\n\tb\n|c";
    // Six spaces less one level of four leave two.
    QTest::newRow("unindent spaces") << "unindent" << 4 << false << "      a|"
                                     << "  a|";
    QTest::newRow("unindent fewer spaces than a level") << "unindent" << 4 << false << "  a|"
                                                        << "a|";
    // The tab is one whole level by itself, so the two spaces after it stay even though the width
    // is 4.
    QTest::newRow("unindent a tab before spaces") << "unindent" << 4 << false << "\t  a|"
                                                  << "  a|";
    // The caret stood in column 2 of the four spaces being removed. It stops at the line start and
    // must not slip back into the line before.
    QTest::newRow("unindent: caret inside the indentation") << "unindent" << 4 << false << "  |  a"
                                                            << "|a";
    // A line with nothing to remove does not hold the others back, and the tab goes although the
    // unit is two spaces.
    QTest::newRow("unindent lines, one without indentation")
        << "unindent" << 2 << false << "«  a\nb\n\tc|"
        << "«a\nb\nc|";
    // When none of the lines touched has indentation, the result is no edit.
    QTest::newRow("unindent nothing") << "unindent" << 4 << false << "a|\nb"
                                      << "-";
    // A selection within one line is replaced by what the key types, where one over several lines
    // indents them instead.
    QTest::newRow("tab as a tab over a selection") << "tab" << 4 << true << "a«bc|d"
                                                   << "a\t|d";
    // The caret is in column 2 and the next stop is 4, so two spaces are typed.
    QTest::newRow("tab as spaces to the next stop") << "tab" << 4 << false << "ab|"
                                                    << "ab  |";
    // At a stop already, the key goes on a full width to the next one instead of typing nothing.
    QTest::newRow("tab as spaces at a stop") << "tab" << 4 << false << "abcd|"
                                             << "abcd    |";
    // The tab reaches column 8 and "a" column 9, which is a multiple of 3, so three spaces follow.
    // Were the tab counted as 3 columns wide, the caret would be in column 4 and get two.
    QTest::newRow("tab as spaces after a tab, 8 columns wide") << "tab" << 3 << false << "\ta|"
                                                               << "\ta   |";
    // Both ends of the selection move with their lines' text, since they stand behind the first
    // character and not at the line start.
    QTest::newRow("tab over lines indents") << "tab" << 3 << false << "a«b\nc|d"
                                            << "   a«b\n   c|d";
    // Several empty lines are skipped as when indenting, and as nothing else is selected no edit
    // remains.
    QTest::newRow("tab over empty lines") << "tab" << 4 << false << "«\n\n|"
                                          << "-";
}

void TestMoves::indentation()
{
    QFETCH(QString, command);
    QFETCH(int, width);
    QFETCH(bool, tabs);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The order is width, then tabs, as in the data columns.
    const editing::IndentUnit unit{width, tabs};
    QCOMPARE(outcome(before,
                     [&](const TextDocument &doc, TextSelection s) {
                         if (command == QLatin1String("indent"))
                             return editing::indentLines(doc, s, unit);
                         if (command == QLatin1String("unindent"))
                             return editing::unindentLines(doc, s, unit);
                         // Whatever is neither of the two names above is taken as the Tab key.
                         return editing::typeTab(doc, s, unit);
                     }),
             after);
}

// In HTML and CSS the marks enclose the text, in JavaScript and PHP each line gets its own "//".
// The language at the place decides, not the type of the whole text.
void TestMoves::comments_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The blanks around the line stay outside the comment, so taking the comment off again finds
    // them unchanged.
    QTest::newRow("html line") << "html"
                               << "  <p>a|</p>  "
                               << "  <!-- <p>a|</p> -->  ";
    QTest::newRow("html line back") << "html"
                                    << "  <!-- <p>a|</p> -->"
                                    << "  <p>a|</p>";
    // A selection inside a line limits the comment to itself and then grows to take in the marks,
    // which leaves the whole comment selected for the next toggle.
    QTest::newRow("html selection in a line") << "html"
                                              << "<p>«ab|</p>"
                                              << "<p>«<!-- ab -->|</p>";
    // Selected lines get one comment around them all, not one for each line.
    QTest::newRow("html lines") << "html"
                                << "«<p>\n  <b>x</b>|\n</p>"
                                << "«<!-- <p>\n  <b>x</b> -->|\n</p>";
    // The caret's line has no comment marks of its own; they are found on the lines before and
    // after. Their lines stay, now empty.
    QTest::newRow("html inside a comment over lines") << "html"
                                                      << "<!--\na|\n-->"
                                                      << "\na|\n";
    // Taking a comment off accepts marks without the spaces that putting one on adds.
    QTest::newRow("html comment without spaces") << "html"
                                                 << "<!--x|-->"
                                                 << "x|";
    QTest::newRow("css line") << "css"
                              << "p { color: red; }|"
                              << "/* p { color: red; } */|";
    QTest::newRow("css back") << "css"
                              << "|/* p { } */"
                              << "|p { }";
    QTest::newRow("style element") << "html"
                                   << "<style>\n  p { }|\n</style>"
                                   << "<style>\n  /* p { } */|\n</style>";
    // The smallest indentation of the lines with text is 2, so "//" stands in column 2 on both.
    // The deeper line keeps its two further spaces behind the mark, and the empty line is neither
    // counted nor marked.
    QTest::newRow("js lines at the least indentation") << "js"
                                                       << "«  a();\n\n    b();|"
                                                       << "«  // a();\n\n  //   b();|";
    // The comments come off when both lines have one, with or without a space after "//".
    QTest::newRow("js lines back") << "js"
                                   << "«  // a();\n  //b();|"
                                   << "«  a();\n  b();|";
    // One line without a comment is enough to add comments to both, so the first gets a second
    // mark. Toggling again then takes one mark off each and leaves the mixed text as it was.
    QTest::newRow("js mixed lines get comments") << "js"
                                                 << "«// a();\nb();|"
                                                 << "«// // a();\n// b();|";
    // A blank line by itself does get a mark, so a comment can be started on it.
    QTest::newRow("js blank line") << "js"
                                   << "  |"
                                   << "  // |";
    QTest::newRow("script element") << "html"
                                    << "<script>\n  go();|\n</script>"
                                    << "<script>\n  // go();|\n</script>";
    QTest::newRow("php block") << "php"
                               << "<?php\n  echo 1;|\n?>"
                               << "<?php\n  // echo 1;|\n?>";
    QTest::newRow("php back") << "php"
                              << "<?php\n// echo 1;|"
                              << "<?php\necho 1;|";
    // Plain text has no comment marks to put in, so there is no edit.
    QTest::newRow("plain text") << "txt"
                                << "a|"
                                << "-";
}

void TestMoves::comments()
{
    QFETCH(QString, language);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(outcome(before,
                     [&](const TextDocument &doc, TextSelection s) {
                         // The SourceText is made inside the move because the document it reads
                         // exists only while outcome runs.
                         const editing::SourceText source(doc, highlighterFor(language));
                         return editing::toggleComment(source, s);
                     }),
             after);
}

// Three kinds of typing are covered in turn: ">" completing a start tag, "/" after "<" writing an
// end tag, and brackets or quotes that come in pairs.
void TestMoves::closing_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");

    // "-": nothing special, the character is typed as usual.
    QTest::newRow("start tag") << "html"
                               << "<p|"
                               << ">"
                               << "<p>|</p>";
    // The ">" in the quoted value does not end the tag, so finding the tag's name means reading
    // past it.
    QTest::newRow("start tag with attributes") << "html"
                                               << "<a href=\"x>y\" title='t'|"
                                               << ">"
                                               << "<a href=\"x>y\" title='t'>|</a>";
    QTest::newRow("tag over lines") << "html"
                                    << "<div\n  class=\"c\"|"
                                    << ">"
                                    << "<div\n  class=\"c\">|</div>";
    // The end tag copies the name's capitals instead of writing it in lower case.
    QTest::newRow("name as written") << "html"
                                     << "<DiV|"
                                     << ">"
                                     << "<DiV>|</DiV>";
    QTest::newRow("after an unquoted value") << "html"
                                             << "<a href=x|"
                                             << ">"
                                             << "<a href=x>|</a>";
    QTest::newRow("void element") << "html"
                                  << "<br|"
                                  << ">"
                                  << "-";
    // Void elements are recognised whatever their case.
    QTest::newRow("void element in capitals") << "html"
                                              << "<IMG src=a|"
                                              << ">"
                                              << "-";
    QTest::newRow("self-closed") << "html"
                                 << "<x /|"
                                 << ">"
                                 << "-";
    QTest::newRow("end tag") << "html"
                             << "<p></p|"
                             << ">"
                             << "-";
    QTest::newRow("in text") << "html"
                             << "a |"
                             << ">"
                             << "-";
    QTest::newRow("in a value") << "html"
                                << "<a title=\"|"
                                << ">"
                                << "-";
    QTest::newRow("in a comment") << "html"
                                  << "<!-- <p|"
                                  << ">"
                                  << "-";
    QTest::newRow("doctype") << "html"
                             << "<!DOCTYPE html|"
                             << ">"
                             << "-";
    QTest::newRow("in a script string") << "html"
                                        << "<script>x = '<b|"
                                        << ">"
                                        << "-";
    // In PHP code ">" is an operator, so nothing may be added even though the text before it is a
    // page.
    QTest::newRow("in php") << "php"
                            << "<?php if ($a |"
                            << ">"
                            << "-";
    // The "?>" inside the value belongs to PHP. After the closing quote the caret is back in the
    // tag, and ">" completes it.
    QTest::newRow("php in an attribute") << "php"
                                         << "<a href=\"<?php echo $u ?>\"|"
                                         << ">"
                                         << "<a href=\"<?php echo $u ?>\">|</a>";
    // The same text one step earlier: this ">" ends the PHP part, not the tag, so it is typed as
    // usual.
    QTest::newRow("the > ending php in an attribute") << "php"
                                                      << "<a href=\"<?php echo $u ?|"
                                                      << ">"
                                                      << "-";
    // With a word right behind the caret, the tag is being put in front of existing text, and an
    // end tag would come between the two.
    QTest::newRow("before a word") << "html"
                                   << "<b|word"
                                   << ">"
                                   << "-";
    // The end tag already follows the caret, and a second one would have no start tag.
    QTest::newRow("end tag already there") << "html"
                                           << "<p|</p>"
                                           << ">"
                                           << "-";
    QTest::newRow("script element") << "html"
                                    << "<script|"
                                    << ">"
                                    << "<script>|</script>";
    QTest::newRow("selection") << "html"
                               << "<p«x|"
                               << ">"
                               << "-";
    QTest::newRow("plain text") << "txt"
                                << "<p|"
                                << ">"
                                << "-";

    // Typing the "/" of "</" supplies the name of the innermost open element and its ">", and puts
    // the caret behind it.
    QTest::newRow("</ innermost") << "html"
                                  << "<div><p>x<|"
                                  << "/"
                                  << "<div><p>x</p>|";
    QTest::newRow("</ after a closed one") << "html"
                                           << "<div><p>x</p><|"
                                           << "/"
                                           << "<div><p>x</p></div>|";
    // "br" and "img" have no end tag and "x" closed itself, so "ul" is the innermost one still
    // open.
    QTest::newRow("</ past void and self-closed") << "html"
                                                  << "<ul><br><x/><img src=\"a\"><|"
                                                  << "/"
                                                  << "<ul><br><x/><img src=\"a\"></ul>|";
    // "</b>" closes the unfinished "i" inside it too, which leaves "a". Matching only the last
    // start tag would wrongly give "i".
    QTest::newRow("</ an end tag closing inner ones") << "html"
                                                      << "<a><b><i></b><|"
                                                      << "/"
                                                      << "<a><b><i></b></a>|";
    // The "</li>" behind the caret already closes the open element, so a further one is not
    // wanted.
    QTest::newRow("</ before the end tag standing already") << "html"
                                                            << "<li>bod<|</li></ul>"
                                                            << "/"
                                                            << "-";
    QTest::newRow("</ nothing open") << "html"
                                     << "<p></p><|"
                                     << "/"
                                     << "-";
    QTest::newRow("</ tags in a comment do not count") << "html"
                                                       << "<p><!-- <b> --><|"
                                                       << "/"
                                                       << "<p><!-- <b> --></p>|";
    QTest::newRow("</ in a comment") << "html"
                                     << "<p><!-- <|"
                                     << "/"
                                     << "-";
    // Inside the script element "</" in code closes the element itself. In a string, as in the
    // next row, it is just characters.
    QTest::newRow("</ in a script") << "html"
                                    << "<script>\nx = 1;\n<|"
                                    << "/"
                                    << "<script>\nx = 1;\n</script>|";
    QTest::newRow("</ in a script string") << "html"
                                           << "<script>x = '<|"
                                           << "/"
                                           << "-";
    QTest::newRow("</ in php") << "php"
                               << "<p><?php $a <|"
                               << "/"
                               << "-";

    // From here on, an opening bracket or quote brings its partner and leaves the caret between
    // them.
    QTest::newRow("css brace") << "css"
                               << "p |"
                               << "{"
                               << "p {|}";
    QTest::newRow("js bracket") << "js"
                                << "f|"
                                << "("
                                << "f(|)";
    // Before a word the bracket is probably meant to go round that word, so no partner is put in
    // at the caret.
    QTest::newRow("js before a word") << "js"
                                      << "f(|x"
                                      << "("
                                      << "-";
    QTest::newRow("js quote") << "js"
                              << "x = |"
                              << "'"
                              << "x = '|'";
    // After a letter the quote may be an apostrophe or the end of something, so it stays single.
    QTest::newRow("js quote after a word") << "js"
                                           << "don|"
                                           << "'"
                                           << "-";
    QTest::newRow("js template") << "js"
                                 << "x = |"
                                 << "`"
                                 << "x = `|`";
    // The backtick pairs in JavaScript but not in PHP, so the set of pairs depends on the language
    // at the caret.
    QTest::newRow("php has no template pair") << "php"
                                              << "<?php $x = |"
                                              << "`"
                                              << "-";
    // The edit leaves the text unchanged and moves the caret past the bracket standing there. That
    // differs from "-", which would type a second one.
    QTest::newRow("step over a bracket") << "js"
                                         << "f(a|)"
                                         << ")"
                                         << "f(a)|";
    QTest::newRow("step over a quote") << "js"
                                       << "x = 'a|'"
                                       << "'"
                                       << "x = 'a'|";
    // A quote of the other kind is an ordinary character in a string: it neither steps over the
    // end nor brings a partner.
    QTest::newRow("a quote in a string") << "js"
                                         << "x = \"a|\""
                                         << "'"
                                         << "-";
    QTest::newRow("a bracket in a string") << "js"
                                           << "x = '|'"
                                           << "("
                                           << "-";
    QTest::newRow("a bracket in a comment") << "js"
                                            << "// |"
                                            << "("
                                            << "-";
    // Stepping over needs the same character right behind the caret; with "x" there, ")" is typed.
    QTest::newRow("a closing bracket elsewhere") << "js"
                                                 << "f(|x)"
                                                 << ")"
                                                 << "-";
    // The selected text stays selected inside the pair rather than being replaced by the bracket.
    QTest::newRow("wrap a selection") << "js"
                                      << "f«ab|"
                                      << "("
                                      << "f(«ab|)";
    // The caret was at the left end and remains there, with the new quotes outside both ends.
    QTest::newRow("wrap a backward selection") << "css"
                                               << "a |x«"
                                               << "\""
                                               << "a \"|x«\"";
    QTest::newRow("php bracket") << "php"
                                 << "<p><?php foo|"
                                 << "("
                                 << "<p><?php foo(|)";
    QTest::newRow("style attribute pairs") << "html"
                                           << "<p style=\"background: url|"
                                           << "("
                                           << "<p style=\"background: url(|)";
    QTest::newRow("no pairs in html text") << "html"
                                           << "<p>|"
                                           << "("
                                           << "-";
    QTest::newRow("script bracket") << "html"
                                    << "<script>f|"
                                    << "["
                                    << "<script>f[|]";
}

void TestMoves::closing()
{
    QFETCH(QString, language);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QCOMPARE(outcome(before,
                     [&](const TextDocument &doc, TextSelection s) {
                         const editing::SourceText source(doc, highlighterFor(language));
                         // Takes the first character of the typed column, which must therefore not
                         // be empty; the rows hold one character each.
                         return editing::typedWithClosing(source, s, typed.at(0));
                     }),
             after);
}

void TestMoves::closingInALongLine()
{
    // A tag far into a long line, read from a tag's reach before it.
    TextDocument doc;
    // The tag begins at offset 100000 on a single line, so nothing nearer than that offers a line
    // start to read from.
    const QString filler(100000, u'x');
    doc.setText(filler + QStringLiteral("<em"));
    const editing::SourceText source(doc, &textengine::htmlHighlighter());
    const qsizetype caret = doc.length();
    const std::optional<TextEdit> edit = editing::typedWithClosing(source, {caret, caret}, u'>');
    // Must come before the edit is read: on failure it leaves the test, where going on would look
    // into an empty optional.
    QVERIFY(edit);
    // QCOMPARE wants the same type on both sides, hence the size_t.
    QCOMPARE(edit->replacements.size(), size_t(1));
    // The typed ">" is part of the replacement, so whoever applies the edit must not insert the
    // character as well.
    QCOMPARE(edit->replacements[0].text, QStringLiteral("></em>"));
}

void TestMoves::brackets_data()
{
    // "«" marks the expected partner; none when there is none.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");

    // The caret is before the bracket, and the inner "(b)" has to be counted past: bracket 0 finds
    // partner 6, not 4.
    QTest::newRow("after the caret") << "js"
                                     << "|(a(b)c«)";
    // With no bracket after the caret, the one before it is taken, and the search goes backward
    // from "}" at 5 to "{" at 0.
    QTest::newRow("before the caret") << "js"
                                      << "«{a[b]}|";
    QTest::newRow("closing, backward over lines") << "js"
                                                  << "«(\n a(\n)\n|)";
    QTest::newRow("a bracket in a string does not count") << "js"
                                                          << "f|(')', «)";
    // A search that starts in a string looks at brackets in strings, so it ends at the ")" before
    // the quote and not at the call's own.
    QTest::newRow("in a string, strings only") << "js"
                                               << "f(a, '|( «)', b)";
    QTest::newRow("a bracket in a comment does not count") << "css"
                                                           << "p |{ /* } */ color: red «}";
    // Running into the end of the text without a partner gives the same answer as having no
    // bracket at the caret.
    QTest::newRow("unmatched") << "js"
                               << "|(a";
    QTest::newRow("no bracket") << "js"
                                << "a|b";
    // Brackets match without a highlighter too, unlike comments and closing, which do nothing in
    // plain text.
    QTest::newRow("plain text") << "txt"
                                << "|[«]";
    QTest::newRow("script in a page") << "html"
                                      << "<script>f|(\"(\"«)</script>";
}

void TestMoves::brackets()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    const MarkedText m(text);
    TextDocument doc;
    doc.setText(m.text);
    const editing::SourceText source(doc, highlighterFor(language));
    const editing::BracketMatch match = editing::matchingBracket(source, m.caret);
    // Also covers the rows without "«": the match must then report the same negative offset that
    // MarkedText gives for a missing mark.
    QCOMPARE(match.partner, m.offset);
    if (m.offset >= 0) {
        // The bracket at the caret may be either half of the pair. The lower offset is the opening
        // one, and the sum less that offset is the other: for 5 and 0, open is 0 and the other is
        // 5.
        const qsizetype open = std::min(match.bracket, match.partner);
        const QString pair =
            QString(doc.charAt(open)) + doc.charAt(match.bracket + match.partner - open);
        // Comparing offsets would not notice a "(" paired with a "]" if a row were marked that
        // way; this looks at the characters themselves.
        QVERIFY2(QStringList({"()", "[]", "{}"}).contains(pair), qPrintable(pair));
    }
}

void TestMoves::editorOptions()
{
    // The directory is deleted with this object, so the ini file must not be used after the test
    // ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kalto.ini"));
    SettingsIni ini(path);
    // Nothing has been written yet, so this reads the defaults.
    const editoroptions::EditorOptions defaults = editoroptions::read(ini);
    QVERIFY(!defaults.multiUndo && !defaults.tabIndent && !defaults.closeTags &&
            !defaults.indentTabs);
    QCOMPARE(defaults.indentWidth, 4);
    QVERIFY(!viewoptions::read(ini).whitespace);

    // The values are multiUndo, tabIndent, closeTags, indentWidth and indentTabs in that order.
    // All but tabIndent differ from the defaults, so a value that was not stored shows up below.
    QVERIFY(editoroptions::write(ini, {true, false, true, 2, true}));
    QVERIFY(viewoptions::writeWhitespace(ini, true));
    // A second object on the same path shows that the values come from the file and not from what
    // the first one may remember.
    const SettingsIni again(path);
    const editoroptions::EditorOptions stored = editoroptions::read(again);
    QVERIFY(stored.multiUndo && !stored.tabIndent && stored.closeTags && stored.indentTabs);
    QCOMPARE(stored.indentWidth, 2);
    QVERIFY(viewoptions::read(again).whitespace);
    // Checks the stored form itself, section, key and "1" for true, so that files already written
    // stay readable.
    QCOMPARE(again.readString(QStringLiteral("editor"), QStringLiteral("closetags")),
             QStringLiteral("1"));

    // A width no one can mean reads as the nearest one that works.
    QVERIFY(ini.writeString(QStringLiteral("editor"), QStringLiteral("indentwidth"),
                            QStringLiteral("0")));
    // Too small a number is raised to the lower bound, 1; the next case lowers 1000 to the upper
    // bound, 16.
    QCOMPARE(editoroptions::read(ini).indentWidth, 1);
    QVERIFY(ini.writeString(QStringLiteral("editor"), QStringLiteral("indentwidth"),
                            QStringLiteral("1000")));
    QCOMPARE(editoroptions::read(ini).indentWidth, 16);
    QVERIFY(ini.writeString(QStringLiteral("editor"), QStringLiteral("indentwidth"),
                            QStringLiteral("x")));
    // Text that is no number gives the default 4, not the bound that a conversion to 0 would lead
    // to.
    QCOMPARE(editoroptions::read(ini).indentWidth, 4);
}

// Fixed seeds make every run draw the same texts, so a step that failed can be run again.
void TestMoves::randomMovesUndoEachOther_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("language");
    QTest::newRow("script") << 21u << "js";
    QTest::newRow("page") << 22u << "html";
    QTest::newRow("style sheet") << 23u << "css";
}

// Random texts and selections: each move's edit keeps its promises (in order,
// inside the text, a selection inside the result), and the moves that undo
// one another give the text back: duplicate and delete, up and down, indent
// and unindent, a comment toggled twice; a matched bracket matches back.
void TestMoves::randomMovesUndoEachOther()
{
    QFETCH(quint32, seed);
    QFETCH(QString, language);
    qInfo("seed %u", seed);
    QRandomGenerator rng(seed);
    // Pieces rather than single characters make tags, strings and comments likely. The break is
    // listed twice to come up more often, giving more texts of several lines.
    const QStringList pieces = {"a",    "bc",   " ",   "  ", "\t",    "(",   ")",
                                "{",    "}",    "[",   "]",  "'x'",   "<p>", "</p>",
                                "\r\n", "\r\n", "// ", "x;", "\r\n  "};
    auto randomText = [&] {
        QString text;
        // Draws 0 to 39 pieces, so the empty text is among the cases.
        const int n = rng.bounded(40);
        for (int i = 0; i < n; ++i)
            text += pieces.at(rng.bounded(int(pieces.size())));
        return text;
    };
    const textengine::Highlighter *highlighter = highlighterFor(language);
    // Applies an edit to a copy of the text; the text after and the selection.
    auto apply = [](const QString &text, const TextEdit &edit, Written &out) {
        TextDocument doc;
        doc.setText(text);
        qsizetype end = 0;
        for (const auto &r : edit.replacements) {
            // Checks order and bounds against the text before the edit, ahead of applying
            // anything. An offset equal to the previous end is allowed; one below it means overlap
            // or wrong order.
            if (r.offset < end || r.length < 0 || r.offset + r.length > doc.length())
                return false;
            end = r.offset + r.length;
        }
        for (auto it = edit.replacements.rbegin(); it != edit.replacements.rend(); ++it)
            doc.replace(it->offset, it->length, it->text);
        out = {doc.toString(), edit.selectionAfter};
        // The end of the text is a valid place for either end of the selection, so the length
        // itself is included.
        const auto inside = [&doc](qsizetype p) { return p >= 0 && p <= doc.length(); };
        return inside(out.selection.anchor) && inside(out.selection.position);
    };
    for (int step = 0; step < 1500; ++step) {
        TextDocument doc;
        doc.setText(randomText());
        // Read back from the document, so that offsets and later comparisons go by the text as the
        // document gives it.
        const QString text = doc.toString();
        // Places between a CR and its LF are no places in the text.
        auto place = [&] {
            // The bound is exclusive, so adding 1 lets the place after the last character be
            // drawn.
            qsizetype p = rng.bounded(int(text.size() + 1));
            // In "a\r\nb" a drawn 2 lies inside the break and becomes 1. Testing p first keeps 0
            // from looking at the character before the text.
            return p > 0 && text.at(p - 1) == u'\r' ? p - 1 : p;
        };
        // Braces evaluate from left to right, so the anchor is drawn first and a seed gives the
        // same selections on each run.
        const TextSelection selection{place(), place()};
        // Failure messages carry the step and the marked text, with breaks shown as a sign so that
        // it stays on one line.
        const QString where =
            QStringLiteral("step %1: ").arg(step) + write(text, selection).replace(u'\n', u'⏎');
        const QByteArray context = where.toUtf8();
        // Filled by the checks below and read after them: after is the text once a move is
        // applied, back the text once its counterpart is applied too.
        Written after, back;
        // Applies a move, then its counterpart to the result with the selection the move left, as
        // two commands in a row would run. It compares the text but not the selection, and a move
        // without an edit passes because there is nothing to undo.
        auto undone = [&](const std::optional<TextEdit> &first, auto second) {
            if (!first)
                return true;
            if (!apply(text, *first, after))
                return false;
            TextDocument changed;
            changed.setText(after.text);
            const std::optional<TextEdit> again = second(changed, after.selection);
            // The counterpart must give an edit: doing nothing after a move that changed the text
            // is a failure.
            return again && apply(after.text, *again, back) && back.text == text;
        };
        QVERIFY2(undone(editing::duplicateLines(doc, selection), editing::deleteLines), context);
        // Lines moved down onto the end keep a selection up to the end, which
        // leaves out a last line that is empty: those lines cannot go back as one.
        const std::optional<TextEdit> down = editing::moveLinesDown(doc, selection);
        if (down) {
            QVERIFY2(apply(text, *down, after), context);
            // Example: "«a\n\n|b" moves down to "b\n«a\n|". The selection now ends where the empty
            // last line starts, so a move up would take "a" alone. Such results are checked for
            // valid edits but not for the way back.
            const bool toEnd =
                std::max(after.selection.anchor, after.selection.position) == after.text.size();
            if (!toEnd || !after.text.endsWith(QStringLiteral("\r\n")))
                QVERIFY2(undone(down, editing::moveLinesUp), context);
        }
        // Nothing brings deleted lines back, so this checks just that the edit can be applied.
        if (const std::optional<TextEdit> deleted = editing::deleteLines(doc, selection))
            QVERIFY2(apply(text, *deleted, after), context);
        // If lines did move up, back now holds the result of moving them down again, which the
        // selection check below reads. Without that move back would be left from an earlier check,
        // so the condition asks for the move once more.
        QVERIFY2(undone(editing::moveLinesUp(doc, selection), editing::moveLinesDown), context);
        // Moved back, the selection is where it was.
        if (editing::moveLinesUp(doc, selection))
            QVERIFY2(back.selection.anchor == selection.anchor &&
                         back.selection.position == selection.position,
                     context);
        // The width is 1 to 4, as the upper bound is exclusive, and tabs are used about half the
        // time.
        const editing::IndentUnit unit{int(rng.bounded(1, 5)), rng.bounded(2) == 1};
        QVERIFY2(undone(editing::indentLines(doc, selection, unit),
                        [unit](const TextDocument &d, TextSelection s) {
                            return editing::unindentLines(d, s, unit);
                        }),
                 context);
        // Tab may replace the selected text, so it has no counterpart that restores it.
        if (const std::optional<TextEdit> tab = editing::typeTab(doc, selection, unit))
            QVERIFY2(apply(text, *tab, after), context);
        {
            // One SourceText can serve all checks in this block, since apply works on copies and
            // doc keeps its text.
            const editing::SourceText source(doc, highlighter);
            // Commented, the text comes back when toggled again; taken off,
            // a comment inside a comment stays.
            const std::optional<TextEdit> comment = editing::toggleComment(source, selection);
            if (comment) {
                QVERIFY2(apply(text, *comment, after), context);
                // A longer text means comment marks were added, and only then must a second toggle
                // restore it. A shorter one means they were taken off.
                if (after.text.size() > text.size())
                    QVERIFY2(undone(comment,
                                    [highlighter](const TextDocument &d, TextSelection s) {
                                        // The changed text needs a SourceText of its own; the
                                        // outer one describes the text before the toggle.
                                        const editing::SourceText again(d, highlighter);
                                        return editing::toggleComment(again, s);
                                    }),
                             context);
            }
            // Opening brackets, quotes, a closing bracket and the two characters that complete
            // tags. No edit is a fine answer, but one that is given must apply.
            for (QChar c : QStringLiteral("({['\"`)>/")) {
                if (const std::optional<TextEdit> typed =
                        editing::typedWithClosing(source, selection, c))
                    QVERIFY2(apply(text, *typed, after), context);
            }
            const editing::BracketMatch match =
                editing::matchingBracket(source, selection.position);
            // Asks again with the caret right before the partner. In "()" from 0 the partner is 1,
            // and at 1 there is a bracket on both sides; the one after the caret has to win, or
            // the answer would be 1 again and not 0.
            if (match.partner >= 0)
                QVERIFY2(editing::matchingBracket(source, match.partner).partner == match.bracket,
                         context);
        }
    }
}

// Starts the tests with a QCoreApplication and no display, which is enough as no widget is made.
// The moc file has to be included below because a class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestMoves)
#include "tst_moves.moc"
