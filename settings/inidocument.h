#pragma once
// The text of an INI file as lines, each kept exactly as it is, with its own
// line break. A line "[name]" opens a section, a line "key=value" gives a key
// its value within the current section: the value is everything after the
// first "=", unchanged (spaces too); the key and the section name are trimmed
// of spaces and tabs and compared without letter case. Lines whose first
// non-blank character is ";" or "#" are comments; lines of nothing but spaces,
// tabs and NUL characters are blank. Any other line is foreign: it belongs to
// no INI syntax (a note typed into the file, say) and is never read as a key.
//
// Edits change only the lines they concern; every other line, comments and
// foreign lines included, comes back from text() as it was read. Erasing a
// section keeps the foreign lines within it.

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

class IniDocument
{
public:
    // text: the file's characters exactly, line breaks (CR LF, LF, CR) included.
    explicit IniDocument(const QString &text = QString());

    // The first foreign line (1-based) and its text, or 0.
    qsizetype foreignLine() const { return m_foreignLine; }
    QString foreignText() const;
    // Whether foreign lines are more than half of the lines that are not blank:
    // then the text is plainly something else than settings.
    bool mostlyForeign() const;

    // The value of the first such key in any occurrence of the section.
    bool value(const QString &section, const QString &key, QString &value) const;
    // The keys of every occurrence of the section with their values, in file
    // order, each key once (its first value).
    QList<QPair<QString, QString>> section(const QString &section) const;

    // Sets the first such key's value, keeping the line's key as it is spelled;
    // a new key goes after the last key of the section's first occurrence, a
    // new section at the end. value must hold no CR or LF.
    void setValue(const QString &section, const QString &key, const QString &value);
    // Removes every occurrence of the section: its header and all its lines.
    void eraseSection(const QString &section);

    QString text() const;

private:
    enum class Kind : quint8 { Blank, Comment, Section, Key, Foreign };
    struct Line
    {
        qsizetype start = 0;                  // in m_text; negative: -1 - index into m_own
        qsizetype length = 0;                 // without the break
        qint32 nameStart = 0, nameLength = 0; // section name or key, within the line
        qint32 valueStart = 0;                // after the "=" of a key line
        quint8 breakLength = 0;               // 0, 1 (CR or LF) or 2 (CR LF)
        bool crBreak = false;                 // a lone CR
        Kind kind = Kind::Blank;
    };

    QStringView lineText(const Line &line) const;
    QStringView nameOf(const Line &line) const;
    void classify(Line &line) const;
    Line ownLine(const QString &text);
    QString breakText() const;
    // Calls visit(index) for every key line in every occurrence of the section,
    // until it returns false.
    template <typename Visit> void forEachKeyOf(const QString &section, Visit &&visit) const;
    void giveBreak(Line &line) const;

    QString m_text;
    QString m_prefix; // a byte order mark before the first line
    std::vector<Line> m_lines;
    std::vector<QString> m_own; // texts of lines that edits made
    qsizetype m_foreignLine = 0;
    QString m_newBreak; // for lines that edits add: the file's first break style
};
