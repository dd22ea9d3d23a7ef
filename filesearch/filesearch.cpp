/*
 * Searches the files of a folder for a pattern on background threads and delivers the findings in
 * a steady order. One walker thread lists the files, numbers them and queues them; workers search
 * them in whatever order they finish. Outcomes wait in a map until all lower numbers are in, then
 * move to a ready list. A timer on the window thread collects that list and emits it in batches.
 * The threads share one Run, which must outlive them, so they are joined before it is let go.
 */
#include "filesearch/filesearch.h"

#include "platform/textfile.h"
#include "settings/filemask.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace filesearch {

namespace {

// Combining marks count as part of a word, so a letter followed by a separate accent is not cut
// off as a whole word.
bool isWordChar(char32_t c)
{
    if (c == U'_')
        return true;
    const QChar::Category cat = QChar::category(c);
    return QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing ||
           cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

// The code point that ends just before i, and the one that starts at i.
char32_t codePointBefore(QStringView s, qsizetype i)
{
    // The edge of the line gives 0, which is no word character, so a match there is bounded on
    // that side.
    if (i <= 0)
        return 0;
    const QChar c = s.at(i - 1);
    // A surrogate pair is read as one code point; half of it alone would never be classed as a
    // letter.
    if (c.isLowSurrogate() && i >= 2 && s.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(s.at(i - 2), c);
    return c.unicode();
}

char32_t codePointAt(QStringView s, qsizetype i)
{
    if (i >= s.size())
        return 0;
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    return c.unicode();
}

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

QString tooComplexText(int line)
{
    return QStringLiteral("Regulární výraz je na řádku %1 příliš složitý, soubor nebyl "
                          "prohledán celý.")
        .arg(line);
}

// Walks the lines of a text, each break (CR LF, CR, LF) ending one.
class LineCursor
{
public:
    // Positions must be given in rising order: the cursor moves only forward, which keeps the line
    // count to a single pass over the text.
    explicit LineCursor(QStringView text) : m_text(text) {}

    // Moves to the line that holds pos (at or after the current line's start).
    void moveTo(qsizetype pos)
    {
        const QChar *d = m_text.data();
        for (qsizetype i = m_scan; i < pos; ++i) {
            const char16_t c = d[i].unicode();
            if (c == u'\n' || c == u'\r') {
                if (c == u'\r' && i + 1 < m_text.size() && d[i + 1] == u'\n')
                    ++i;
                ++m_line;
                m_start = i + 1;
            }
        }
        // Remembers how far breaks have been counted, so the next move does not count them again.
        m_scan = qMax(m_scan, pos);
        // The end belongs to the line just left; end() finds the new one when asked.
        m_end = -1;
    }
    int line() const { return m_line; }
    qsizetype start() const { return m_start; }
    qsizetype end()
    {
        if (m_end < 0) {
            m_end = m_scan;
            while (m_end < m_text.size() && !isBreak(m_text.at(m_end)))
                ++m_end;
        }
        return m_end;
    }

private:
    QStringView m_text;
    int m_line = 1;
    qsizetype m_start = 0;
    qsizetype m_scan = 0;
    qsizetype m_end = -1;
};

void addFinding(QList<Finding> &findings, QStringView line, int lineNumber, qsizetype start,
                qsizetype length)
{
    Finding f;
    f.line = lineNumber;
    f.column = int(start + 1);
    qsizetype from = 0, to = line.size();
    QString lead, tail;
    // For example, with maxKeptLine 200, a line of 1000 and a match at 500 of length 10, from is
    // 440 and to is 640.
    if (to > maxKeptLine) {
        // Some context before the match, the rest after it.
        from = qMax<qsizetype>(0, start - maxKeptLine * 3 / 10);
        // A match longer than the window is still kept whole.
        to = qMin(line.size(), qMax(from + maxKeptLine, start + length));
        if (from > 0)
            lead = QStringLiteral("…");
        if (to < line.size())
            tail = QStringLiteral("…");
    }
    f.text = lead + line.mid(from, to - from).toString() + tail;
    // The mark counts within the shortened text, ellipsis included: in the example above 1 + 60 =
    // 61, while column stays 501, the place in the real line.
    f.markStart = int(lead.size() + (start - from));
    f.markLength = int(length);
    findings.append(std::move(f));
}

} // namespace

LineMatcher::LineMatcher(const QString &pattern, const textengine::SearchOptions &options)
    : m_pattern(pattern), m_options(options)
{
    // An empty pattern is left without an error text; isValid() refuses it by itself.
    if (pattern.isEmpty() || !options.regularExpression)
        return;
    QRegularExpression::PatternOptions po = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        po |= QRegularExpression::CaseInsensitiveOption;
    m_regex = QRegularExpression(pattern, po);
    if (!m_regex.isValid()) {
        m_error = m_regex.errorString();
        m_errorOffset = m_regex.patternErrorOffset();
        // The broken expression is dropped once its message and offset are saved; from here on
        // m_error marks the matcher as invalid.
        m_regex = QRegularExpression();
    }
}

bool LineMatcher::isValid() const
{
    if (m_pattern.isEmpty())
        return false;
    return m_error.isEmpty();
}

bool LineMatcher::wordBounded(QStringView line, qsizetype start, qsizetype length) const
{
    // Without the whole-words option everything passes. With it, "foo" is refused in "foo_bar", as
    // the underscore after it is a word character.
    return !m_options.wholeWords || (!isWordChar(codePointBefore(line, start)) &&
                                     !isWordChar(codePointAt(line, start + length)));
}

// Appends to matches without clearing it, so the caller empties the list between lines. False
// means just that the regular expression engine failed, so plain text always returns true.
bool LineMatcher::matchLine(QStringView line, QList<Match> &matches) const
{
    if (!isValid())
        return true;
    if (!m_options.regularExpression) {
        const Qt::CaseSensitivity cs =
            m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (qsizetype pos = line.indexOf(m_pattern, 0, cs); pos >= 0;) {
            if (wordBounded(line, pos, m_pattern.size())) {
                matches.append({pos, m_pattern.size()});
                // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2. A hit refused as no
                // whole word moves on by one instead, since a good one may start inside it.
                pos = line.indexOf(m_pattern, pos + m_pattern.size(), cs);
            } else {
                pos = line.indexOf(m_pattern, pos + 1, cs);
            }
        }
        return true;
    }
    qsizetype pos = 0;
    // The position equal to the size is tried too, because an empty match can stand at the line's
    // end.
    while (pos <= line.size()) {
        // The whole line is passed with an offset, not its remainder, so that ^ and lookbehind
        // still see what stands before pos.
        const QRegularExpressionMatch m = m_regex.match(line, pos);
        if (!m.isValid())
            return false; // the engine gave up: an error, not "no match"
        if (!m.hasMatch())
            return true;
        const qsizetype s = m.capturedStart(0), n = m.capturedLength(0);
        if (wordBounded(line, s, n))
            matches.append({s, n});
        // After an empty match (or one that is no whole word) go on one
        // character later, so the search always moves on.
        pos = n > 0 && wordBounded(line, s, n) ? s + n : s + 1;
    }
    return true;
}

TextFindings searchText(QStringView text, const LineMatcher &matcher, const TextLimits &limits)
{
    TextFindings result;
    if (!matcher.isValid())
        return result;
    LineCursor cursor(text);
    QList<LineMatcher::Match> matches;
    auto take = [&](QStringView line) {
        // Every match is counted, even when limits.keep leaves no room to store it. Must run while
        // the cursor is still on this line, as it takes the number from there.
        result.matches += matches.size();
        for (const LineMatcher::Match &m : std::as_const(matches))
            if (result.findings.size() < limits.keep)
                addFinding(result.findings, line, cursor.line(), m.start, m.length);
    };
    auto stopped = [&limits] {
        return limits.stop && limits.stop->load(std::memory_order_relaxed);
    };
    // A plain text has no break in it (a line field cannot hold one), so it is
    // looked for in the whole text and the line found only around a match.
    if (!matcher.options().regularExpression && !matcher.pattern().contains(u'\n') &&
        !matcher.pattern().contains(u'\r')) {
        const QString &needle = matcher.pattern();
        const Qt::CaseSensitivity cs =
            matcher.options().matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        qsizetype pos = text.indexOf(needle, 0, cs);
        while (pos >= 0 && !stopped()) {
            cursor.moveTo(pos);
            const qsizetype start = cursor.start(), end = cursor.end();
            const QStringView line = text.mid(start, end - start);
            matches.clear();
            // The hit in the whole text only picks out the line. Matching it again from its start
            // applies the whole-words rule and gives positions within the line.
            matcher.matchLine(line, matches);
            take(line);
            pos = end < text.size() ? text.indexOf(needle, end, cs) : -1;
        }
        return result;
    }
    qsizetype start = 0;
    for (int lines = 0;; ++lines) {
        // The stop flag is looked at every 1024 lines, the first included.
        if (lines % 1024 == 0 && stopped())
            return result;
        cursor.moveTo(start);
        const qsizetype end = cursor.end();
        const QStringView line = text.mid(start, end - start);
        matches.clear();
        if (!matcher.matchLine(line, matches)) {
            // Findings from the lines before are kept; the rest of the text is not searched.
            result.error = tooComplexText(cursor.line());
            return result;
        }
        take(line);
        // Tested after matching, so an empty text, or the empty line after a final break, is
        // searched as well.
        if (end >= text.size())
            return result;
        start =
            end +
            (text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1);
    }
}

// ---- The search on worker threads ------------------------------------------

namespace {

// A file waiting for a worker; seq is its place in the order of delivery.
struct Item
{
    qint64 seq = 0;
    QString path;
    QString relativePath;
};

// What one file (or folder) gave.
struct Outcome
{
    QList<Finding> findings;
    Counts counts;
};

// An error travels in the list of findings, so it appears in order at the file or folder it
// concerns.
Finding errorFinding(const QString &path, const QString &relativePath, const QString &text)
{
    Finding f;
    f.path = path;
    f.relativePath = relativePath;
    f.text = text;
    f.error = true;
    return f;
}

// Looks for a byte order mark of either byte order. UTF-16 text is full of zero bytes, which would
// otherwise make it pass for binary.
bool isUtf16(const QByteArray &bytes)
{
    return bytes.size() >= 2 && ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) ||
                                 (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF));
}

} // namespace

// What the walker, the workers and the window thread share. The mutex guards the queue, the
// numbering, the outcomes, ready and counts; the two atomics are also read without it. The query,
// root and open documents are set before the threads start and only read afterwards.
struct FileSearch::Run
{
    Query query;
    QString root;
    QHash<QString, textengine::TextSnapshot> openDocuments;
    std::atomic<bool> stopping{false};
    // Findings the workers kept so far, whatever their order.
    std::atomic<qint64> keptSoFar{0};

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> queue;
    bool walked = false;
    qint64 items = 0;
    // Outcomes that came too early, by number: 1 and 2 wait here until 0 is in, then all three are
    // released together.
    std::map<qint64, Outcome> done;
    qint64 nextSeq = 0;
    int busyWorkers = 0;
    // Released in order, for the window thread to take.
    QList<Finding> ready;
    Counts counts;

    std::vector<std::thread> threads;

    // For outcomes the walker settles itself, without a worker. It takes the lock, so the caller
    // must not hold it.
    void finishItem(qint64 seq, Outcome outcome)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done.emplace(seq, std::move(outcome));
        release();
    }
    // Under the lock: hands on the outcomes that are next in order.
    void release()
    {
        for (auto it = done.find(nextSeq); it != done.end(); it = done.find(nextSeq)) {
            take(it->second);
            done.erase(it);
            ++nextSeq;
        }
        // Progress in nextSeq may let a waiting walker number more files.
        room.notify_all();
    }
    void take(Outcome &o)
    {
        const qint64 room = maxFindings - counts.kept;
        // Workers judge the free room separately and may together keep too many, so the limit is
        // enforced here, in order of delivery. The match counts are not cut.
        if (o.findings.size() > room)
            o.findings.resize(qMax<qint64>(room, 0));
        counts.kept += o.findings.size();
        ready.append(std::move(o.findings));
        counts.searched += o.counts.searched;
        counts.binary += o.counts.binary;
        counts.huge += o.counts.huge;
        counts.failed += o.counts.failed;
        counts.matches += o.counts.matches;
    }
    bool finished()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Once true it stays true: no file is queued that will still be searched, and none is in a
        // worker's hands.
        return walked && busyWorkers == 0 && (queue.empty() || stopping);
    }

    // The walker keeps at most this many files ahead of the last one handed
    // on, so that a slow file holds back neither memory nor the order.
    static constexpr qint64 maxAhead = 4096;
    std::condition_variable room;

    qint64 newSeq()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // With nextSeq at 10, the walker waits once 4106 numbers are given out. Stopping ends the
        // wait, as the workers may then release nothing more.
        room.wait(lock, [this] { return stopping || items - nextSeq < maxAhead; });
        return items++;
    }
    void push(Item item)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(item));
        }
        wake.notify_one();
    }

    void walk();
    void walkFolder(const QString &folder, const QString &relative, const filemask::Matcher &mask);
    void work();
    Outcome searchItem(const Item &item);
};

void FileSearch::Run::walk()
{
    const filemask::Matcher mask(query.mask);
    walkFolder(root, QString(), mask);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock, so a worker cannot check the condition, miss the change and then
        // sleep for good. All are woken, since each must see that no more files will come.
        walked = true;
    }
    wake.notify_all();
}

void FileSearch::Run::walkFolder(const QString &folder, const QString &relative,
                                 const filemask::Matcher &mask)
{
    if (stopping)
        return;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = opendir(encoded.constData());
    if (!dir) {
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        Outcome o;
        o.findings.append(errorFinding(folder, relative.isEmpty() ? folder : relative,
                                       textfile::reasonText(error)));
        o.counts.failed = 1;
        // An unreadable folder takes a number like a file does, and the walk goes on with its
        // neighbours.
        finishItem(newSeq(), std::move(o));
        return;
    }
    QStringList files, folders;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue; // ".", ".." and hidden names
        const QString name = QFile::decodeName(e->d_name);
        bool isDir = e->d_type == DT_DIR;
        bool isFile = e->d_type == DT_REG;
        // Some file systems do not report a type, and a link tells nothing of its target, so stat,
        // which follows links, decides. A link to a file is searched; a broken link is passed
        // over.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            const QByteArray full = encoded + '/' + e->d_name;
            if (stat(full.constData(), &st) != 0)
                continue;
            // A link to a folder is not followed: it could lead in a circle.
            isDir = S_ISDIR(st.st_mode) && e->d_type == DT_UNKNOWN;
            isFile = S_ISREG(st.st_mode);
        }
        if (isDir && query.subfolders)
            folders.append(name);
        else if (isFile && mask.matches(name))
            files.append(name);
    }
    // Closed before going into subfolders, so a deep tree does not hold one open directory per
    // level.
    closedir(dir);
    auto byName = [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by exact comparison, which keeps the order
        // the same on every run.
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    const QString prefix = relative.isEmpty() ? QString() : relative + u'/';
    // The root "/" already ends in a slash; a second one would keep the path from matching the
    // cleaned keys of openDocuments.
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const QString &name : std::as_const(files)) {
        if (stopping)
            return;
        Item item;
        // Every number given out needs an outcome, or release() would halt at the gap; that is why
        // a file too large to search also reports one.
        item.seq = newSeq();
        item.path = base + name;
        item.relativePath = prefix + name;
        // An open document is searched from its snapshot, so its size on disk does not matter.
        if (!openDocuments.contains(item.path)) {
            struct stat st;
            if (stat(QFile::encodeName(item.path).constData(), &st) == 0 &&
                st.st_size > hugeFileSize) {
                Outcome o;
                o.counts.huge = 1;
                finishItem(item.seq, std::move(o));
                continue;
            }
        }
        push(std::move(item));
    }
    // Subfolders come after the folder's own files, each walked to its end before the next.
    for (const QString &name : std::as_const(folders))
        walkFolder(base + name, prefix + name, mask);
}

void FileSearch::Run::work()
{
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty() || walked; });
            // An empty queue here means the walk is over. Stopping leaves queued files unsearched.
            if (stopping || queue.empty())
                return;
            item = std::move(queue.front());
            queue.pop_front();
            // Raised under the lock that took the item, so finished() cannot see an empty queue
            // and no busy worker while this file is still to be searched.
            ++busyWorkers;
        }
        // The search itself runs without the lock, so the workers do not hold each other up.
        Outcome o = searchItem(item);
        const std::lock_guard<std::mutex> lock(mutex);
        done.emplace(item.seq, std::move(o));
        release();
        // Lowered only after the outcome is stored and under the same lock, so the last collection
        // cannot miss it.
        --busyWorkers;
    }
}

Outcome FileSearch::Run::searchItem(const Item &item)
{
    Outcome o;
    // Each thread its own matcher: a regular expression is not shared.
    const LineMatcher matcher(query.pattern, query.options);
    QString text, error;
    const auto open = openDocuments.constFind(item.path);
    if (open != openDocuments.constEnd()) {
        text = open->toString();
    } else {
        QByteArray bytes;
        if (!textfile::readFile(item.path, bytes, error)) {
            o.findings.append(errorFinding(item.path, item.relativePath, error));
            o.counts.failed = 1;
            return o;
        }
        // A zero byte without a UTF-16 mark makes the file binary: it is counted, but gives
        // neither a finding nor an error.
        if (!isUtf16(bytes) && std::memchr(bytes.constData(), 0, size_t(bytes.size()))) {
            o.counts.binary = 1;
            return o;
        }
        textfile::PlainText plain = textfile::decodePlain(bytes);
        // Lets go of the raw bytes before the search, so a large file is not held twice.
        bytes = QByteArray();
        if (!plain.problem.isEmpty()) {
            o.findings.append(errorFinding(item.path, item.relativePath, plain.problem));
            o.counts.failed = 1;
            return o;
        }
        text = std::move(plain.text);
    }
    o.counts.searched = 1;
    // Findings beyond those the panel will take are only counted.
    TextLimits limits;
    // Can reach 0, and then the file is still searched for its match count.
    limits.keep = qMax<qint64>(0, maxFindings - keptSoFar.load());
    limits.stop = &stopping;
    TextFindings found = searchText(text, matcher, limits);
    keptSoFar += found.findings.size();
    o.findings = std::move(found.findings);
    for (Finding &f : o.findings) {
        f.path = item.path;
        f.relativePath = item.relativePath;
    }
    o.counts.matches = found.matches;
    if (!found.error.isEmpty()) {
        // Comes after the findings made before the engine gave up; such a file counts as both
        // searched and failed.
        o.findings.append(errorFinding(item.path, item.relativePath, found.error));
        o.counts.failed = 1;
    }
    return o;
}

// ---- FileSearch ----------------------------------------------------------------

FileSearch::FileSearch(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &FileSearch::collect);
}

FileSearch::~FileSearch()
{
    // The threads use the Run through a plain pointer and must be joined before it goes.
    cancel();
}

bool FileSearch::start(const Query &query,
                       const QHash<QString, textengine::TextSnapshot> &openDocuments, int threads)
{
    // A search still running is ended first, even if the new pattern then turns out to be invalid.
    cancel();
    if (!LineMatcher(query.pattern, query.options).isValid())
        return false;
    auto run = std::make_shared<Run>();
    run->query = query;
    run->root = QDir::cleanPath(QDir(query.folder).absolutePath());
    // Keys are cleaned the same way as root, so that the walker's paths can find them.
    for (auto it = openDocuments.constBegin(); it != openDocuments.constEnd(); ++it)
        run->openDocuments.insert(QDir::cleanPath(it.key()), it.value());
    // Without a given number there are one to four workers, so eight cores give four; the walker
    // is one thread more.
    if (threads <= 0)
        threads = qBound(1, QThread::idealThreadCount(), 4);
    m_counts = Counts();
    m_stopped = false;
    m_run = run;
    Run *r = run.get();
    run->threads.emplace_back([r] { r->walk(); });
    for (int i = 0; i < threads; ++i)
        run->threads.emplace_back([r] { r->work(); });
    m_timer.start();
    return true;
}

// Asks the threads to end but does not wait. The timer goes on, so collect() still delivers what
// was found and emits finished; cancel() drops both.
void FileSearch::stop()
{
    if (!m_run)
        return;
    m_stopped = true;
    {
        // Under the lock, so that no thread checks and then sleeps past the change.
        const std::lock_guard<std::mutex> lock(m_run->mutex);
        m_run->stopping = true;
    }
    m_run->wake.notify_all();
    m_run->room.notify_all();
}

bool FileSearch::isRunning() const
{
    return m_run != nullptr;
}

bool FileSearch::stopped() const
{
    return m_stopped;
}

void FileSearch::cancel()
{
    m_timer.stop();
    if (!m_run)
        return;
    stop();
    // Waits until each thread notices the stop; a worker inside a file checks it between lines or
    // matches.
    for (std::thread &t : m_run->threads)
        t.join();
    m_run.reset();
}

void FileSearch::collect()
{
    if (!m_run)
        return;
    // Asked before the results are taken: if the search is over, nothing can arrive after the
    // batch; if not, later results wait for the next tick.
    const bool over = m_run->finished();
    QList<Finding> batch;
    {
        const std::lock_guard<std::mutex> lock(m_run->mutex);
        // The map is sorted by number, so even across gaps the remaining outcomes keep their
        // order.
        if (over) {
            // Stopped: what was done after a file left unsearched comes too.
            for (auto &entry : m_run->done)
                m_run->take(entry.second);
            m_run->done.clear();
        }
        batch.swap(m_run->ready);
        m_counts = m_run->counts;
    }
    // Emitted outside the lock, so a slot may call stop(), which takes the same mutex.
    if (!batch.isEmpty())
        Q_EMIT found(batch);
    if (!over) {
        Q_EMIT progress(m_counts);
        return;
    }
    m_timer.stop();
    for (std::thread &t : m_run->threads)
        t.join();
    // Reset before the signal, so isRunning() is already false for whoever receives finished.
    m_run.reset();
    Q_EMIT finished(m_counts);
}

} // namespace filesearch
