/*
 * Fills the current Qt Test data table, so it must be called from a test's _data() function. The
 * columns come first, then one row per case, and each row streams its values in column order. A
 * test fetches them by column name, so renaming or reordering a column here affects each test that
 * shares the table. Rows without "r" in the flags pin the literal search, and rows with it pin
 * patterns and escapes in the replacement.
 */
#pragma once
// Cases of a search-and-replace shared by the tests of the search itself and
// of the editor that runs it: the same table, each layer checks its own part.

#include "tests/support/searchflags.h"

#include <QString>
#include <QTest>

// Replace-all cases, breaks written "\n": the text, the pattern, its flags
// (as for searchOptions), the replacement, the text after and the count.
inline void replaceAllCases()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");

    // Empty flags leave matchCase off, so all three spellings are replaced.
    QTest::newRow("plain ignoring case") << "Ab ab AB"
                                         << "ab"
                                         << ""
                                         << "x"
                                         << "x x x" << 3;
    // With "c" the words "Ab" and "AB" stay, which leaves one match.
    QTest::newRow("plain matching case") << "Ab ab AB"
                                         << "ab"
                                         << "c"
                                         << "x"
                                         << "Ab x AB" << 1;
    // The "cat" that ends "concat" has a letter before it, so it is no whole word and the count is
    // 2, not 3.
    QTest::newRow("whole words") << "cat concat cat"
                                 << "cat"
                                 << "w"
                                 << "dog"
                                 << "dog concat dog" << 2;
    // The search must go on behind the inserted "aa". Starting again inside it would find the
    // pattern in its own replacement.
    QTest::newRow("replacement holds the search text") << "a a"
                                                       << "a"
                                                       << ""
                                                       << "aa"
                                                       << "aa aa" << 2;
    // The pattern itself spans a break. The break between the two matches belongs to neither and
    // stays.
    QTest::newRow("plain across breaks") << "a\nb\na\nb"
                                         << "a\nb"
                                         << ""
                                         << "X"
                                         << "X\nX" << 2;
    // This replacement is a real line feed, not a backslash and an "n".
    QTest::newRow("plain replacement with a break") << "a,b"
                                                    << ","
                                                    << ""
                                                    << "\n"
                                                    << "a\nb" << 1;
    // Without "r" the dot matches just a dot, and \1 and \n in the replacement go in as the
    // characters they are written with.
    QTest::newRow("plain backslashes stay") << "a.b"
                                            << "."
                                            << ""
                                            << "\\1\\n"
                                            << "a\\1\\nb" << 1;
    QTest::newRow("regex groups") << "jan@seznam, eva@post"
                                  << "(\\w+)@(\\w+)"
                                  << "r"
                                  << "\\2 at \\1"
                                  << "seznam at jan, post at eva" << 2;
    // \0 stands for the whole match and a doubled backslash gives one, so "12" becomes "[12]\".
    QTest::newRow("regex whole match and backslash") << "a 12 b 3"
                                                     << "\\d+"
                                                     << "r"
                                                     << "[\\0]\\\\"
                                                     << "a [12]\\ b [3]\\" << 2;
    // Each match sets one of the two groups. The other must give nothing, so "a" becomes "<a>".
    QTest::newRow("regex unset group is empty") << "ab"
                                                << "(a)|(b)"
                                                << "r"
                                                << "<\\1\\2>"
                                                << "<a><b>" << 2;
    // Both the unknown \q and the lone backslash at the end are kept as written.
    QTest::newRow("regex unknown escape stays") << "ab"
                                                << "b"
                                                << "r"
                                                << "\\q\\"
                                                << "a\\q\\" << 1;
    QTest::newRow("regex break and tab in the replacement") << "a, b"
                                                            << ", "
                                                            << "r"
                                                            << "\\n\\t"
                                                            << "a\n\tb" << 1;
    // The matches are empty before "a", then "xx", then empty before "b" and at the end: four in
    // all. The empty one right behind "xx" counts too, hence the two dashes in the middle.
    QTest::newRow("regex empty matches") << "axxb"
                                         << "x*"
                                         << "r"
                                         << "-"
                                         << "-a--b-" << 4;
    // Line starts are at 0, 2 and 4. The last is the end of the text, behind the final break.
    QTest::newRow("regex line starts, the empty last line too") << "a\nb\n"
                                                                << "^"
                                                                << "r"
                                                                << "> "
                                                                << "> a\n> b\n> " << 3;
    // The mark goes in before the break, and the end of the text counts as a line end.
    QTest::newRow("regex line ends") << "a\nb"
                                     << "$"
                                     << "r"
                                     << ";"
                                     << "a;\nb;" << 2;
    QTest::newRow("regex ignoring case") << "ab Ab"
                                         << "AB"
                                         << "r"
                                         << "x"
                                         << "x x" << 2;
    // In "cab" the pattern could match "ab", but that starts inside a word and is refused.
    QTest::newRow("regex whole words") << "ab cab a"
                                       << "a\\w*"
                                       << "rw"
                                       << "X"
                                       << "X cab X" << 2;
    // The text must come back unchanged with a count of 0.
    QTest::newRow("nothing found") << "abc"
                                   << "x"
                                   << ""
                                   << "y"
                                   << "abc" << 0;
}
