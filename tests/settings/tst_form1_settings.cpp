/*
 * Drives the real main window TForm1 against a throwaway folder and checks what it takes from
 * kalto.ini at start and what it puts back on close. A typical case writes the file by hand,
 * builds the window on that folder, acts through menus, tabs or the left panel, closes, and then
 * reads the file again or builds a second window to see what came back. Modal windows are answered
 * by ModalAnswers, which has to be given its answers before the call that opens them. The current
 * folder belongs to the whole process and shows in captions and in the panel, so it is put back
 * around each case. The last cases leave the file aside and check the smart Enter and Backspace
 * keys in the editor.
 */
#include "app/tform1.h"

#include "platform/editor.h"
#include "platform/tabstrip.h"
#include "settings/filepanel.h"
#include "settings/leftpanel.h"
#include "settings/programsettings.h"
#include "settings/recentfiles.h"
#include "settings/settingsini.h"
#include "settings/splitterbar.h"
#include "settings/tform5.h"
#include "tests/support/files.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

class TestForm1Settings : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // The current folder before the first case, kept because a window or a case may change it for
    // the whole process.
    QString m_startDir;

    QString dir() const { return m_dir->path(); }
    QString iniPath() const { return m_dir->filePath(QStringLiteral("kalto.ini")); }
    // Replaces a file of the same name, since WriteOnly truncates. The file is closed when f goes
    // out of scope, so the bytes are on disk before the caller goes on. The returned path is
    // absolute as far as the temporary folder's own path is, which is the form the cases compare
    // with.
    QString makeFile(const QString &name, const QByteArray &bytes = "x")
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
    void writeIni(const QByteArray &bytes) { makeFile(QStringLiteral("kalto.ini"), bytes); }
    // Builds a new SettingsIni at each call, so a check after a close does not go through an
    // object made before it.
    SettingsIni ini() const { return SettingsIni(iniPath()); }

    static QStringList paths(TForm1 &f) { return f.documents()->paths(); }
    // Reads the submenu as it stands and does not refresh it, so Otevtposledn1Click() has to run
    // first.
    static QStringList historyCaptions(TForm1 &f)
    {
        QStringList c;
        for (QAction *a : f.menu().Otevtposledn1->actions())
            c << a->text();
        return c;
    }

private Q_SLOTS:
    void initTestCase() { m_startDir = QDir::currentPath(); }
    // The new folder is made before the old one is deleted by the assignment, so no case starts
    // with files or a kalto.ini left by the one before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_startDir);
    }
    // Runs after a failed case too. A failed check returns early, perhaps with the current folder
    // inside the temporary one, which the next init() deletes.
    void cleanup() { QDir::setCurrent(m_startDir); }

    void firstStartWithoutSettingsFile()
    {
        {
            TForm1 f(dir());
            QVERIFY(f.leftPanel()->panel()->isHidden());
            QVERIFY(f.leftPanel()->splitter()->isHidden());
            QVERIFY(!f.menu().Panelprojektu1->isChecked());
            QCOMPARE(f.leftPanel()->filterBox()->currentIndex(), 0);
            QCOMPARE(f.documentCount(), 0);
            QVERIFY(!f.smartIndent().enabled());
            // The submenu's enabled state is brought up to date here, not when the list changes;
            // historyLoadStopsAtAMissingEntry shows both sides of this call.
            f.Soubor1Click();
            QVERIFY(!f.menu().Otevtposledn1->menuAction()->isEnabled());
            // Paired with the check after the close: starting and opening menus write nothing,
            // closing does.
            QVERIFY(!QFile::exists(iniPath()));
            QVERIFY(f.close());
        }
        QVERIFY(QFile::exists(iniPath()));
        // The default of -1 tells a stored 0 from a missing key; both counts must really be
        // written, even for empty lists.
        QCOMPARE(ini().readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), -1), 0);
        QCOMPARE(ini().readInteger(QStringLiteral("history"), QStringLiteral("count"), -1), 0);
        // Options nobody set must not turn up as stored values: the close leaves [main] without
        // keys.
        QVERIFY(ini().readSection(QStringLiteral("main")).isEmpty());
    }

    void closeRecordsInCloseOrderAndRestartReopens()
    {
        // autoopen=1 makes the next start reopen the recorded files, and panel=1 makes it bring
        // the panel back; without them the second window would have nothing to show.
        writeIni("[main]\nautoopen=1\npanel=1\n");
        const QString a = makeFile(QStringLiteral("a.htm")), b = makeFile(QStringLiteral("b.htm")),
                      c = makeFile(QStringLiteral("c.htm")), d = makeFile(QStringLiteral("d.htm"));
        {
            TForm1 f(dir());
            for (const QString &p : {a, b, c, d})
                QVERIFY(f.otevri(p));
            f.otevri(QString()); // a blank document, never saved and not modified
            f.menu().Panelprojektu1->trigger();
            f.leftPanel()->filterBox()->setCurrentIndex(2);
            QVERIFY(f.close());
        }
        // The close sequence closes the first tab, then the others from the last backwards.
        const QString blank;
        QCOMPARE(ini().readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0), 5);
        // The tabs stand a, b, c, d, blank. Closing takes a, then from the end blank, d, c and b.
        // The blank document is recorded as an empty entry and keeps its place in the order.
        const QStringList recorded = {a, blank, d, c, b};
        for (int k = 0; k < 5; ++k)
            QCOMPARE(ini().readString(QStringLiteral("autofiles"), QStringLiteral("file%1").arg(k)),
                     recorded.at(k));
        // Opening put a, b, c and d at the head in turn, so d is file1, and closing the tabs in
        // another order does not change that. The blank document has no path and adds no entry,
        // hence 4 here against 5 above.
        QCOMPARE(ini().readInteger(QStringLiteral("history"), QStringLiteral("count"), 0), 4);
        QCOMPARE(ini().readString(QStringLiteral("history"), QStringLiteral("file1")), d);

        TForm1 g(dir());
        QCOMPARE(paths(g), recorded);
        QCOMPARE(g.TabControl1()->tabs().at(1), QStringLiteral("Nový1"));
        // The first tab is in front after a restart, although b was the last one reopened.
        QCOMPARE(g.tabIndex(), 0);
        // Recent files came back, most recent first (reopening put them at the head again).
        QCOMPARE(g.recentFiles()->list().first(), b);
        QCOMPARE(g.recentFiles()->list().size(), 4);
        // The panel came back shown, with its filter.
        QVERIFY(g.menu().Panelprojektu1->isChecked());
        QVERIFY(!g.leftPanel()->panel()->isHidden());
        QCOMPARE(g.leftPanel()->filterBox()->currentIndex(), 2);
        // The window is never shown here, so the activation handler is called by hand before the
        // mask is read.
        g.FormActivate();
        QCOMPARE(g.leftPanel()->fileList()->mask(), QStringLiteral("*.txt"));
    }

    // A start that never shows the panel makes none of it; its restored mask
    // and width still go back to the file, and the panel made later shows the
    // folder of the start, whatever folder is current by then.
    void hiddenPanelIsMadeWhenFirstShown()
    {
        // panel=1 with shpanel=0 means that the panel is remembered, but was hidden at the last
        // close. The width 180 is under a third of the window at start, so it is accepted.
        writeIni("[main]\npanel=1\nshpanel=0\nfilter=2\npanelsize=180\n");
        const QString startFolder = QDir::currentPath();
        {
            TForm1 f(dir());
            f.FormActivate();
            // findChildren() searches the whole tree below the window, so an empty result means
            // the lists do not exist, not just that they are hidden.
            QVERIFY(f.findChildren<DirectoryListBox *>().isEmpty());
            QVERIFY(f.findChildren<FileListBox *>().isEmpty());
            QVERIFY(f.close());
        }
        // With no lists to ask, the close still has to write the values it loaded. The default -9
        // would show up if a key had been dropped.
        QCOMPARE(ini().readInteger(QStringLiteral("main"), QStringLiteral("filter"), -9), 2);
        QCOMPARE(ini().readInteger(QStringLiteral("main"), QStringLiteral("panelsize"), -9), 180);

        TForm1 g(dir());
        g.FormActivate();
        // Moves the process elsewhere before the panel is first shown, so that a panel taking the
        // folder current at that moment would fail the last check.
        QVERIFY(QDir::setCurrent(dir()));
        g.menu().Panelprojektu1->trigger();
        QVERIFY(QDir::setCurrent(startFolder));
        QVERIFY(!g.leftPanel()->panel()->isHidden());
        QCOMPARE(g.leftPanel()->panel()->width(), 180);
        QCOMPARE(g.leftPanel()->filterBox()->currentIndex(), 2);
        QCOMPARE(g.leftPanel()->fileList()->mask(), QStringLiteral("*.txt"));
        QCOMPARE(QDir(g.leftPanel()->folderList()->directory()), QDir(startFolder));
    }

    void missingRecordedFileReportedOnce()
    {
        const QString a = makeFile(QStringLiteral("a.htm"));
        const QString gone = m_dir->filePath(QStringLiteral("gone.htm"));
        const QString gone2 = m_dir->filePath(QStringLiteral("gone2.htm"));
        writeIni("[main]\nautoopen=1\n[autofiles]\nfile0=" + gone.toUtf8() +
                 "\nfile1=" + a.toUtf8() + "\nfile2=" + gone2.toUtf8() + "\ncount=3\n");
        // Has to exist before the window does: the recorded files are reopened inside the
        // constructor, and that is where the message box comes up.
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        TForm1 f(dir());
        QVERIFY(answers.done());
        // The missing entries on either side do not stop a from being opened, and unlike gaps in
        // the list they leave no blank tab.
        QCOMPARE(paths(f), QStringList{a});
        // One answer was queued and one text came: both missing paths stand in the same message.
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(answers.texts().first().contains(gone));
        QVERIFY(answers.texts().first().contains(gone2));
    }

    // An entry missing within the count reopens as a blank document, in its place.
    void gapInTheReopenListIsABlankDocument()
    {
        const QString a = makeFile(QStringLiteral("a.htm"));
        const QString b = makeFile(QStringLiteral("b.htm"));
        // file1 has no line at all, while file3 has a line with nothing after the sign. Both count
        // as blank documents, so four entries give four tabs.
        writeIni("[main]\nautoopen=1\n[autofiles]\ncount=4\nfile0=" + a.toUtf8() +
                 "\nfile2=" + b.toUtf8() + "\nfile3=\n");
        TForm1 f(dir());
        QCOMPARE(paths(f), QStringList({a, QString(), b, QString()}));
        QCOMPARE(f.TabControl1()->tabIndex(), 0);
    }

    void corruptSettingsFile()
    {
        const QString a = makeFile(QStringLiteral("a.htm"));
        QByteArray junk = QByteArray(3, '\0') +
                          "\n[main]\nautoopen=1\npanel=1\nshpanel=yes\nfilter=9\npanelsize=abc\n";
        // The far entry is numbered 1999999999, the last index within a count of 2000000000, so it
        // has to be found without stepping through every number before it. file01 is not the
        // spelling of entry 1, and its /x must not turn up among the tabs.
        const QString far = makeFile(QStringLiteral("far.htm"));
        junk += "[autofiles]\ncount=2000000000\nfile1=" + a.toUtf8() + "\nfile01=/x\n" +
                "file1999999999=" + far.toUtf8() + "\n";
        junk += "[history]\ncount=2000000000\nfile1=" + a.toUtf8() + "\n" + QByteArray(3000, '\0');
        writeIni(junk);
        // Started before the constructor, because the lists are read in there. The limit is wide;
        // it only has to tell a bounded load from one that counts to two thousand million.
        QElapsedTimer t;
        t.start();
        TForm1 f(dir());
        QVERIFY(t.elapsed() < 5000);
        // file0 is a hole, a blank document; of the holes before the far entry
        // only so many are.
        const QStringList opened = paths(f);
        // Entry 0 has no line and entry 1 is a. With far at the end, these are the only two real
        // paths, so everything else in the list must be blank: its size less 2.
        QCOMPARE(opened.mid(0, 2), QStringList({QString(), a}));
        QCOMPARE(opened.last(), far);
        QVERIFY(opened.size() < 200);
        QCOMPARE(opened.count(QString()), opened.size() - 2);
        // filter=9 lies beyond the choices in the box, so nothing is selected until the activation
        // below falls back to index 5, which is "*.*".
        QCOMPARE(f.leftPanel()->filterBox()->currentIndex(), -1);
        // "abc" is no number: the default 169 applies.
        QCOMPARE(f.leftPanel()->panel()->width(), 169);
        // shpanel=yes does not count as set, so the panel stays hidden even with panel=1.
        QVERIFY(f.leftPanel()->panel()->isHidden());
        f.FormActivate();
        QCOMPARE(f.leftPanel()->filterBox()->currentIndex(), 5);
        QCOMPARE(f.leftPanel()->fileList()->mask(), QStringLiteral("*.*"));
        QVERIFY(f.close());
        // The close replaces the absurd count with the number of tabs that were really open, blank
        // ones included.
        QCOMPARE(ini().readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0),
                 opened.size());
    }

    // A note typed into the settings file silences no write: the close records
    // the reopen list and the recent files around it, and the note stays.
    void strayLineIsWrittenAround()
    {
        const QString a = makeFile(QStringLiteral("a.htm"));
        const QString b = makeFile(QStringLiteral("b.htm"));
        writeIni("[main]\nautoopen=1\nenterjump=1\nhello world\n[autofiles]\ncount=1\nfile0=" +
                 a.toUtf8() + "\n");
        // No answer is queued, so a message about the odd line would show up in texts(). It
        // outlives the window in order to cover the close too.
        ModalAnswers answers;
        {
            TForm1 f(dir());
            QCOMPARE(paths(f), QStringList{a});
            QVERIFY(f.smartIndent().enabled());
            QVERIFY(f.otevri(b));
            QVERIFY(f.close());
        }
        QCOMPARE(answers.texts(), QStringList());
        QVERIFY(readBytes(iniPath()).contains("\nhello world\n"));
        TForm1 g(dir());
        QCOMPARE(paths(g).size(), 2);
        // Only membership matters here; the order of reopening has its own case above.
        QCOMPARE(QSet<QString>(paths(g).cbegin(), paths(g).cend()), (QSet<QString>{a, b}));
        QCOMPARE(g.recentFiles()->list().size(), 2);
    }

    // A kalto.ini beside the program that cannot be written is read all the
    // same; only its writes fail, said once, and it stays as it was.
    void readOnlySettingsFileBesideTheProgramIsRead()
    {
        const QString a = makeFile(QStringLiteral("a.htm"));
        const QByteArray bytes =
            "[main]\nautoopen=1\npanel=1\nenterjump=1\n[autofiles]\ncount=1\nfile0=" + a.toUtf8() +
            "\n[history]\ncount=1\nfile1=" + a.toUtf8() + "\n";
        writeIni(bytes);
        // Only the file is read-only. Its folder stays writable, so replacing the file by a rename
        // would still succeed, and the comparison of bytes at the end shows that this is not done.
        QVERIFY(::chmod(QFile::encodeName(iniPath()).constData(), 0444) == 0);
        QStringList texts;
        {
            ModalAnswers answers;
            // Answers are used in the order they are queued: first the Options dialog, then the
            // message box. A failed QVERIFY in the lambda returns only from the lambda, though it
            // still marks the case as failed.
            answers.then([](QWidget *w) {
                auto *form5 = qobject_cast<TForm5 *>(w);
                QVERIFY(form5);
                QVERIFY(form5->CheckBox1->isChecked());
                QVERIFY(form5->CheckBox2->isChecked());
                QVERIFY(form5->enterjmp->isChecked());
                form5->Button1->click();
            });
            answers.thenMessage(QMessageBox::Ok);
            {
                TForm1 f(dir());
                // The settings stay tied to the file beside the program; being unwritable does not
                // send the reading somewhere else.
                QCOMPARE(f.programSettings()->file()->path(), iniPath());
                QCOMPARE(paths(f), QStringList{a});
                QCOMPARE(f.recentFiles()->list(), QStringList{a});
                QVERIFY(f.smartIndent().enabled());
                f.Monosti1Click();
                QVERIFY(f.close());
            }
            QVERIFY(answers.done());
            texts = answers.texts();
        }
        // One text for the dialog and one for the message box. OK in the dialog and the close
        // after it together bring up a single message.
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.last().startsWith(QStringLiteral("Nastavení nelze uložit")));
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // A path with a line break cannot stand on a line: it is not recorded, and
    // nothing else is lost.
    void pathWithALineBreakIsNotRecorded()
    {
        writeIni("[main]\nautoopen=1\n");
        const QString odd = makeFile(QStringLiteral("a\nb.htm"));
        const QString c = makeFile(QStringLiteral("c.htm"));
        {
            ModalAnswers answers;
            TForm1 f(dir());
            QVERIFY(f.otevri(odd));
            QVERIFY(f.otevri(c));
            QVERIFY(f.close());
            QCOMPARE(answers.texts(), QStringList()); // nothing to report
        }
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each line must be empty, a section or a key with its value. A path written with its
        // break would leave "b.htm" on a line of its own, which is none of these.
        for (const QByteArray &line : file.readAll().split('\n'))
            QVERIFY2(line.isEmpty() || line.startsWith('[') || line.contains('='),
                     line.constData());
        QCOMPARE(ini().readInteger(QStringLiteral("history"), QStringLiteral("count"), 0), 1);
        QCOMPARE(ini().readString(QStringLiteral("history"), QStringLiteral("file1")), c);
        // The tab with the odd name closes first, yet c is recorded as the only entry. Had a
        // number been used up for the skipped path, the gap would come back as a blank document
        // below.
        QCOMPARE(ini().readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0), 1);
        TForm1 g(dir());
        QCOMPARE(paths(g), QStringList{c});
    }

    // Recent files and reopen entries come back as they were, spaces and all.
    void pathsKeepTheirSpaces()
    {
        writeIni("[main]\nautoopen=1\n");
        // The two spaces at the end of the name are also the end of the line in kalto.ini. A
        // reader that trimmed values would look for another file and report it missing.
        const QString spaced = makeFile(QStringLiteral(" spaced.htm  "));
        {
            TForm1 f(dir());
            QVERIFY(f.otevri(spaced));
            QVERIFY(f.close());
        }
        ModalAnswers answers;
        TForm1 g(dir());
        QCOMPARE(answers.texts(), QStringList()); // not reported missing
        QCOMPARE(paths(g), QStringList{spaced});
        QCOMPARE(g.recentFiles()->list(), QStringList{spaced});
    }

    // Two copies of the program at once: whichever closes last keeps the recent
    // files and reopen entries of the other.
    void twoCopiesKeepEachOthersEntries()
    {
        writeIni("[main]\nautoopen=1\n");
        const QString a = makeFile(QStringLiteral("a.htm")), b = makeFile(QStringLiteral("b.htm"));
        {
            // Both windows are built before either has recorded anything, so neither has the
            // other's file in its own list.
            TForm1 first(dir());
            TForm1 second(dir());
            QVERIFY(first.otevri(a));
            QVERIFY(second.otevri(b));
            QVERIFY(second.close());
            // The last to close can know of b only by reading kalto.ini again as it writes. Its
            // own entries go first and the ones it finds there follow, hence a before b.
            QVERIFY(first.close());
        }
        QCOMPARE(ini().readInteger(QStringLiteral("history"), QStringLiteral("count"), 0), 2);
        QCOMPARE(ini().readString(QStringLiteral("history"), QStringLiteral("file1")), a);
        QCOMPARE(ini().readString(QStringLiteral("history"), QStringLiteral("file2")), b);
        TForm1 g(dir());
        QCOMPARE(paths(g), (QStringList{a, b}));
    }

    // The other copy's recent files join ours only up to ten in all.
    void mergedRecentFilesStayTen()
    {
        // Prepending gives a9, a8 and so on down to a0. Opening them from index 9 to 0 opens a0
        // first and a9 last, so the recent files end up in exactly this order.
        QStringList ours;
        for (int i = 0; i < 10; ++i)
            ours.prepend(makeFile(QStringLiteral("a%1.htm").arg(i)));
        const QString b = makeFile(QStringLiteral("b.htm"));
        {
            TForm1 first(dir());
            TForm1 second(dir());
            for (int i = 9; i >= 0; --i)
                QVERIFY(first.otevri(ours.at(i)));
            // b reaches the file first, but the window closing last already has ten entries of its
            // own, so b finds no room.
            QVERIFY(second.otevri(b));
            QVERIFY(second.close());
            QVERIFY(first.close());
        }
        QCOMPARE(ini().readInteger(QStringLiteral("history"), QStringLiteral("count"), 0), 10);
        // autoopen is not set, so this window reopens nothing and its list is the stored one, not
        // reordered by openings.
        TForm1 g(dir());
        QCOMPARE(g.recentFiles()->list(), ours);
    }

    // One command, one write: the whole close (the reopen list, the recent
    // files, the panel) replaces kalto.ini once; so does OK in the Options.
    void closeWritesTheSettingsFileOnce()
    {
        writeIni("[main]\nautoopen=1\npanel=1\n");
        // Non-blocking, so that the read loop below ends when the queue is empty instead of
        // waiting for another event.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // Watches the folder, not the file: a file replaced by a rename is a new one, and a watch
        // on the old one would miss it. IN_MOVED_TO catches such a replacement and IN_CLOSE_WRITE
        // a write in place.
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir()).constData(),
                                    IN_MOVED_TO | IN_CLOSE_WRITE) >= 0);
        // Counts the events for kalto.ini since the last call and empties the queue. Temporary
        // files written on the way have other names and do not count.
        auto writes = [watch] {
            int n = 0;
            // The kernel fills this with inotify_event records that are read in place, so the
            // buffer needs their alignment.
            alignas(inotify_event) char buffer[4096];
            ssize_t got;
            while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
                for (char *p = buffer; p < buffer + got;) {
                    const auto *e = reinterpret_cast<const inotify_event *>(p);
                    if (e->len > 0 && QByteArray(e->name) == "kalto.ini")
                        ++n;
                    // Records vary in size: len is the room taken by the name with its padding and
                    // is not part of the struct. Stepping by the struct alone would land inside a
                    // name.
                    p += sizeof(inotify_event) + e->len;
                }
            }
            return n;
        };
        {
            TForm1 f(dir());
            for (const char *name : {"a.htm", "b.htm", "c.htm", "d.htm"})
                QVERIFY(f.otevri(makeFile(QString::fromLatin1(name))));
            f.otevri(QString());
            // The result is dropped on purpose; the call clears earlier events so that the next
            // count covers the close alone.
            writes();
            QVERIFY(f.close());
            QCOMPARE(writes(), 1);
        }
        // The single write has to carry everything: five tabs with the blank one, four of them
        // with a path for the recent files.
        QCOMPARE(ini().readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0), 5);
        QCOMPARE(ini().readInteger(QStringLiteral("history"), QStringLiteral("count"), 0), 4);
        {
            TForm1 f(dir());
            writes();
            ModalAnswers answers;
            answers.then([&](QWidget *) { f.Form5()->Button1->click(); });
            f.Monosti1Click();
            QVERIFY(answers.done());
            QCOMPARE(writes(), 1);
            for (Editor *e : f.documents()->editors())
                e->setModified(false);
        }
        ::close(watch);
    }

    void settingsThatCannotBeSavedAreReportedOnce()
    {
        // Points the standard locations at test folders, so the user's own configuration is not
        // touched. The switch holds for the whole process.
        QStandardPaths::setTestModeEnabled(true);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // A folder where each settings file would go: nothing can be written.
        QVERIFY(QDir().mkpath(config + QStringLiteral("/kalto.ini")));
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("kalto.ini")));
        QStringList texts;
        {
            ModalAnswers answers;
            answers.thenMessage(QMessageBox::Ok);
            {
                TForm1 f(dir());
                f.otevri(QString());
                QVERIFY(f.close());
            }
            QVERIFY(answers.done());
            texts = answers.texts();
        }
        // Removed before the last checks, since a failed check returns at once and the folder
        // would block the settings file of later runs. The one in the temporary folder goes with
        // it.
        QDir(config + QStringLiteral("/kalto.ini")).removeRecursively();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().startsWith(QStringLiteral("Nastavení nelze uložit")));
    }

    void optionsDialogOkAndStorno()
    {
        TForm1 f(dir());
        ModalAnswers answers;
        // Storno: nothing written.
        answers.then([&](QWidget *w) {
            QCOMPARE(w, static_cast<QWidget *>(f.Form5()));
            QVERIFY(w->isEnabled());
            f.Form5()->enterjmp->click();
            f.Form5()->Button2->click();
        });
        f.Monosti1Click();
        QVERIFY(answers.done());
        QVERIFY(!QFile::exists(iniPath()));
        QVERIFY(!f.smartIndent().enabled());
        // Esc: nothing written either.
        answers.then([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
        f.Monosti1Click();
        QVERIFY(!QFile::exists(iniPath()));
        // OK after ticking smart Enter and the panel option.
        answers.then([&](QWidget *) {
            // The box was ticked before Storno, and the dialog is the same object. Finding it
            // clear shows that the boxes are loaded anew at each opening.
            QVERIFY(!f.Form5()->enterjmp->isChecked());
            f.Form5()->enterjmp->click();
            f.Form5()->CheckBox1->click();
            f.Form5()->Button1->click();
        });
        f.Monosti1Click();
        QVERIFY(f.smartIndent().enabled());
        // Each default is the opposite of the expected value, so a missing key fails the check.
        // For autoopen this means that OK writes the unticked box as well.
        QCOMPARE(ini().readBool(QStringLiteral("main"), QStringLiteral("enterjump"), false), true);
        QCOMPARE(ini().readBool(QStringLiteral("main"), QStringLiteral("panel"), false), true);
        QCOMPARE(ini().readBool(QStringLiteral("main"), QStringLiteral("autoopen"), true), false);
        // Reopened, the boxes come from the file; Enter means OK.
        answers.then([&](QWidget *w) {
            QVERIFY(f.Form5()->enterjmp->isChecked());
            QVERIFY(f.Form5()->CheckBox1->isChecked());
            QVERIFY(!f.Form5()->CheckBox2->isChecked());
            f.Form5()->enterjmp->click();
            QTest::keyClick(w, Qt::Key_Return);
        });
        f.Monosti1Click();
        QVERIFY(!f.smartIndent().enabled());
        // One dialog window, without a parent, reused.
        QVERIFY(!f.Form5()->parentWidget());
    }

    void recentFilesAfterElevenOpens()
    {
        TForm1 f(dir());
        QStringList files;
        for (int i = 0; i < 11; ++i) {
            // The & in the name is there for the menu: Qt takes a single one in an action's text
            // as a shortcut mark, so the caption has to double it, f10&.htm becoming f10&&.htm.
            files << makeFile(QStringLiteral("f%1&.htm").arg(i));
            QVERIFY(f.otevri(files.last()));
        }
        // Eleven openings, f0 to f10, with room for ten: f10 is at the head and f0, the oldest,
        // drops out.
        QCOMPARE(f.recentFiles()->list().size(), 10);
        QCOMPARE(f.recentFiles()->list().first(), files.at(10));
        QVERIFY(!f.recentFiles()->list().contains(files.at(0)));
        // With the files' own folder current, the captions shrink to bare names.
        QDir::setCurrent(dir());
        f.Otevtposledn1Click();
        const QStringList captions = historyCaptions(f);
        QCOMPARE(captions.size(), 10);
        QCOMPARE(captions.first(), QStringLiteral("f10&&.htm"));
        QCOMPARE(captions.last(), QStringLiteral("f1&&.htm"));
        // An entry cannot be chosen while its file is open in a tab, and here all ten are.
        for (QAction *a : f.menu().Otevtposledn1->actions())
            QVERIFY(!a->isEnabled());
        // Closing a tab enables its entry at the next opening of the submenu.
        f.setTabIndex(f.FindTab(files.at(5)));
        QVERIFY(f.zavrit());
        f.Otevtposledn1Click();
        // The list runs from f10 down, so index 5 is f5, the file just closed.
        QVERIFY(f.menu().Otevtposledn1->actions().at(5)->isEnabled());
        // Choosing it reopens the file and puts it at the head.
        f.menu().Otevtposledn1->actions().at(5)->trigger();
        QCOMPARE(f.FindTab(files.at(5)), f.documentCount() - 1);
        QCOMPARE(f.recentFiles()->list().first(), files.at(5));
        QCOMPARE(f.recentFiles()->list().size(), 10);
        // An entry whose file has gone: reported, the list unchanged.
        QFile::remove(files.at(10));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        // f5 moved to the head, which pushed f10 from index 0 to 1; it is f10 whose file was
        // removed. The entry stays in the list after the message.
        f.menu().Otevtposledn1->actions().at(1)->trigger();
        QVERIFY(answers.done());
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Soubor neexistuje, je možné že byl smazán")});
        QCOMPARE(f.recentFiles()->list().at(1), files.at(10));
    }

    // Unlike the reopen list, where a gap becomes a blank document, the recent files end at the
    // first gap: file2 is missing, so file3 is not read. Files are not looked up at load either;
    // /a.htm is listed just because it is recorded.
    void historyLoadStopsAtAMissingEntry()
    {
        writeIni("[history]\ncount=3\nfile1=/a.htm\nfile3=/c.htm\n");
        TForm1 f(dir());
        QCOMPARE(f.recentFiles()->list(), QStringList{QStringLiteral("/a.htm")});
        QVERIFY(!f.menu().Otevtposledn1->menuAction()->isEnabled());
        f.Soubor1Click();
        QVERIFY(f.menu().Otevtposledn1->menuAction()->isEnabled());
    }

    void panelWidthLimits()
    {
        TForm1 f(dir());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The limit goes by the width with the window frame, so the frame's share is taken off
        // first. The frame is known only once the window is on screen.
        f.resize(620 - (f.frameGeometry().width() - f.width()), 400);
        QCOMPARE(f.frameGeometry().width(), 620);
        f.menu().Panelprojektu1->trigger();
        QVERIFY(f.leftPanel()->panel()->isVisible());
        // A third of 620 is 206.67, so 206 is accepted and 207 leaves the width at 206. At the
        // other end 10 is raised to the minimum of 50.
        f.leftPanel()->splitter()->propose(206);
        QCOMPARE(f.leftPanel()->panel()->width(), 206);
        f.leftPanel()->splitter()->propose(207);
        QCOMPARE(f.leftPanel()->panel()->width(), 206);
        f.leftPanel()->splitter()->propose(10);
        QCOMPARE(f.leftPanel()->panel()->width(), 50);
        // A real drag from the bar.
        const QPoint bar(1, f.leftPanel()->splitter()->height() / 2);
        QTest::mousePress(f.leftPanel()->splitter(), Qt::LeftButton, {}, bar);
        // Built by hand so that the left button is given as held during the move; the event's own
        // button is NoButton, as a move presses nothing.
        QMouseEvent move(QEvent::MouseMove, QPointF(bar + QPoint(100, 0)),
                         f.leftPanel()->splitter()->mapToGlobal(QPointF(bar + QPoint(100, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.leftPanel()->splitter(), &move);
        QTest::mouseRelease(f.leftPanel()->splitter(), Qt::LeftButton, {}, bar + QPoint(100, 0));
        // The drag starts at the width of 50 left by the last proposal and goes 100 to the right.
        QCOMPARE(f.leftPanel()->panel()->width(), 150);
        // Polled because the boxes inside may follow only once pending layout events have been
        // handled.
        QTRY_COMPARE(f.leftPanel()->driveBox()->width(), 150);
        QCOMPARE(f.leftPanel()->filterBox()->width(), 150);
        // Hiding and showing keeps the width.
        f.menu().Panelprojektu1->trigger();
        QVERIFY(!f.menu().Panelprojektu1->isChecked());
        QVERIFY(f.leftPanel()->panel()->isHidden());
        f.menu().Panelprojektu1->trigger();
        QCOMPARE(f.leftPanel()->panel()->width(), 150);
        // The folder list's splitter snaps shut at 30 pixels or less.
        f.leftPanel()->folderSplitter()->propose(30);
        QCOMPARE(f.leftPanel()->folderList()->height(), 0);
        f.leftPanel()->folderSplitter()->propose(31);
        QCOMPARE(f.leftPanel()->folderList()->height(), 31);
    }

    void storedPanelWidthIsCheckedAtStart_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("width");
        // The window is 600 wide at start, so its third is 200. A stored 201 is not cut to 200 but
        // replaced by 159, while a missing entry gives the default of 169.
        QTest::newRow("third of the width") << 200 << 200;
        QTest::newRow("wider") << 201 << 159;
        QTest::newRow("default") << -1 << 169;
    }
    void storedPanelWidthIsCheckedAtStart()
    {
        QFETCH(int, stored);
        QFETCH(int, width);
        QByteArray text = "[main]\npanel=1\n";
        // A negative value stands for no panelsize line at all.
        if (stored >= 0)
            text += "panelsize=" + QByteArray::number(stored) + "\n";
        writeIni(text);
        TForm1 f(dir());
        // Not yet shown, the window takes three quarters of the offscreen screen's 800 pixels.
        QCOMPARE(f.frameGeometry().width(), 600);
        QCOMPARE(f.leftPanel()->panel()->width(), width);
    }

    void fileListDoubleClick()
    {
        // Of these five names just two belong in the list: c.txt does not fit the first filter,
        // .hidden.htm is a hidden file and sub.htm is a folder.
        makeFile(QStringLiteral("b.htm"));
        makeFile(QStringLiteral("A.html"));
        makeFile(QStringLiteral("c.txt"));
        makeFile(QStringLiteral(".hidden.htm"));
        QDir(dir()).mkdir(QStringLiteral("sub.htm"));
        TForm1 f(dir());
        f.resize(640, 480);
        f.show();
        f.menu().Panelprojektu1->trigger();
        // Choosing a folder in the panel also makes it the current folder of the process. The
        // paths are compared in canonical form, so a symbolic link on the way to the temporary
        // folder does no harm.
        f.leftPanel()->folderList()->setDirectory(dir());
        QCOMPARE(QDir(QDir::currentPath()).canonicalPath(), QDir(dir()).canonicalPath());
        QTRY_COMPARE(f.leftPanel()->fileList()->names(),
                     (QStringList{QStringLiteral("A.html"), QStringLiteral("b.htm")}));

        // No file selected: reported, nothing opened.
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        // Three pixels above the bottom edge is well below the two rows, so the double click hits
        // no entry.
        QTest::mouseDClick(f.leftPanel()->fileList()->viewport(), Qt::LeftButton, {},
                           QPoint(5, f.leftPanel()->fileList()->viewport()->height() - 3));
        QVERIFY(answers.done());
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Soubor neexistuje, je možné že byl smazán")});
        QCOMPARE(f.documentCount(), 0);

        const QRect row =
            f.leftPanel()->fileList()->visualRect(f.leftPanel()->fileList()->model()->index(1, 0));
        QTest::mouseClick(f.leftPanel()->fileList()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(f.leftPanel()->fileList()->fileName(),
                 QDir(f.leftPanel()->fileList()->directory()).filePath(QStringLiteral("b.htm")));
        QTest::mouseDClick(f.leftPanel()->fileList()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(f.documentCount(), 1);
        QCOMPARE(f.recentFiles()->list().first(), f.leftPanel()->fileList()->fileName());
        // Again: already open, no second tab.
        answers.thenMessage(QMessageBox::Ok);
        // The texts pile up over both messages, so the list below starts with the one from the
        // empty double click.
        QTest::mouseDClick(f.leftPanel()->fileList()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(answers.texts(),
                 (QStringList{QStringLiteral("Soubor neexistuje, je možné že byl smazán"),
                              QStringLiteral("Soubor je již otevřen")}));
        QCOMPARE(f.documentCount(), 1);

        // The user's filter choice applies at once; an activation leaves it.
        f.leftPanel()->filterBox()->setCurrentIndex(2);
        // Setting the index in code does not emit activated(), which Qt keeps for choices by the
        // user, so the signal is sent by hand.
        Q_EMIT f.leftPanel()->filterBox()->activated(2);
        QTRY_COMPARE(f.leftPanel()->fileList()->count(), 1);
        f.FormActivate();
        QCOMPARE(f.leftPanel()->fileList()->mask(), QStringLiteral("*.txt"));
        // After the panel has moved here, recent files show by bare name.
        f.Otevtposledn1Click();
        QCOMPARE(f.menu().Otevtposledn1->actions().first()->text(), QStringLiteral("b.htm"));
    }

    void smartEnterAndBackspace_data()
    {
        // The text is placed on the second line. column is where the caret stands in it before the
        // key, caretColumn where it must stand afterwards.
        QTest::addColumn<bool>("smart");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretColumn");
        const int enter = Qt::Key_Return, bs = Qt::Key_Backspace;
        QTest::newRow("off: plain enter") << false << "    abc" << 7 << enter << "    abc\r\n" << 0;
        QTest::newRow("off: plain backspace") << false << "    abc" << 4 << bs << "   abc" << 3;
        QTest::newRow("enter keeps four spaces")
            << true << "    abc" << 7 << enter << "    abc\r\n    " << 4;
        // Only spaces are carried over to the new line; a tab indent is not.
        QTest::newRow("enter after tab indent") << true << "\tabc" << 4 << enter << "\tabc\r\n"
                                                << 0;
        QTest::newRow("enter on spaces only") << true << "   " << 3 << enter << "   \r\n   " << 3;
        // Only the spaces before the caret are copied. Splitting after 2 of 4 leaves 2 on the old
        // line, and the 2 copied ones join the 2 that moved down, so abc keeps its indent of 4.
        QTest::newRow("enter inside indent")
            << true << "    abc" << 2 << enter << "  \r\n    abc" << 2;
        QTest::newRow("backspace column 4") << true << "    abc" << 4 << bs << "abc" << 0;
        // Backspace removes the run of spaces before the caret and leaves those after it: 2 of 4
        // go. After a letter, as in the next row, it takes one character as usual.
        QTest::newRow("backspace column 2") << true << "    abc" << 2 << bs << "  abc" << 0;
        QTest::newRow("backspace after letter") << true << "    abc" << 5 << bs << "    bc" << 4;
        QTest::newRow("backspace end of spaces") << true << "   " << 3 << bs << "" << 0;
        QTest::newRow("backspace column 1") << true << " x" << 1 << bs << "x" << 0;
    }
    void smartEnterAndBackspace()
    {
        QFETCH(bool, smart);
        QFETCH(QString, text);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(int, caretColumn);
        TForm1 f(dir());
        f.smartIndent().setEnabled(smart);
        f.otevri(QString());
        f.show();
        Editor *e = f.currentEditor();
        // The line above makes the caret's offset in the text differ from its column, so mixing up
        // the two would fail. "top" with CR and LF is 5 characters, hence 5 + column below.
        e->replaceSelection(QStringLiteral("top\r\n") + text);
        e->setSelStart(5 + column);
        QTest::keyClick(e, Qt::Key(key));
        QCOMPARE(e->text(), QStringLiteral("top\r\n") + expected);
        QCOMPARE(e->caretPos().x(), caretColumn);
        // No state of the key handling may be left over to affect the next key.
        QVERIFY(!f.smartIndent().pending());
    }

    void backspaceJoinsLinesAtColumnZero()
    {
        TForm1 f(dir());
        f.smartIndent().setEnabled(true);
        f.otevri(QString());
        Editor *e = f.currentEditor();
        e->replaceSelection(QStringLiteral("ab\r\n  cd"));
        // Offset 4 is past a, b, CR and LF, the start of the second line. There are no spaces
        // before the caret to remove, so both characters of the line break go and the indent after
        // it stays.
        e->setSelStart(4);
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QStringLiteral("ab  cd"));
    }

    void backspaceWithSelectionIsPlain()
    {
        TForm1 f(dir());
        f.smartIndent().setEnabled(true);
        f.otevri(QString());
        Editor *e = f.currentEditor();
        e->replaceSelection(QStringLiteral("      x"));
        // Two of the six spaces are selected, with two more in front of them. Just the selected
        // ones may go, leaving four; taking the run in front as well would leave two.
        e->setSelStart(2);
        e->setSelLength(2);
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QStringLiteral("    x"));
    }
};

// Creates the application object that the widgets need and runs the private slots as cases. The
// moc output has to be included after the class, because a class with Q_OBJECT is declared in this
// .cpp and not in a header.
QTEST_MAIN(TestForm1Settings)
#include "tst_form1_settings.moc"
