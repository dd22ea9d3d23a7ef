#pragma once
// Searching the files of a folder for a text, off the window thread.
//
// Files are read as the program opens them (every encoding it reads); files
// with a zero byte (other than UTF-16 text) are taken for binary and files
// above hugeFileSize for too big to search: both are skipped and counted.
// A document open in the editor is searched as it stands there, not as on
// disk. Hidden files and folders are left out, as the file panel leaves them
// out, and links to folders are not followed (they could lead in a circle).
//
// The text is matched line by line with the find bar's options: match case,
// whole words (no letter, digit, combining mark or "_" just before or after),
// a regular expression (Unicode classes on; "^" and "$" at the line's ends).
// A regular expression that gives up on a line (too much backtracking) is an
// error reported for that file, never taken for "no match".
//
// Results come in the order of the files' paths (names sorted within each
// folder, a folder's files before its sub-folders), whichever thread searched
// which file.

#include "textengine/search.h"
#include "textengine/textdocument.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

namespace filesearch {

// Files larger than this are skipped, not read.
constexpr qint64 hugeFileSize = qint64(100) << 20;

// Findings beyond this many are counted but not kept: no one reads more,
// and each holds its line.
constexpr qint64 maxFindings = 100000;

// A line beyond this many characters is kept only around the match (the
// results panel shortens what it shows further).
constexpr int maxKeptLine = 1000;

// The matches of a search text in one line of text.
class LineMatcher
{
public:
    LineMatcher(const QString &pattern, const textengine::SearchOptions &options);

    // False for an empty pattern and an invalid regular expression.
    bool isValid() const;
    // Why the regular expression is invalid, as the engine says it.
    QString patternError() const { return m_error; }
    qsizetype patternErrorOffset() const { return m_errorOffset; }
    const QString &pattern() const { return m_pattern; }
    const textengine::SearchOptions &options() const { return m_options; }

    struct Match
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    // Appends the matches in line (without its break), left to right; an
    // empty match of a regular expression counts once where it stands. False
    // when the regular expression engine gave up on the line.
    bool matchLine(QStringView line, QList<Match> &matches) const;

private:
    bool wordBounded(QStringView line, qsizetype start, qsizetype length) const;

    QString m_pattern;
    textengine::SearchOptions m_options;
    QRegularExpression m_regex;
    QString m_error;
    qsizetype m_errorOffset = -1;
};

// One row of the results: a match, or a file (folder) that could not be searched.
struct Finding
{
    QString path;         // the file's full path
    QString relativePath; // relative to the folder searched
    int line = 0;         // from 1; 0 for an error
    int column = 0;       // from 1, in characters of the line
    QString text;         // the line (cut around the match when long), or the error
    int markStart = -1;   // the match in text
    int markLength = 0;
    bool error = false;
};

// What one text gave.
struct TextFindings
{
    QList<Finding> findings; // at most the limit's keep
    qint64 matches = 0;      // every match, also those not kept
    // Set when the regular expression gave up on a line; the matches before
    // it stand.
    QString error;
};

struct TextLimits
{
    qint64 keep = maxFindings;
    // Set from another thread to end the search of the text early.
    const std::atomic<bool> *stop = nullptr;
};

// The matches of one text, each with its line, cut around the match when long.
TextFindings searchText(QStringView text, const LineMatcher &matcher,
                        const TextLimits &limits = {});

struct Query
{
    QString folder;
    QString mask = QStringLiteral("*.html;*.css;*.js;*.php");
    bool subfolders = true;
    QString pattern;
    textengine::SearchOptions options;
};

struct Counts
{
    int searched = 0; // files read and searched (open documents included)
    int binary = 0;
    int huge = 0;
    int failed = 0; // files and folders that could not be read
    qint64 matches = 0;
    qint64 kept = 0; // findings handed over (matches and errors), at most maxFindings
};

// Runs one search at a time on worker threads and hands the findings to the
// thread it lives on in batches, a few times a second.
class FileSearch : public QObject
{
    Q_OBJECT
public:
    explicit FileSearch(QObject *parent = nullptr);
    ~FileSearch() override;

    // Starts query (stopping one that runs); openDocuments maps the full paths
    // of files open in the editor to their text as it stands. False, starting
    // nothing, when the pattern is not valid.
    bool start(const Query &query, const QHash<QString, textengine::TextSnapshot> &openDocuments,
               int threads = 0);
    // Asks the search to end; finished follows.
    void stop();
    bool isRunning() const;
    // Counts so far (final after finished).
    Counts counts() const { return m_counts; }
    // Whether the last search was asked to stop before its end.
    bool stopped() const;

    // Ends a search at once, from any state, with nothing more emitted.
    void cancel();

Q_SIGNALS:
    void found(const QList<filesearch::Finding> &findings);
    void progress(const filesearch::Counts &counts);
    void finished(const filesearch::Counts &counts);

private:
    struct Run;
    void collect();

    std::shared_ptr<Run> m_run;
    QTimer m_timer;
    Counts m_counts;
    bool m_stopped = false;
};

} // namespace filesearch
