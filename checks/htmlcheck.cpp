/*
 * Runs libtidy over a page and turns its messages into findings placed in the editor's text.
 * checkHtml masks the PHP, unifies the breaks and passes the page on as UTF-8; libtidy then calls
 * onMessage, which filters each message, words it and appends it to the Run reached through the
 * document's app data. The columns are converted once the document is released, as that needs the
 * page's lines. A static mutex lets one check run at a time.
 */
#include "checks/htmlcheck.h"

#include "checks/phpmask.h"
#include "checks/tidymessages.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

#include <mutex>

namespace checks {

namespace {

// State of one check. onMessage reaches it through a bare pointer, so it must outlive the TidyDoc.
struct Run
{
    HtmlCheckOptions options;
    // A piece of a page (a PHP include, say): what only a whole page needs is no finding.
    bool fragment = false;
    QList<HtmlFinding> findings;
};

// Puts args in place of %1, %2, ... in one pass, so that an argument that
// itself holds "%2" stays as it is.
QString substitute(const QString &format, const QStringList &args)
{
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // One digit is read: "%12" is argument 1 followed by "2". A number without an argument,
        // such as "%3" with two args, stays as written.
        if (c == u'%' && i + 1 < format.size() && format.at(i + 1).isDigit()) {
            const int n = format.at(i + 1).digitValue();
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The order matters, as substitute numbers the arguments from 1. One of an unhandled type still
// takes its place as an empty string, so that later numbers do not shift.
QStringList argumentsOf(TidyMessage message)
{
    QStringList args;
    TidyIterator it = tidyGetMessageArguments(message);
    while (it) {
        TidyMessageArgument arg = tidyGetNextMessageArgument(message, &it);
        const char *format = tidyGetArgFormat(message, &arg);
        switch (tidyGetArgType(message, &arg)) {
        case tidyFormatType_STRING:
            args.append(QString::fromUtf8(tidyGetArgValueString(message, &arg)));
            break;
        case tidyFormatType_UINT:
            args.append(QString::asprintf(format, tidyGetArgValueUInt(message, &arg)));
            break;
        case tidyFormatType_INT:
            args.append(QString::asprintf(format, tidyGetArgValueInt(message, &arg)));
            break;
        case tidyFormatType_DOUBLE:
            args.append(QString::number(tidyGetArgValueDouble(message, &arg)));
            break;
        default:
            args.append(QString());
            break;
        }
    }
    return args;
}

Bool TIDY_CALL onMessage(TidyMessage message)
{
    Run *run = static_cast<Run *>(tidyGetAppData(tidyGetMessageDoc(message)));
    HtmlFinding f;
    switch (tidyGetMessageLevel(message)) {
    case TidyWarning:
        if (!run->options.warnings)
            return no;
        f.level = HtmlFinding::Level::Warning;
        break;
    case TidyAccess:
        if (!run->options.accessibility)
            return no;
        f.level = HtmlFinding::Level::Accessibility;
        break;
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        f.level = HtmlFinding::Level::Error;
        break;
    default: // information, the summary, configuration
        return no;
    }
    const char *key = tidyGetMessageKey(message);
    if (run->fragment && key &&
        (!std::strcmp(key, "MISSING_DOCTYPE") || !std::strcmp(key, "MISSING_TITLE_ELEMENT") ||
         !std::strcmp(key, "DOCTYPE_MISSING") || !std::strcmp(key, "LANGUAGE_NOT_IDENTIFIED") ||
         !std::strcmp(key, "METADATA_MISSING")))
        return no;
    // The inserted element's name is the first argument; if there is none, value(0) is empty and
    // the finding is kept.
    if (run->fragment && key && !std::strcmp(key, "INSERTING_TAG")) {
        const QString element = argumentsOf(message).value(0);
        if (element == u"html" || element == u"head" || element == u"body")
            return no;
    }
    const QString czech = czechTidyFormat(key);
    f.message = czech.isEmpty() ? QString::fromUtf8(tidyGetMessageDefault(message)).trimmed()
                                : substitute(czech, argumentsOf(message));
    // libtidy counts from 1, the editor from 0. A line of 0 becomes -1, which means no place.
    f.line = tidyGetMessageLine(message) - 1;
    f.column = std::max(0, tidyGetMessageColumn(message) - 1);
    run->findings.append(f);
    return no; // nothing goes to the checker's own report
}

// Turns a column in code points of line (as the checker counts) into one
// in characters of the text.
int charColumn(QStringView line, int codePoints)
{
    // A surrogate pair is one code point but two characters: in a line that starts with an emoji,
    // column 1 becomes 2. A column past the end stops at the line's length.
    int i = 0;
    for (int n = 0; n < codePoints && i < line.size(); ++n)
        i += (line.at(i).isHighSurrogate() && i + 1 < line.size()) ? 2 : 1;
    return i;
}

// The views point into text, which must stay alive and unchanged while they are used. The last
// piece is kept even when empty, so "a" with a break after it gives two lines.
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

} // namespace

QList<HtmlFinding> checkHtml(const QString &text, const HtmlCheckOptions &options)
{
    // The checker keeps its language and tag tables in globals.
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);

    const bool bom = text.startsWith(QChar(0xFEFF));
    // One kind of break: the checker counts columns after a lone CR wrongly.
    QString page = maskPhp(bom ? text.mid(1) : text);
    // CR LF has to go first: replacing each CR beforehand would make two breaks of one and shift
    // the lines after it.
    page.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n")).replace(u'\r', u'\n');
    Run run;
    run.options = options;
    // The [\s>] keeps <header> from passing for <head>.
    static const QRegularExpression whole(
        QStringLiteral("<!doctype|<html[\\s>]|<head[\\s>]|<body[\\s>]"),
        QRegularExpression::CaseInsensitiveOption);
    run.fragment = !whole.match(page).hasMatch();
    TidyDoc doc = tidyCreate();
    tidySetAppData(doc, &run);
    tidySetMessageCallback(doc, onMessage);
    tidyOptSetValue(doc, TidyInCharEncoding, "utf8");
    // A tab is one column, as in the editor.
    tidyOptSetInt(doc, TidyTabSize, 1);
    tidyOptSetInt(doc, TidyShowErrors, 1000000);
    tidyOptSetBool(doc, TidyShowWarnings, options.warnings ? yes : no);
    tidyOptSetInt(doc, TidyAccessibilityCheckLevel, options.accessibility ? 1 : 0);
    tidyOptSetBool(doc, TidyQuiet, yes);
    TidyBuffer errors;
    tidyBufInit(&errors);
    // Takes the report that libtidy would otherwise write to standard error.
    tidySetErrorBuffer(doc, &errors);
    const QByteArray utf8 = page.toUtf8();
    // onMessage runs inside these calls, so run.findings is filled by the time the document is
    // released.
    tidyParseString(doc, utf8.constData());
    tidyCleanAndRepair(doc);
    tidyRunDiagnostics(doc);
    tidyBufFree(&errors);
    tidyRelease(doc);

    const QList<QStringView> lines = splitLines(page);
    for (HtmlFinding &f : run.findings) {
        // Such a finding keeps its message and loses only its place.
        if (f.line < 0 || f.line >= lines.size()) {
            f.line = -1;
            f.column = 0;
            continue;
        }
        f.column = charColumn(lines.at(f.line), f.column);
        // The mark was cut off before the check, so column 0 of this line is column 1 in the
        // editor.
        if (bom && f.line == 0)
            ++f.column;
    }
    return run.findings;
}

QString levelName(HtmlFinding::Level level)
{
    switch (level) {
    case HtmlFinding::Level::Error:
        return QStringLiteral("Chyba");
    case HtmlFinding::Level::Warning:
        return QStringLiteral("Varování");
    case HtmlFinding::Level::Accessibility:
        return QStringLiteral("Přístupnost");
    }
    return {};
}

} // namespace checks
