#include "recovery/documentsafety.h"

#include "platform/captions.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/paths.h"
#include "platform/statefolder.h"
#include "platform/textfile.h"
#include "recovery/backgroundsave.h"
#include "recovery/changedbar.h"
#include "recovery/journalwriter.h"
#include "recovery/recoverydialog.h"
#include "settings/settingsini.h"
#include "settings/settingskeys.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <pwd.h>
#include <unistd.h>

using recovery::DiskState;

namespace {

QString userName(quint32 uid)
{
    const struct passwd *pw = ::getpwuid(uid_t(uid));
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// Counts from the first call, so setting the system clock neither stretches nor cuts the delays
// worked out in changed(). The first value can be 0, which is why dirtySince uses -1 for "nothing
// waiting".
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

struct DocumentSafety::Doc
{
    Editor *editor = nullptr;
    QTimer *timer = nullptr;
    // Monotonic ms of the first change not yet handed to the journal, or -1.
    qint64 dirtySince = -1;
    // Wall clock (ms since the epoch) of the last change.
    qint64 changedMs = 0;
    recovery::FileWatch watch;
    QString journalName;
    bool journaled = false; // a journal of it is on disk or on its way
    FileChangedBar *bar = nullptr;
    // Stands while a file that looks binary is read-only.
    NoticeBar *binaryBar = nullptr;
    // Says in which encoding a file that was not all UTF-8 was read.
    NoticeBar *noticeBar = nullptr;
    // The user chose to keep the document against the file as it then was
    // (keptFile.exists false: against its absence); asked again only when the
    // file changes once more.
    bool kept = false;
    recovery::FileIdentity keptFile;
    // The save under way, if any, and the last one, until the file it
    // wrote is settled.
    std::unique_ptr<recovery::BackgroundSave> save;
    std::unique_ptr<recovery::BackgroundSave> settling;
    // What the save under way writes (its text left out), and whether a
    // journal was put off until it ends.
    Editor::SavePoint savePoint;
    bool journalAfterSave = false;
};

DocumentSafety::DocumentSafety(QWidget *window, DocumentSafetyHost &host)
    : QObject(window), m_form(window), m_host(host)
{
    QString error;
    const QString state = statefolder::path(&error);
    m_folder = std::make_unique<recovery::JournalFolder>(state);
    if (state.isEmpty())
        m_folderError = error;
    else if (!m_folder->isOpen())
        m_folderError = m_folder->errorText();
    // m_folder exists even when it could not be opened, so other methods may call it. m_writer
    // stays null then, and that null is what turns journalling off in changed(), writeJournal()
    // and dropJournal(). The error waits in m_folderError until offerRecovery() shows it.
    if (!m_folder->isOpen())
        return;
    m_writer = std::make_unique<recovery::JournalWriter>(m_folder->path());
    connect(m_writer.get(), &recovery::JournalWriter::written, this,
            &DocumentSafety::journalWritten);
    connect(m_writer.get(), &recovery::JournalWriter::failed, this, &DocumentSafety::writeFailed);
}

DocumentSafety::~DocumentSafety()
{
    for (Doc *d : std::as_const(m_docs)) {
        d->save.reset();
        d->settling.reset();
        if (!d->editor->modified())
            dropJournal(d);
        else if (d->timer->isActive())
            writeJournal(d);
    }
    m_writer.reset();
    m_folder.reset();
    qDeleteAll(m_docs);
}

DocumentSafety::Doc *DocumentSafety::docOf(Editor *editor) const
{
    return m_docs.value(editor);
}

// Searched afresh at each use, because a Doc does not store its position in the host's set. Gives
// -1 when the host does not list the editor, and callers must allow for that.
int DocumentSafety::indexOf(const Doc *doc) const
{
    for (int i = 0; i < m_host.documentCount(); ++i)
        if (m_host.documentEditor(i) == doc->editor)
            return i;
    return -1;
}

QString DocumentSafety::folderPath() const
{
    return m_folder->path();
}

FileChangedBar *DocumentSafety::barOf(Editor *editor) const
{
    const Doc *d = docOf(editor);
    return d ? d->bar : nullptr;
}

// ---- Journals -------------------------------------------------------------------

void DocumentSafety::track(Editor *editor)
{
    auto *d = new Doc;
    d->editor = editor;
    d->timer = new QTimer(this);
    d->timer->setSingleShot(true);
    connect(d->timer, &QTimer::timeout, this, [this, d] { writeJournal(d); });
    connect(editor, &Editor::changed, this, [this, d] { changed(d); });
    connect(editor, &Editor::formatChosen, this, [this, d] { changed(d); });
    m_docs.insert(editor, d);
}

void DocumentSafety::changed(Doc *d)
{
    if (!m_writer)
        return;
    const qint64 now = monotonicMs();
    d->changedMs = QDateTime::currentMSecsSinceEpoch();
    if (d->dirtySince < 0)
        d->dirtySince = now;
    // Each change restarts the quiet delay, but never past kLongestMs from the first unwritten
    // one. With that first change at 0 ms, a change at 3000 waits the full 1000 ms, one at 7600
    // waits 8000 - 7600 = 400 ms, and one after 8000 fires at once.
    d->timer->start(int(qBound<qint64>(0, d->dirtySince + kLongestMs - now, qint64(kQuietMs))));
}

void DocumentSafety::writeJournal(Doc *d)
{
    d->timer->stop();
    d->dirtySince = -1;
    if (!m_writer)
        return;
    if (!d->editor->modified()) {
        dropJournal(d);
        return;
    }
    // The text a save under way is writing needs no journal of its own (a
    // big one would only be thrown away): should the save fail, it gets one then.
    if (d->save && !d->editor->changedSince(d->savePoint)) {
        d->journalAfterSave = true;
        return;
    }
    d->journalAfterSave = false;
    const int i = indexOf(d);
    if (i < 0)
        return;
    if (d->journalName.isEmpty())
        d->journalName = m_folder->newJournalName();
    QElapsedTimer handOver;
    handOver.start();
    recovery::JournalHeader header;
    header.path = m_host.documentPath(i);
    header.format = d->editor->fileFormat();
    header.file = d->watch.recorded();
    header.changed = QDateTime::fromMSecsSinceEpoch(d->changedMs);
    m_writer->write(d->journalName, header, recovery::snapshotSource(d->editor->snapshot()));
    m_lastHandOverNs = handOver.nsecsElapsed();
    d->journaled = true;
}

// Also cancels a write still waiting for its timer, which would otherwise bring the journal back
// after the document was saved.
void DocumentSafety::dropJournal(Doc *d)
{
    d->timer->stop();
    d->dirtySince = -1;
    if (d->journaled && m_writer)
        m_writer->remove(d->journalName);
    d->journaled = false;
}

void DocumentSafety::writeJournalsNow()
{
    for (Doc *d : std::as_const(m_docs))
        if (d->timer->isActive())
            writeJournal(d);
    if (m_writer)
        m_writer->waitForIdle();
}

void DocumentSafety::writeFailed(const QString &path, const QString &errorText)
{
    if (m_writeFailureShown)
        return;
    // Set before the message is shown, so a further failure that arrives while it is open adds no
    // second one. Later failures stay silent for the life of this object.
    m_writeFailureShown = true;
    messages::error(m_form, texts::journalNotWritten(path, errorText));
}

void DocumentSafety::forget(Editor *editor)
{
    Doc *d = m_docs.take(editor);
    if (!d)
        return;
    dropJournal(d);
    // A save still under way ends first: the file is whole, old or new.
    d->save.reset();
    d->settling.reset();
    delete d->timer;
    delete d;
}

// ---- The document's file --------------------------------------------------------

bool DocumentSafety::readDocument(Editor *editor, const QString &path, textfile::Decoded &decoded,
                                  QString &errorText, std::optional<textfile::Encoding> encoding)
{
    // Taken before the read: a change made while we read shows as a change.
    const recovery::FileIdentity before = recovery::statFile(path);
    // The hash is of the bytes the text was made from: a read that starts
    // again starts the hash again.
    std::optional<recovery::ContentHasher> hasher;
    const auto observe = [&hasher](qint64 offset, QByteArrayView piece) {
        if (offset == 0)
            hasher.emplace();
        hasher->add(piece);
    };
    if (!(encoding ? textfile::readDocumentAs(path, *encoding, decoded, errorText, observe)
                   : textfile::readDocument(path, decoded, errorText, observe)))
        return false;
    if (Doc *d = docOf(editor)) {
        d->watch.recordHashed(before, hasher->result());
        showBinaryBar(d, decoded.binary);
        if (!decoded.notice.isEmpty()) {
            if (!d->noticeBar) {
                d->noticeBar = new NoticeBar(d->editor);
                QPushButton *close = d->noticeBar->addButton(texts::CloseNotice);
                connect(close, &QPushButton::clicked, d->noticeBar, &NoticeBar::dismiss);
            }
            d->noticeBar->showText(decoded.notice);
        } else if (d->noticeBar) {
            d->noticeBar->dismiss();
        }
    }
    return true;
}

void DocumentSafety::showBinaryBar(Doc *d, bool binary)
{
    d->editor->setReadOnly(binary);
    if (!binary) {
        if (d->binaryBar)
            d->binaryBar->dismiss();
        return;
    }
    if (!d->binaryBar) {
        d->binaryBar = new NoticeBar(d->editor);
        QPushButton *edit = d->binaryBar->addButton(texts::EditAnyway);
        connect(edit, &QPushButton::clicked, this, [d] {
            d->editor->setReadOnly(false);
            d->binaryBar->dismiss();
        });
    }
    d->binaryBar->showText(texts::LooksBinary);
}

recovery::FileIdentity DocumentSafety::recordedFile(Editor *editor) const
{
    const Doc *d = docOf(editor);
    return d ? d->watch.recorded() : recovery::FileIdentity();
}

NoticeBar *DocumentSafety::binaryBarOf(Editor *editor) const
{
    const Doc *d = docOf(editor);
    return d ? d->binaryBar : nullptr;
}

NoticeBar *DocumentSafety::noticeBarOf(Editor *editor) const
{
    const Doc *d = docOf(editor);
    return d ? d->noticeBar : nullptr;
}

void DocumentSafety::fileIsNew(Editor *editor)
{
    if (Doc *d = docOf(editor))
        d->watch.recordAbsent();
}

bool DocumentSafety::mayOverwrite(Editor *editor, const QString &path)
{
    const recovery::LinkInfo link = recovery::linkAt(path);
    // Root writing through a link of one user into a file of another would
    // let the first change the second's file: never, whatever was seen before.
    if (link.isLink && ::geteuid() == 0 && link.linkOwner != 0 && link.targetExists &&
        link.targetOwner != link.linkOwner) {
        messages::error(m_form,
                        texts::linkOfAnotherUser(path, link.target, userName(link.linkOwner),
                                                 userName(link.targetOwner)));
        return false;
    }
    Doc *d = docOf(editor);
    if (!d || !d->watch.isSet() || m_host.documentPath(indexOf(d)) != path)
        return true;
    // A link that was not there when the file was read or saved (or led
    // elsewhere) is followed only when the user knows where it leads.
    if (link.isLink && link.target != d->watch.recorded().linkTarget)
        return messages::confirmYesNo(m_form, texts::nowALink(path, link.target));
    if (d->watch.check(path) != DiskState::Changed)
        return true;
    return messages::confirmYesNo(m_form, texts::changedByAnotherProgram(path));
}

void DocumentSafety::startSave(Editor *editor, const QString &path, const Editor::SavePoint &point,
                               std::function<void(const SaveOutcome &)> done)
{
    Doc *d = docOf(editor);
    // The last save's look at its file is given up; it may be this very
    // save's caller, ending (a save begun as one ends), so it goes later.
    if (d->settling) {
        d->settling->disconnect(this);
        d->settling.release()->deleteLater();
    }
    d->save = std::make_unique<recovery::BackgroundSave>(path, point.text, point.format);
    d->savePoint = point;
    d->savePoint.text = textengine::TextSnapshot();
    recovery::BackgroundSave *save = d->save.get();
    connect(save, &recovery::BackgroundSave::finished, this,
            [this, d, done = std::move(done)] { saveFinished(d, done); });
    connect(save, &recovery::BackgroundSave::settled, this,
            [d](const recovery::FileIdentity &file) { d->watch.confirm(file); });
    save->start(m_saveGate);
}

void DocumentSafety::saveFinished(Doc *d, const std::function<void(const SaveOutcome &)> &done)
{
    d->settling = std::move(d->save);
    const recovery::BackgroundSave::Result &r = d->settling->result();
    if (r.ok) {
        d->watch.recordHashed(r.file, r.file.hash);
        d->kept = false;
        if (d->bar)
            d->bar->dismiss();
    }
    const SaveOutcome outcome{r.ok, r.errorText, r.unencodable};
    Editor *editor = d->editor;
    done(outcome);
    // Once the document knows it is saved: a text still modified (typed
    // during the save) gets a journal against the file as it is now, any
    // other loses its journal.
    if (outcome.ok || d->journalAfterSave)
        writeJournal(d);
    Q_EMIT saveEnded(editor);
}

bool DocumentSafety::isSaving(const Editor *editor) const
{
    const Doc *d = m_docs.value(const_cast<Editor *>(editor));
    return d && d->save;
}

void DocumentSafety::waitWhile(const std::function<bool()> &saving)
{
    if (!saving())
        return;
    ++m_waiting;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    connect(this, &DocumentSafety::saveEnded, &loop, &QEventLoop::quit);
    // Painting, timers and the saves' own news go on; a key or a click waits
    // in the window system's queue and comes after, to a document saved.
    while (saving())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (--m_waiting == 0)
        Q_EMIT waitEnded();
}

void DocumentSafety::waitForSave(const Editor *editor)
{
    waitWhile([this, editor] { return isSaving(editor); });
}

void DocumentSafety::waitForSaves()
{
    waitWhile([this] {
        for (const Doc *d : std::as_const(m_docs))
            if (d->save)
                return true;
        return false;
    });
}

void DocumentSafety::windowActivated()
{
    // A reload or a message of ours activates the window again.
    if (m_checking)
        return;
    m_checking = true;
    for (int i = 0; i < m_host.documentCount(); ++i) {
        Doc *d = docOf(m_host.documentEditor(i));
        const QString path = m_host.documentPath(i);
        // A file being saved is ours until the save has ended.
        if (!d || path.isEmpty() || !d->watch.isSet() || d->save)
            continue;
        switch (d->watch.check(path)) {
        case DiskState::Unchanged:
            d->kept = false;
            if (d->bar)
                d->bar->dismiss();
            break;
        case DiskState::Changed:
            if (d->kept && recovery::sameStat(d->keptFile, recovery::statFile(path)))
                break;
            if (!d->editor->modified() && m_host.settings() &&
                m_host.settings()->readBool(settingskeys::ExternalChanges,
                                            settingskeys::ReloadUnmodified, false))
                reload(d);
            else
                showBar(d, int(FileChangedBar::Kind::Changed));
            break;
        case DiskState::Missing:
            if (d->kept && !d->keptFile.exists)
                break;
            showBar(d, int(FileChangedBar::Kind::Removed));
            break;
        }
    }
    m_checking = false;
}

// The kind comes as an int because the header merely declares FileChangedBar, and a nested enum
// cannot be named through an incomplete class. The bar is made once and reused, so its signals are
// connected once.
void DocumentSafety::showBar(Doc *d, int kind)
{
    if (!d->bar) {
        d->bar = new FileChangedBar(d->editor);
        connect(d->bar, &FileChangedBar::reloadRequested, this, [this, d] { reload(d); });
        connect(d->bar, &FileChangedBar::keepRequested, this, [this, d] { keep(d); });
    }
    d->bar->showFor(FileChangedBar::Kind(kind));
}

bool DocumentSafety::reopen(Editor *editor, textfile::Encoding encoding)
{
    Doc *d = docOf(editor);
    return d && reload(d, encoding);
}

bool DocumentSafety::reload(Doc *d, std::optional<textfile::Encoding> encoding)
{
    // A save under way decides what the file is; it ends first.
    waitForSave(d->editor);
    const int i = indexOf(d);
    if (i < 0)
        return false;
    const QString path = m_host.documentPath(i);
    textfile::Decoded decoded;
    QString error;
    if (!readDocument(d->editor, path, decoded, error, encoding)) {
        messages::reportSystemError(m_form, texts::about(path, error));
        return false;
    }
    const int line = d->editor->caretPos().y();
    d->editor->load(std::move(decoded.text), decoded.format, std::move(decoded.breakKinds));
    d->editor->setSelStart(d->editor->lineStart(qMin(line, d->editor->lineCount() - 1)));
    d->editor->ensureCaretVisible();
    dropJournal(d);
    d->kept = false;
    if (d->bar)
        d->bar->dismiss();
    if (i == m_host.tabIndex())
        m_host.TabControl1Change();
    return true;
}

// The watch is left alone on purpose: it still holds the identity from the last read or save, so
// mayOverwrite() goes on asking before a save replaces the other program's version.
void DocumentSafety::keep(Doc *d)
{
    const int i = indexOf(d);
    if (i < 0)
        return;
    d->kept = true;
    d->keptFile = recovery::statFile(m_host.documentPath(i));
    if (d->bar)
        d->bar->dismiss();
}

// ---- Recovery at start ----------------------------------------------------------

void DocumentSafety::offerRecovery()
{
    if (!m_folder->isOpen()) {
        messages::error(m_form, texts::journalsNotPossible(m_folderError));
        return;
    }
    const QList<recovery::JournalFolder::Found> found = m_folder->takeOrphans();
    QStringList damaged, newer;
    QList<const recovery::JournalFolder::Found *> offered;
    for (const recovery::JournalFolder::Found &f : found) {
        switch (f.result) {
        case recovery::ReadResult::Ok:
            offered.append(&f);
            break;
        case recovery::ReadResult::Damaged:
            damaged.append(m_folder->setAside(f.fileName));
            break;
        case recovery::ReadResult::NewerFormat:
            newer.append(m_folder->path() + u'/' + f.fileName);
            break;
        }
    }
    if (!damaged.isEmpty())
        messages::error(m_form, texts::journalsDamaged(damaged));
    if (!newer.isEmpty())
        messages::error(m_form, texts::journalsTooNew(newer));
    if (offered.isEmpty()) {
        m_folder->releaseOrphans();
        return;
    }

    QList<RecoveryDialog::Row> rows;
    for (const recovery::JournalFolder::Found *f : std::as_const(offered)) {
        const recovery::JournalHeader &h = f->journal.header;
        RecoveryDialog::Row row;
        row.name = h.path.isEmpty() ? captions::newDocumentName() : captions::forPath(h.path);
        row.folder = paths::folderPart(h.path);
        row.changed = h.changed.toLocalTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
        // A file that was not there when the journal was written and is now
        // was made by another program: a change as much as any.
        if (!h.path.isEmpty()) {
            recovery::FileWatch watch;
            watch.setRecorded(h.file);
            switch (watch.check(h.path)) {
            case DiskState::Changed:
                row.note = texts::FileChangedMeanwhile;
                break;
            case DiskState::Missing:
                row.note = texts::FileGoneMeanwhile;
                break;
            case DiskState::Unchanged:
                break;
            }
        }
        rows.append(row);
    }

    RecoveryDialog dialog(rows, m_form);
    connect(&dialog, &RecoveryDialog::restoreRequested, this, [&](const QList<int> &picked) {
        QList<int> done;
        for (const int r : picked)
            if (restore(*offered.at(r)))
                done.append(r);
        dialog.removeRows(done);
    });
    connect(&dialog, &RecoveryDialog::discardRequested, this, [&](const QList<int> &picked) {
        if (!messages::confirmYesNo(&dialog, texts::DiscardRecovered))
            return;
        QList<int> done;
        for (const int r : picked) {
            QString error;
            if (m_folder->discard(offered.at(r)->fileName, &error))
                done.append(r);
            else
                messages::reportSystemError(&dialog, error);
        }
        dialog.removeRows(done);
    });
    dialog.exec();
    m_folder->releaseOrphans();
    m_host.TabControl1Change();
}

bool DocumentSafety::restore(const recovery::JournalFolder::Found &found)
{
    // The journal becomes ours first, so that it stays on disk until the
    // document is saved or closed without saving.
    QString error;
    const QString name = m_folder->adopt(found.fileName, &error);
    if (name.isEmpty()) {
        messages::reportSystemError(m_form, error);
        return false;
    }
    const recovery::Journal &journal = found.journal;
    QString path = journal.header.path;
    // A file reopened at start and not changed yet takes the text in its own tab.
    const int open = path.isEmpty() ? -1 : m_host.FindTab(path);
    Editor *editor = nullptr;
    if (open >= 0 && !m_host.documentEditor(open)->modified()) {
        editor = m_host.documentEditor(open);
        m_host.setTabIndex(open);
    } else {
        if (open >= 0)
            path.clear(); // that file is open with other changes: this text comes as a new document
        editor = m_host.addDocument(path);
    }
    editor->load(journal.text, journal.header.format, journal.breakKinds);
    editor->setModified(true);
    Doc *d = docOf(editor);
    d->timer->stop();
    d->dirtySince = -1;
    d->watch.setRecorded(journal.header.file);
    d->journalName = name;
    d->journaled = true;
    d->changedMs = journal.header.changed.toMSecsSinceEpoch();
    return true;
}
