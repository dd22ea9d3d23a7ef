/*
 * Turns a moment into text by walking the format string and appending to one output. scan() splits
 * the format into literals and runs of equal specifier letters and hands them to callbacks, so
 * FormatDateTime can walk the same format twice: once to learn whether a day of the month occurs,
 * once to write. Order matters in the second walk, because lastLetter carries what came before and
 * decides whether an m means month or minutes.
 */
#include "aids/datetimeformat.h"

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// The first character of a locale's format that is no letter, quote or blank.
QString separatorIn(const QString &localeFormat, const QString &fallback)
{
    // For h:mm this gives the colon; a format such as H'h'mm holds only letters and quotes, so the
    // fallback is used.
    for (const QChar c : localeFormat)
        if (!c.isLetter() && !isQuote(c) && !c.isSpace())
            return QString(c);
    return fallback;
}

// The locale's long time without its time-zone part, which a clock reading
// in a document does not want.
QString longTimeFormat(const QLocale &locale)
{
    const QString qtFormat = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : qtFormat) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Only a t outside quotes stands for the zone: HH:mm:ss t becomes HH:mm:ss once trimmed()
        // has removed the blank left at the end.
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

QString padded(int value, int width)
{
    // The width is a minimum: 7 in width 2 gives 07, while 12 in width 1 stays 12.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

struct Run
{
    QChar letter; // lower case
    int length;
};

// Walks format, calling onLiteral for quoted and plain text and onRun for
// every run of a specifier letter.
template <typename Literal, typename Specifier>
void scan(const QString &format, Literal onLiteral, Specifier onRun)
{
    static const QString specifiers = QStringLiteral("dmyhns");
    int i = 0;
    const int n = int(format.size());
    while (i < n) {
        const QChar c = format.at(i);
        if (isQuote(c)) {
            // Only the same kind of quote closes the text, so an apostrophe can stand between
            // double quotes.
            int close = int(format.indexOf(c, i + 1));
            if (close < 0)
                close = n;
            onLiteral(format.mid(i + 1, close - i - 1), false);
            i = close + 1;
            continue;
        }
        const QChar lower = c.toLower();
        if (!specifiers.contains(lower)) {
            onLiteral(QString(c), true);
            ++i;
            continue;
        }
        // Case is ignored within a run too, so Dd is one run of length 2.
        int j = i + 1;
        while (j < n && format.at(j).toLower() == lower)
            ++j;
        onRun(Run{lower, j - i});
        i = j;
    }
}

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &moment, const QLocale &locale)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    if (format.isEmpty())
        return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
               locale.toString(time, longTimeFormat(locale));

    bool hasDayOfMonth = false;
    // The whole format is searched before anything is written, since the day may come after the
    // month, as in mmmm d.
    scan(
        format, [](const QString &, bool) {},
        [&](const Run &r) {
            hasDayOfMonth = hasDayOfMonth || (r.letter == u'd' && r.length <= 2);
        });

    const QString timeSep =
        separatorIn(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
    const QString dateSep =
        separatorIn(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
    auto monthName = [&](QLocale::FormatType type) {
        return hasDayOfMonth ? locale.monthName(date.month(), type)
                             : locale.standaloneMonthName(date.month(), type);
    };

    QString out;
    QChar lastLetter; // the last specifier or plain letter, for the minutes rule
    auto literal = [&](const QString &text, bool plain) {
        // Quoted text can be empty, so it has to return before at(0) below; it also leaves
        // lastLetter as it was.
        if (!plain) {
            out += text;
            return;
        }
        const QChar c = text.at(0);
        if (c == QLatin1Char(':'))
            out += timeSep;
        else if (c == QLatin1Char('/'))
            out += dateSep;
        else
            out += c;
        if (c.isLetter())
            lastLetter = c.toLower();
    };
    auto specifier = [&](const Run &r) {
        QChar letter = r.letter;
        // In hh:mm mm the first mm follows h and becomes n; lastLetter is then n, so the second mm
        // is the month.
        if (letter == u'm' && r.length <= 2 && lastLetter == u'h')
            letter = u'n';
        lastLetter = letter;
        const bool two = r.length >= 2;
        switch (letter.unicode()) {
        case u'd':
            if (r.length <= 2)
                out += padded(date.day(), r.length);
            else if (r.length == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (r.length == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (r.length == 5)
                out += locale.toString(date, QLocale::ShortFormat);
            else
                out += locale.toString(date, QLocale::LongFormat);
            break;
        case u'm':
            if (r.length <= 2)
                out += padded(date.month(), r.length);
            else if (r.length == 3)
                out += monthName(QLocale::ShortFormat);
            else
                out += monthName(QLocale::LongFormat);
            break;
        case u'y':
            // The year 2004 gives 04 for y or yy and 2004 for longer runs.
            out += r.length <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case u'h':
            out += padded(time.hour(), two ? 2 : 1);
            break;
        case u'n':
            out += padded(time.minute(), two ? 2 : 1);
            break;
        case u's':
            out += padded(time.second(), two ? 2 : 1);
            break;
        }
    };
    scan(format, literal, specifier);
    return out;
}
