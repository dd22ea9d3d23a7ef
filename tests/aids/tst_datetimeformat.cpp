/*
 * Checks FormatDateTime against a table in which each row gives a locale, a format and the
 * expected text. A single fixed moment serves all rows, so differences in the output come from the
 * format and the locale alone. The rows cover names and digit counts, the double meaning of m as
 * month or minute, separators taken from the locale, and quoted text.
 */
#include "aids/datetimeformat.h"

#include <QTest>

class TestDateTimeFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
};

void TestDateTimeFormat::format_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // The dialog's four formats.
    QTest::newRow("default") << "cs_CZ"
                             << "hh:nn - d. m. yy"
                             << "14:05 - 5. 1. 04";
    // P is no format letter here and comes out unchanged.
    QTest::newRow("literal P") << "cs_CZ"
                               << "hh:nn P"
                               << "14:05 P";
    // With no hour before it, mm is the month, 01 and not the minute 05.
    QTest::newRow("dd-mm-yy") << "cs_CZ"
                              << "dd-mm-yy"
                              << "05-01-04";
    // Next to a day number Czech puts the month in the genitive, "ledna"; the row with only month
    // and year expects the nominative "leden".
    QTest::newRow("full names, Czech") << "cs_CZ"
                                       << "dddd d. mmmm yyyy"
                                       << "pondělí 5. ledna 2004";
    QTest::newRow("full names, English") << "en_US"
                                         << "dddd d. mmmm yyyy"
                                         << "Monday 5. January 2004";

    QTest::newRow("short names") << "cs_CZ"
                                 << "ddd d. mmm"
                                 << "po 5. led";
    QTest::newRow("month without a day stands alone") << "cs_CZ"
                                                      << "mmmm yyyy"
                                                      << "leden 2004";
    // Format letters count the same in either case, and NN gives minutes just as nn does.
    QTest::newRow("upper-case letters") << "cs_CZ"
                                        << "DD.MM.YYYY HH:NN"
                                        << "05.01.2004 14:05";
    // One or two y give two digits, three or four give the full year.
    QTest::newRow("years") << "cs_CZ"
                           << "y yy yyy yyyy"
                           << "04 04 2004 2004";
    // A single letter drops the leading zero and a doubled one keeps it: 5 against 05.
    QTest::newRow("seconds") << "cs_CZ"
                             << "h:n:s hh:nn:ss"
                             << "14:5:7 14:05:07";

    // m after an hour specifier: minutes.
    QTest::newRow("h:m") << "cs_CZ"
                         << "h:m"
                         << "14:5";
    QTest::newRow("hh:mm") << "cs_CZ"
                           << "hh:mm"
                           << "14:05";
    QTest::newRow("hh mm") << "cs_CZ"
                           << "hh mm"
                           << "14 05";
    QTest::newRow("hhmm") << "cs_CZ"
                          << "hhmm"
                          << "1405";
    // Quoted text between the hour and mm does not end the search for minutes, so mm is 05 here,
    // while the unquoted P in the next row turns it back into month 01.
    QTest::newRow("quoted text keeps the link") << "cs_CZ"
                                                << "hh'h'mm"
                                                << "14h05";
    QTest::newRow("a letter breaks the link") << "cs_CZ"
                                              << "hhPmm"
                                              << "14P01";
    // The first m uses up the link to the hour, so the second is the month again: 5, then 1.
    QTest::newRow("only the first m after h") << "cs_CZ"
                                              << "h:m:m"
                                              << "14:5:1";
    // Three letters ask for a month name, which minutes do not have, so the hour before them has
    // no effect.
    QTest::newRow("mmm after h is a name") << "cs_CZ"
                                           << "hh mmm"
                                           << "14 led";
    QTest::newRow("m alone is the month") << "cs_CZ"
                                          << "m"
                                          << "1";

    // The slash stands for the date separator of the locale, not for itself: a dot in Czech, and a
    // slash in the English row that follows.
    QTest::newRow("separators, Czech") << "cs_CZ"
                                       << "d/m/yy h:nn"
                                       << "5.1.04 14:05";
    QTest::newRow("separators, English") << "en_US"
                                         << "d/m/yy h:nn"
                                         << "5/1/04 14:05";
    QTest::newRow("single quotes") << "cs_CZ"
                                   << "'hh:nn' hh"
                                   << "hh:nn 14";
    // Quotes also shield the slash, which would otherwise become a dot in Czech, and the quote
    // marks themselves are dropped.
    QTest::newRow("double quotes") << "cs_CZ"
                                   << "\"d/m\"d"
                                   << "d/m5";
    // A missing end quote is no error: the rest is copied as text, so "dd" stays while the first d
    // becomes 5.
    QTest::newRow("unclosed quote runs to the end") << "cs_CZ"
                                                    << "d 'dd"
                                                    << "5 dd";
    QTest::newRow("other characters stay") << "cs_CZ"
                                           << "[d] x-z, %"
                                           << "[5] x-z, %";
    // Five d ask for the whole short date, not for a longer day name.
    QTest::newRow("five d: short date") << "cs_CZ"
                                        << "ddddd"
                                        << "05.01.04";
    QTest::newRow("empty format, Czech") << "cs_CZ"
                                         << ""
                                         << "05.01.04 14:05:07";
    QTest::newRow("empty format, German") << "de_DE"
                                          << ""
                                          << "05.01.04 14:05:07";
}

void TestDateTimeFormat::format()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // Month 1 and minute 5 differ, so a wrongly read m shows up in the result; the one-digit
    // values also reveal missing or extra zeros.
    const QDateTime moment(QDate(2004, 1, 5), QTime(14, 5, 7));
    // The locale is passed in, so the result does not hang on the settings of the machine.
    QCOMPARE(FormatDateTime(format, moment, QLocale(locale)), expected);
}

QTEST_GUILESS_MAIN(TestDateTimeFormat)
#include "tst_datetimeformat.moc"
