#pragma once
// Date and time text for the "Datum a Čas" insert.

#include <QDateTime>
#include <QLocale>
#include <QString>

// Formats moment by format, with names and separators from locale. Specifier
// letters are case-insensitive; a run of the same letter is one specifier:
//   d, dd        day of the month, without or with a leading zero
//   ddd, dddd    short or full name of the day of the week
//   ddddd        the locale's short date; dddddd (or more) its long date
//   m, mm        month number, or minutes when it follows an hour specifier
//   mmm, mmmm    short or full month name (more m's: full)
//   yy, yyyy     year with two or four digits (one y: two, three or more: four)
//   h, hh        hour 0 to 23; n, nn minute; s, ss second (more letters: two digits)
//   :  /         the locale's time and date separator
//   '...' "..."  copied without the quotes (an unclosed quote runs to the end)
// Every other character is copied unchanged. An empty format gives the short
// date, a space and the long time.
//
// "Follows an hour specifier": an m or mm counts as minutes when the last
// letter before it, outside quoted text, belongs to an h or hh; characters
// that are not letters (":", " ", "-", digits) and quoted text in between do
// not break the link, so "hh:mm", "h mm" and "hh'h'mm" give minutes, while
// "hh:nn d. m." gives the month for its m (a d stands between).
//
// Month names take the locale's form for a date with a day ("5. ledna 2004")
// when the format has a day-of-month specifier (d or dd), and the stand-alone
// form otherwise ("leden 2004").
QString FormatDateTime(const QString &format, const QDateTime &moment, const QLocale &locale);
