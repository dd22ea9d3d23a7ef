/*
 * Finds the addresses in a page or style sheet and tells which of them lead to no local file.
 * findLinkReferences scans the text by hand and gives each value to a Collector, which trims it,
 * decodes it and records where it stands. LinkChecker then maps an address to a path, from the
 * site root or the document's folder, and walks that path through folder listings. It keeps the
 * listings, so many links into one folder cost one read of it. An address that cannot be mapped to
 * a local path is passed over without a problem.
 */
#include "checks/linkcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace checks {

namespace {

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Decodes in one pass, so what a reference yields is not decoded again: "&amp;lt;" becomes "&lt;",
// not "<". A reference that is not recognised stays as written; names are matched with their case.
QString decodeEntities(QStringView value)
{
    if (!value.contains(u'&'))
        return value.toString();
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0xA0))},
    };
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const qsizetype semi = value.at(i) == u'&' ? value.indexOf(u';', i) : -1;
        // Asks for at least one character between & and ;, and at most ten. This keeps a bare & in
        // a query from being paired with a semicolon far behind it.
        if (semi > i + 1 && semi - i < 12) {
            const QString name = value.mid(i + 1, semi - i - 1).toString();
            bool ok = false;
            uint code = 0;
            // "#38" is read as decimal and "#x26" as hexadecimal; both give 38, the &. A failed
            // conversion leaves ok false and falls through to the names.
            if (name.startsWith(u'#'))
                code = name.startsWith(QLatin1StringView("#x"), Qt::CaseInsensitive)
                           ? name.mid(2).toUInt(&ok, 16)
                           : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                i = semi;
                continue;
            }
            if (const auto it = named.constFind(name); it != named.constEnd()) {
                out += *it;
                i = semi;
                continue;
            }
        }
        out += value.at(i);
    }
    return out;
}

// Holds a reference to the text, which must outlive it. The methods take ranges as start and end,
// the end not included, and the positions recorded count from the start of the whole text, also
// for CSS inside a page.
struct Collector
{
    const QString &text;
    QList<LinkReference> refs;

    void add(qsizetype start, qsizetype end)
    {
        // The place is trimmed along with the address, so that it covers the address alone. A
        // value of nothing but spaces gives no reference.
        while (start < end && isHtmlSpace(text.at(start)))
            ++start;
        while (end > start && isHtmlSpace(text.at(end - 1)))
            --end;
        if (start >= end)
            return;
        const QStringView raw = QStringView(text).mid(start, end - start);
        // What PHP writes is known only when the page runs.
        if (raw.contains(QLatin1StringView("<?")))
            return;
        // The length is that of the source, not of the decoded address: "a&amp;b" is recorded with
        // length 7 and address "a&b".
        refs.append({start, end - start, decodeEntities(raw)});
    }

    // The candidates of a srcset value: each an address, then descriptors.
    void srcset(qsizetype i, qsizetype end)
    {
        // In "a.png 1x, b.png 2x" the first round takes a.png and stops at the comma after 1x; the
        // next skips the comma and the space and takes b.png.
        while (i < end) {
            while (i < end && (isHtmlSpace(text.at(i)) || text.at(i) == u','))
                ++i;
            const qsizetype start = i;
            while (i < end && !isHtmlSpace(text.at(i)))
                ++i;
            qsizetype urlEnd = i;
            bool ended = false;
            // A comma ends the candidate only where it closes the address: "a.png, b.png" has no
            // descriptors to skip, while the comma in "a,b.png 2x" belongs to the address.
            while (urlEnd > start && text.at(urlEnd - 1) == u',') {
                --urlEnd;
                ended = true;
            }
            if (urlEnd > start)
                add(start, urlEnd);
            if (ended)
                continue;
            // The descriptors, to the comma outside parentheses.
            int depth = 0;
            for (; i < end; ++i) {
                const QChar c = text.at(i);
                if (c == u'(')
                    ++depth;
                else if (c == u')' && depth > 0)
                    --depth;
                else if (c == u',' && depth == 0)
                    break;
            }
        }
    }

    // url() and @import in CSS from i to end.
    void css(qsizetype i, qsizetype end)
    {
        while (i < end) {
            const QChar c = text.at(i);
            if (c == u'/' && i + 1 < end && text.at(i + 1) == u'*') {
                const qsizetype close = text.indexOf(QLatin1StringView("*/"), i + 2);
                // A comment left open, or closed only beyond the range, takes up the rest of the
                // range.
                i = close < 0 || close >= end ? end : close + 2;
            } else if ((c == u'u' || c == u'U') && i + 3 < end &&
                       QStringView(text).mid(i, 4).compare(QLatin1StringView("url("),
                                                           Qt::CaseInsensitive) == 0 &&
                       (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == u'-'))) {
                i = cssUrl(i + 4, end);
            } else if (c == u'@' && QStringView(text).mid(i, 7).compare(
                                        QLatin1StringView("@import"), Qt::CaseInsensitive) == 0) {
                // Only the quoted form is read here. With "@import url(a.css)" i stops at the u,
                // and the next round takes the url( branch.
                i += 7;
                while (i < end && isHtmlSpace(text.at(i)))
                    ++i;
                if (i < end && (text.at(i) == u'"' || text.at(i) == u'\''))
                    i = quoted(i, end);
            } else if (c == u'"' || c == u'\'') {
                // A string elsewhere (content: "url(") holds no address.
                const QChar q = c;
                // A backslash skips the character after it, so an escaped quote does not end the
                // string.
                for (++i; i < end && text.at(i) != q; ++i)
                    if (text.at(i) == u'\\')
                        ++i;
                ++i;
            } else {
                ++i;
            }
        }
    }

    // Expects i at the opening quote and returns the position after the closing one. If none comes
    // before end, nothing is recorded and the rest of the range is given up.
    qsizetype quoted(qsizetype i, qsizetype end)
    {
        const QChar q = text.at(i);
        const qsizetype close = text.indexOf(q, i + 1);
        if (close < 0 || close >= end)
            return end;
        add(i + 1, close);
        return close + 1;
    }

    // Expects i just after "url(" and returns the position after the closing parenthesis, or end
    // if there is none.
    qsizetype cssUrl(qsizetype i, qsizetype end)
    {
        while (i < end && isHtmlSpace(text.at(i)))
            ++i;
        if (i < end && (text.at(i) == u'"' || text.at(i) == u'\'')) {
            i = quoted(i, end);
            const qsizetype close = text.indexOf(u')', i);
            return close < 0 || close >= end ? end : close + 1;
        }
        const qsizetype close = text.indexOf(u')', i);
        if (close < 0 || close >= end)
            return end;
        add(i, close);
        return close + 1;
    }
};

bool nameIs(QStringView name, const char *what)
{
    return name.compare(QLatin1StringView(what), Qt::CaseInsensitive) == 0;
}

} // namespace

// With css set the whole text is read as a style sheet; otherwise it is scanned as HTML, with CSS
// taken from style attributes and elements. References come in the order in which they stand in
// the text.
QList<LinkReference> findLinkReferences(const QString &text, bool css)
{
    Collector c{text, {}};
    const qsizetype n = text.size();
    if (css) {
        c.css(0, n);
        return c.refs;
    }
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = text.indexOf(u'<', i);
        if (lt < 0 || lt + 1 >= n)
            break;
        if (QStringView(text).mid(lt, 4) == QLatin1StringView("<!--")) {
            const qsizetype close = text.indexOf(QLatin1StringView("-->"), lt + 4);
            i = close < 0 ? n : close + 3;
            continue;
        }
        // A PHP block outside a tag is skipped whole, so markup in its strings is not read as
        // elements. One without "?>" runs to the end of the text.
        if (text.at(lt + 1) == u'?') {
            const qsizetype close = text.indexOf(QLatin1StringView("?>"), lt + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        // End tags, the doctype and a lone < as in "a < b" carry no attributes to read, so the
        // scan moves one character on.
        if (!text.at(lt + 1).isLetter()) {
            i = lt + 1;
            continue;
        }
        // The element's name, then its attributes.
        qsizetype k = lt + 1;
        while (k < n && !isHtmlSpace(text.at(k)) && text.at(k) != u'>' && text.at(k) != u'/')
            ++k;
        const QString element = text.mid(lt + 1, k - lt - 1).toLower();
        while (k < n && text.at(k) != u'>') {
            while (k < n && (isHtmlSpace(text.at(k)) || text.at(k) == u'/'))
                ++k;
            const qsizetype nameStart = k;
            while (k < n && !isHtmlSpace(text.at(k)) && text.at(k) != u'=' && text.at(k) != u'>' &&
                   !(text.at(k) == u'/' && k + 1 < n && text.at(k + 1) == u'>'))
                ++k;
            const QStringView name = QStringView(text).mid(nameStart, k - nameStart);
            qsizetype j = k;
            while (j < n && isHtmlSpace(text.at(j)))
                ++j;
            if (j >= n || text.at(j) != u'=') {
                if (k == nameStart)
                    ++k; // a stray character
                continue;
            }
            ++j;
            while (j < n && isHtmlSpace(text.at(j)))
                ++j;
            qsizetype valueStart = j, valueEnd = j;
            if (j < n && (text.at(j) == u'"' || text.at(j) == u'\'')) {
                // The value runs to the same kind of quote, so it may hold the other kind, spaces
                // or a ">". Without a closing quote it runs to the end of the text.
                const qsizetype close = text.indexOf(text.at(j), j + 1);
                valueStart = j + 1;
                valueEnd = close < 0 ? n : close;
                k = close < 0 ? n : close + 1;
            } else {
                // A slash does not end an unquoted value, so src=img/a.png is read whole.
                while (j < n && !isHtmlSpace(text.at(j)) && text.at(j) != u'>')
                    ++j;
                valueEnd = k = j;
            }
            if (nameIs(name, "href") || nameIs(name, "src") || nameIs(name, "action"))
                c.add(valueStart, valueEnd);
            else if (nameIs(name, "srcset"))
                c.srcset(valueStart, valueEnd);
            else if (nameIs(name, "style"))
                c.css(valueStart, valueEnd);
        }
        i = k + 1;
        // The content of these two is not markup: a "<a href=" in a script's string must not count
        // as a link. The scan goes on from the end tag, found in either case.
        if (element == u"script" || element == u"style") {
            const QString close = QStringLiteral("</") + element;
            const qsizetype end = text.indexOf(close, i, Qt::CaseInsensitive);
            const qsizetype contentEnd = end < 0 ? n : end;
            if (element == u"style")
                c.css(i, contentEnd);
            i = contentEnd;
        }
    }
    return c.refs;
}

LinkChecker::LinkChecker(QString documentDir, QString siteRoot)
    : m_documentDir(std::move(documentDir)), m_siteRoot(std::move(siteRoot))
{
}

// Gives the local path an address stands for, or an empty string when there is nothing to check:
// another scheme or host, a place in the page itself, or a missing base folder. A slash at the end
// is kept, as problem tells a folder by it.
QString LinkChecker::localPath(const QString &address) const
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (address.isEmpty() || address.startsWith(u'#') ||
        address.startsWith(QLatin1StringView("//")) || scheme.match(address).hasMatch())
        return {};
    QString path = address;
    // Cut before the percent signs are decoded, so that an encoded ? stays part of the name:
    // "a%3Fb.html?x=1" gives "a?b.html".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    if (path.isEmpty())
        return {}; // "?page=2" is the page itself
    path = QUrl::fromPercentEncoding(path.toUtf8());
    // Noted now because cleanPath drops the slash at the end.
    const bool directory = path.endsWith(u'/');
    if (path.startsWith(u'/')) {
        if (m_siteRoot.isEmpty())
            return {};
        // A web server never goes above its root.
        path = QDir::cleanPath(path);
        while (path.startsWith(QLatin1StringView("/..")))
            path.remove(0, 3);
        // With the root /srv/web, "/img/a.png" becomes /srv/web/img/a.png; cleanPath also folds
        // the doubled slash.
        path = QDir::cleanPath(m_siteRoot + u'/' + path);
    } else {
        if (m_documentDir.isEmpty())
            return {};
        path = QDir::cleanPath(m_documentDir + u'/' + path);
    }
    return directory && !path.endsWith(u'/') ? path + u'/' : path;
}

// Lists a folder on the first request and answers from m_entries afterwards, so a file made or
// deleted later is not noticed by the same LinkChecker. A folder that cannot be read gives an
// empty set, which is kept too. Hidden names are listed so that links to them are found.
const QSet<QString> &LinkChecker::entries(const QString &folder)
{
    auto it = m_entries.find(folder);
    if (it == m_entries.end()) {
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
        it = m_entries.insert(folder, QSet<QString>(names.begin(), names.end()));
    }
    return *it;
}

// Returns the message for the results, or an empty string both when the target exists and when the
// address is not checked.
QString LinkChecker::problem(const QString &address)
{
    const QString path = localPath(address);
    if (path.isEmpty())
        return {};
    const bool directory = path.endsWith(u'/');
    const QStringList parts = QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts);
    // Walks the path name by name, so that a name differing only in case is
    // missing even on a file system that ignores case.
    // Case is compared below the folder the address counts from; above it
    // the path is taken as the file system has it.
    QString folder = QStringLiteral("/");
    qsizetype first = 0;
    const QString cleaned = QDir::cleanPath(path);
    // With the site root /srv/web and the path /srv/web/img/a.png, first is 2: img is looked up in
    // /srv/web, then a.png in /srv/web/img. The added slash keeps /srv/web2 from counting as
    // inside /srv/web. If neither base fits, the walk starts at the file system's root.
    for (const QString &base : {m_siteRoot, m_documentDir}) {
        const QString b = QDir::cleanPath(base);
        if (!base.isEmpty() && (cleaned.startsWith(b + u'/') || cleaned == b) &&
            QFileInfo(b).isDir()) {
            folder = b;
            first = b.split(u'/', Qt::SkipEmptyParts).size();
            break;
        }
    }
    QString caseHint;
    for (qsizetype i = first; i < parts.size(); ++i) {
        const QString &name = parts.at(i);
        const QSet<QString> &names = entries(folder);
        if (!names.contains(name)) {
            // The walk ends at the first missing name, so the hint may concern a folder on the way
            // and not the file itself.
            for (const QString &other : names)
                if (other.compare(name, Qt::CaseInsensitive) == 0)
                    caseHint = other;
            if (!caseHint.isEmpty())
                return QStringLiteral("Soubor neexistuje; velikostí písmen se liší „%1“")
                    .arg(caseHint);
            return directory && i == parts.size() - 1 ? QStringLiteral("Složka neexistuje")
                                                      : QStringLiteral("Soubor neexistuje");
        }
        folder = (folder.endsWith(u'/') ? folder : folder + u'/') + name;
    }
    // The names all exist by now, but "a.html/" may still name a file. A folder addressed without
    // the slash passes.
    if (directory && !QFileInfo(folder).isDir())
        return QStringLiteral("Není to složka");
    return {};
}

// Keeps the order of the references; an address used twice is reported at both places.
QList<LinkProblem> LinkChecker::check(const QList<LinkReference> &references)
{
    QList<LinkProblem> problems;
    for (const LinkReference &r : references) {
        const QString p = problem(r.address);
        if (!p.isEmpty())
            problems.append({r, p});
    }
    return problems;
}

} // namespace checks
