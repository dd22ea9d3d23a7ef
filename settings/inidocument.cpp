/*
 * Splits the text into lines that record only positions, kind and break, so that unedited lines
 * can be written back character for character. An edit never alters m_text: it stores a new text
 * in m_own and marks the line with a negative start, and lineText() hides which of the two holds a
 * line. Lookups and setValue() find keys through forEachKeyOf(), whose visitor returns true to go
 * on and false to stop.
 */
#include "settings/inidocument.h"

#include <QSet>

namespace {

inline bool isBlankChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Start and length of s[from, to) without blanks at its ends.
void trimmed(QStringView s, qsizetype from, qsizetype to, qint32 &start, qint32 &length)
{
    while (from < to && isBlankChar(s.at(from)))
        ++from;
    while (to > from && isBlankChar(s.at(to - 1)))
        --to;
    start = qint32(from);
    length = qint32(to - from);
}

bool sameName(QStringView a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument::IniDocument(const QString &text) : m_text(text)
{
    const QChar *d = m_text.constData();
    const qsizetype n = m_text.size();
    qsizetype i = 0;
    // Left in the line, the mark would be its first character and keep "[name]" from being seen as
    // a section.
    if (n > 0 && d[0] == QChar(0xFEFF)) {
        m_prefix = QString(QChar(0xFEFF));
        i = 1;
    }
    while (i < n) {
        Line line;
        line.start = i;
        qsizetype j = i;
        while (j < n && d[j] != QLatin1Char('\r') && d[j] != QLatin1Char('\n'))
            ++j;
        line.length = j - i;
        if (j < n) {
            const bool crLf =
                d[j] == QLatin1Char('\r') && j + 1 < n && d[j + 1] == QLatin1Char('\n');
            line.breakLength = crLf ? 2 : 1;
            line.crBreak = !crLf && d[j] == QLatin1Char('\r');
            // The first break met becomes the style of added lines, even if later lines use
            // another; a text without breaks gets LF below.
            if (m_newBreak.isEmpty())
                m_newBreak = crLf ? QStringLiteral("\r\n") : QString(d[j]);
        }
        classify(line);
        if (line.kind == Kind::Foreign && m_foreignLine == 0)
            m_foreignLine = qsizetype(m_lines.size()) + 1;
        m_lines.push_back(line);
        i = j + line.breakLength;
    }
    if (m_newBreak.isEmpty())
        m_newBreak = QStringLiteral("\n");
}

QStringView IniDocument::lineText(const Line &line) const
{
    if (line.start >= 0)
        return QStringView(m_text).mid(line.start, line.length);
    // The first own text has start -1, which gives index 0; the second has -2 and gives 1.
    return QStringView(m_own[size_t(-1 - line.start)]);
}

QStringView IniDocument::nameOf(const Line &line) const
{
    return lineText(line).mid(line.nameStart, line.nameLength);
}

void IniDocument::classify(Line &line) const
{
    const QStringView t = lineText(line);
    qsizetype k = 0;
    while (k < t.size() && (isBlankChar(t.at(k)) || t.at(k).isNull()))
        ++k;
    if (k == t.size()) {
        line.kind = Kind::Blank;
        return;
    }
    const QChar c = t.at(k);
    if (c == QLatin1Char(';') || c == QLatin1Char('#')) {
        line.kind = Kind::Comment;
        return;
    }
    if (c == QLatin1Char('[')) {
        // Decided before "=" is looked for, so "[a=b" without a closing bracket is foreign and not
        // a key. Text after the first "]" does not count.
        const qsizetype close = t.indexOf(QLatin1Char(']'), k + 1);
        if (close < 0) {
            line.kind = Kind::Foreign;
            return;
        }
        trimmed(t, k + 1, close, line.nameStart, line.nameLength);
        line.kind = Kind::Section;
        return;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) {
        line.kind = Kind::Foreign;
        return;
    }
    // In "  Width = 80" the "=" is at 8: the name starts at 2 with length 5, and the value from 9
    // on is " 80", blank included.
    trimmed(t, 0, eq, line.nameStart, line.nameLength);
    // A line like "=x" has no key name and so counts as foreign.
    line.kind = line.nameLength > 0 ? Kind::Key : Kind::Foreign;
    line.valueStart = qint32(eq + 1);
}

bool IniDocument::mostlyForeign() const
{
    qsizetype foreign = 0, filled = 0;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Blank)
            continue;
        ++filled;
        if (line.kind == Kind::Foreign)
            ++foreign;
    }
    // Three foreign lines of five are enough (6 > 5), two of four are not (4 > 4). Comments count
    // as filled; a text of blank lines gives false.
    return 2 * foreign > filled;
}

QString IniDocument::foreignText() const
{
    if (m_foreignLine == 0)
        return QString();
    return lineText(m_lines[size_t(m_foreignLine - 1)]).toString();
}

template <typename Visit>
void IniDocument::forEachKeyOf(const QString &section, Visit &&visit) const
{
    // Keys above the first header belong to no section and are never visited.
    bool inside = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Kind::Section)
            inside = sameName(nameOf(line), section);
        else if (inside && line.kind == Kind::Key && !visit(i))
            return;
    }
}

bool IniDocument::value(const QString &section, const QString &key, QString &value) const
{
    bool found = false;
    forEachKeyOf(section, [&](size_t i) {
        const Line &line = m_lines[i];
        // Another key, so go on; if none matches, value stays as the caller passed it.
        if (!sameName(nameOf(line), key))
            return true;
        value = lineText(line).mid(line.valueStart).toString();
        found = true;
        return false;
    });
    return found;
}

QList<QPair<QString, QString>> IniDocument::section(const QString &section) const
{
    QList<QPair<QString, QString>> result;
    QSet<QString> seen;
    forEachKeyOf(section, [&](size_t i) {
        const Line &line = m_lines[i];
        const QString key = nameOf(line).toString();
        if (!seen.contains(key.toLower())) {
            seen.insert(key.toLower());
            result.append({key, lineText(line).mid(line.valueStart).toString()});
        }
        return true;
    });
    return result;
}

IniDocument::Line IniDocument::ownLine(const QString &text)
{
    // The text must be in m_own before classify() reads it through lineText(). Texts are never
    // taken out again, so the indexes held by other lines stay valid.
    m_own.push_back(text);
    Line line;
    line.start = -qsizetype(m_own.size());
    line.length = text.size();
    classify(line);
    return line;
}

void IniDocument::giveBreak(Line &line) const
{
    line.breakLength = quint8(m_newBreak.size());
    line.crBreak = m_newBreak == QLatin1String("\r");
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    size_t found = m_lines.size();
    forEachKeyOf(section, [&](size_t i) {
        if (!sameName(nameOf(m_lines[i]), key))
            return true;
        found = i;
        return false;
    });
    if (found < m_lines.size()) {
        const Line old = m_lines[found];
        // "Width = 80" set to "90" becomes "Width =90": everything up to the "=" stays, and blanks
        // after it go with the old value.
        Line line = ownLine(lineText(old).left(old.valueStart) + value);
        line.breakLength = old.breakLength;
        line.crBreak = old.crBreak;
        m_lines[found] = line;
        return;
    }
    // After the last key of the section's first occurrence, or after its header.
    size_t after = m_lines.size();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind != Kind::Section)
            continue;
        if (after < m_lines.size())
            break;
        if (sameName(nameOf(line), section))
            after = i;
    }
    if (after < m_lines.size()) {
        // Comments and blanks after the last key stay below the new line; a section without keys
        // takes it right under its header.
        for (size_t i = after + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
            if (m_lines[i].kind == Kind::Key)
                after = i;
        }
        // Without a break here, a last line "a=1" and a new "b=2" would run together as "a=1b=2".
        if (m_lines[after].breakLength == 0)
            giveBreak(m_lines[after]);
        Line line = ownLine(key + QLatin1Char('=') + value);
        giveBreak(line);
        m_lines.insert(m_lines.begin() + qsizetype(after) + 1, line);
        return;
    }
    if (!m_lines.empty()) {
        if (m_lines.back().breakLength == 0)
            giveBreak(m_lines.back());
        // A blank line parts the new section from what precedes it, unless one is there already.
        if (m_lines.back().kind != Kind::Blank) {
            Line blank = ownLine(QString());
            giveBreak(blank);
            m_lines.push_back(blank);
        }
    }
    Line header = ownLine(QLatin1Char('[') + section + QLatin1Char(']'));
    giveBreak(header);
    m_lines.push_back(header);
    Line line = ownLine(key + QLatin1Char('=') + value);
    giveBreak(line);
    m_lines.push_back(line);
}

void IniDocument::eraseSection(const QString &section)
{
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    bool inside = false;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Section)
            inside = sameName(nameOf(line), section);
        // A kept foreign line falls to the section before, where it is still not read as a key.
        if (!inside || line.kind == Kind::Foreign)
            kept.push_back(line);
    }
    m_lines = std::move(kept);
    // Erasing moves the later lines up, so the number of the first foreign line is counted anew.
    m_foreignLine = 0;
    for (size_t i = 0; i < m_lines.size() && m_foreignLine == 0; ++i) {
        if (m_lines[i].kind == Kind::Foreign)
            m_foreignLine = qsizetype(i) + 1;
    }
}

QString IniDocument::text() const
{
    qsizetype size = m_prefix.size();
    for (const Line &line : m_lines)
        size += line.length + line.breakLength;
    QString out;
    out.reserve(size);
    out += m_prefix;
    for (const Line &line : m_lines) {
        out += lineText(line);
        // Length 0, found only on the last line, adds nothing, so a text without a final break
        // comes back without one.
        if (line.breakLength == 2)
            out += QLatin1String("\r\n");
        else if (line.breakLength == 1)
            out += line.crBreak ? QLatin1Char('\r') : QLatin1Char('\n');
    }
    return out;
}
