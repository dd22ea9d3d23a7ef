// The channel between starts of the program: its request format, what it
// refuses to trust, and a hand-over between two channels in one process (the
// sender on a thread of its own, as it blocks while the listener needs the
// event loop). Real program processes are in tests/app/tst_startup.cpp.

#include "platform/messagetexts.h"
#include "platform/singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Used by each channel below, so the tests vary only the folder and the display string.
const QString appId = QStringLiteral("org.example.kalto");

// Runs start() on a second thread and turns this thread's event loop until it returns. The caller
// must not touch the instance in the meantime, and a listener that is to answer has to live on the
// calling thread.
SingleInstance::Role startOnThread(SingleInstance &instance, const QStringList &paths, int waitMs)
{
    SingleInstance::Role role = SingleInstance::Role::Alone;
    // Atomic because this thread polls it while the sender sets it. role needs no lock: it is
    // written before done is set and read only after join().
    std::atomic<bool> done{false};
    std::thread sender([&] {
        role = instance.start(paths, waitMs);
        done = true;
    });
    // The listener answers from this thread's event loop meanwhile.
    while (!done)
        QTest::qWait(5);
    // A std::thread destroyed while still joinable ends the process, so the join has to come
    // before the return.
    sender.join();
    return role;
}

// Entries each followed by a NUL byte.
QByteArray nulTerminated(const QList<QByteArray> &entries)
{
    QByteArray bytes;
    // The NUL is added as a one-byte array, since "\0" as a plain literal would append nothing. An
    // empty entry therefore becomes a lone NUL: {"a", ""} gives the three bytes a, NUL, NUL.
    for (const QByteArray &e : entries)
        bytes += e + QByteArray(1, '\0');
    return bytes;
}

} // namespace

// Each test builds its channels as local objects inside a fresh folder, so a channel and its lock
// end with the test function and nothing carries over to the next one.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and again before each data row.
    void init()
    {
        // Resetting the pointer deletes the former QTemporaryDir, which removes the folder of the
        // previous test with what was left in it.
        runtime.reset(new QTemporaryDir);
        QVERIFY(runtime->isValid());
        // Mode 0700, because start() refuses a folder that others may enter; untrustedFolders()
        // covers that refusal.
        QVERIFY(QFile::setPermissions(runtime->path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void requestFormat_data()
    {
        // bytes is the raw request, complete what decodeRequest() must return, and paths what it
        // must leave in its output list.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("no files") << nulTerminated({"kalto-open 1"}) << true << QStringList();
        QTest::newRow("two files") << nulTerminated({"kalto-open 1", "/a b/č.html", "/c"}) << true
                                   << QStringList{"/a b/č.html", "/c"};
        // An entry that is not an absolute path is skipped on its own; the request still counts as
        // complete and the paths after it are kept.
        QTest::newRow("relative and empty entries dropped")
            << nulTerminated({"kalto-open 1", "x.html", "", "/y"}) << true << QStringList{"/y"};
        // The byte FF occurs in no valid UTF-8 sequence, so this name cannot become a QString
        // unchanged. The valid name after it must still arrive.
        QTest::newRow("a name that is not UTF-8 dropped")
            << nulTerminated({"kalto-open 1", "/srv/bad\xff.html", "/srv/ok.html"}) << true
            << QStringList{"/srv/ok.html"};
        // The last entry has no closing NUL, as when the sender stops halfway. The whole request
        // is then refused and no path is given out.
        QTest::newRow("cut short")
            << nulTerminated({"kalto-open 1"}) + "/a" << false << QStringList();
        QTest::newRow("other tag")
            << nulTerminated({"kalto-open 2", "/a"}) << false << QStringList();
        QTest::newRow("nothing") << QByteArray() << false << QStringList();
    }
    void requestFormat()
    {
        QFETCH(QByteArray, bytes);
        // Starts with an entry so that the rows expecting an empty list prove that decodeRequest()
        // clears the output, also when it returns false.
        QStringList paths{"left over"};
        QTEST(SingleInstance::decodeRequest(bytes, paths), "complete");
        QTEST(paths, "paths");
    }
    void requestRoundTrip()
    {
        // A line break inside a file name is legal on Unix and survives because entries end in
        // NUL, not in a new line.
        const QStringList paths{"/tmp/a\nb.html", "/tmp/Šablona.sbl", "/"};
        QStringList back;
        QVERIFY(SingleInstance::decodeRequest(SingleInstance::encodeRequest(paths), back));
        QCOMPARE(back, paths);
    }

    void handOverReachesTheListener()
    {
        SingleInstance first(runtime->path(), appId, ":5");
        QCOMPARE(first.start({}), SingleInstance::Role::Listening);
        QCOMPARE(first.problem(), QString());
        first.serve();
        // The spy exists before the second channel starts, so the signal cannot be missed.
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        const QStringList paths{"/w/a.html", "/w/b.css"};
        SingleInstance second(runtime->path(), appId, ":5");
        QCOMPARE(startOnThread(second, paths, 3000), SingleInstance::Role::HandedOver);
        // Waits on the event loop, as the sender may have its answer before the signal is
        // delivered here.
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), paths);

        // Another display has a channel of its own.
        SingleInstance elsewhere(runtime->path(), appId, ":6");
        // The first channel still listens in the same folder under the same id, so a display left
        // out of the names would keep this one from the Listening role.
        QCOMPARE(elsewhere.start({}), SingleInstance::Role::Listening);
    }

    // Should the socket ever be open to others, the listener still takes
    // files from its own user only.
    void anotherUserIsNotHeard()
    {
        // Only root may give up its groups and take another user id, which the child does below.
        if (::geteuid() != 0)
            QSKIP("needs root to connect as another user");
        SingleInstance first(runtime->path(), appId, ":5");
        QCOMPARE(first.start({}), SingleInstance::Role::Listening);
        first.serve();
        QSignalSpy received(&first, &SingleInstance::filesReceived);
        // Opens the way for the other user: 0711 lets it pass through the folder, and connecting
        // to a Unix socket on Linux needs write permission on the socket file.
        QCOMPARE(::chmod(QFile::encodeName(runtime->path()).constData(), 0711), 0);
        QCOMPARE(::chmod(QFile::encodeName(first.socketPath()).constData(), 0666), 0);

        // Everything the child needs is made before the fork.
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray socketName = QFile::encodeName(first.socketPath());
        // Strictly smaller, so that the zeroed address keeps at least one NUL after the name.
        QVERIFY(size_t(socketName.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
        const QByteArray request = SingleInstance::encodeRequest({"/w/planted.html"});
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child leaves through _exit() on every path. A normal exit would run the handlers and
        // destructors copied from the parent. The codes 10, 11 and 12 tell which step failed.
        if (child == 0) {
            // The user id goes last: once it is given up, the process may no longer change its
            // groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(10);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Bounds each recv() below to five seconds, so a listener that never closes the
            // connection cannot hold the child for good.
            const timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            if (fd < 0 ||
                ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                ::_exit(11);
            if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) !=
                request.size())
                ::_exit(12);
            ::shutdown(fd, SHUT_WR);
            // Reads until the listener closes the connection or the time limit ends the wait.
            char reply[16];
            while (::recv(fd, reply, sizeof reply, 0) > 0) {
            }
            ::_exit(0);
        }
        int status = -1;
        bool ended = false;
        // waitpid() must not block, because the listener answers the child from this very event
        // loop. Once the child is reaped, ended short-circuits the test; another waitpid() would
        // return -1.
        QTRY_VERIFY(ended || (ended = ::waitpid(child, &status, WNOHANG) == child));
        // It reached the socket: only the listener's own check can refuse it.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        // A hand-over of our own comes after it, and comes alone (a start
        // trusts a private folder and socket only).
        QCOMPARE(::chmod(QFile::encodeName(runtime->path()).constData(), 0700), 0);
        QCOMPARE(::chmod(socketName.constData(), 0600), 0);
        SingleInstance second(runtime->path(), appId, ":5");
        QCOMPARE(startOnThread(second, {"/w/ours.html"}, 3000), SingleInstance::Role::HandedOver);
        QTRY_VERIFY(!received.isEmpty());
        // The child had ended before this hand-over began, so a planted file taken by the listener
        // would show here as a second signal or as the wrong first one.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList{"/w/ours.html"});
    }

    void theListenerRemovesItsSocket()
    {
        QString socket;
        {
            // The inner block ends the listener's life, so its destructor has run before the
            // checks that follow.
            SingleInstance first(runtime->path(), appId, ":5");
            QCOMPARE(first.start({}), SingleInstance::Role::Listening);
            socket = first.socketPath();
            struct stat st;
            // lstat() looks at the entry itself, so a link to a socket would not pass for one.
            QCOMPARE(::lstat(QFile::encodeName(socket).constData(), &st), 0);
            QVERIFY(S_ISSOCK(st.st_mode));
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
        }
        QVERIFY(!QFile::exists(socket));
        // The lock went with it: the next start listens.
        SingleInstance next(runtime->path(), appId, ":5");
        QCOMPARE(next.start({}), SingleInstance::Role::Listening);
    }

    void untrustedFolders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");
        // Each row breaks one condition only: the first two have a wrong mode on a real folder,
        // the third a correct mode behind a link.
        QTest::newRow("open to the group") << 0750 << false;
        QTest::newRow("open to everyone") << 0777 << false;
        QTest::newRow("a link to a private folder") << 0700 << true;
    }
    void untrustedFolders()
    {
        QFETCH(int, mode);
        QFETCH(bool, link);
        const QString folder = runtime->filePath("run");
        QVERIFY(QDir().mkdir(folder));
        // Set separately because the mode a new folder gets depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        QString given = folder;
        if (link) {
            given = runtime->filePath("link");
            QVERIFY(QFile::link(folder, given));
        }
        SingleInstance instance(given, appId, ":5");
        QCOMPARE(instance.start({"/a"}), SingleInstance::Role::Alone);
        QVERIFY2(instance.problem().contains("není soukromá složka"),
                 qPrintable(instance.problem()));
        QVERIFY(QDir(folder).isEmpty());
    }

    void aMissingRuntimeFolderSaysWhyInCzech()
    {
        SingleInstance instance(runtime->filePath("gone"), appId, ":5");
        QCOMPARE(instance.start({"/a"}), SingleInstance::Role::Alone);
        // The system's reason stands at the end of the message, in the program's own wording.
        QVERIFY2(instance.problem().endsWith(texts::NoSuchFileOrFolder),
                 qPrintable(instance.problem()));
    }

    void noRuntimeFolderRunsAloneQuietly()
    {
        SingleInstance instance(QString(), appId, ":5");
        QCOMPARE(instance.start({"/a"}), SingleInstance::Role::Alone);
        // Having no folder at all is no error, unlike a named folder that does not exist, which
        // the test above expects to be reported.
        QCOMPARE(instance.problem(), QString());
    }

    void aPlantedLockLinkIsNotFollowed()
    {
        SingleInstance probe(runtime->path(), appId, ":5");
        const QString target = runtime->filePath("target");
        // A dangling link: the target does not exist yet. Opening the lock through it with
        // creation allowed would create the target, so its absence afterwards proves that the link
        // was not followed.
        QVERIFY(QFile::link(target, probe.lockPath()));
        QCOMPARE(probe.start({}), SingleInstance::Role::Alone);
        QVERIFY(!QFile::exists(target));
    }

    void aHeldLockWithNobodyListeningEndsInTime()
    {
        // A program that holds the lock but never listens: the start gives up
        // after its wait and runs alone instead of hanging.
        SingleInstance probe(runtime->path(), appId, ":5");
        const int fd = ::open(QFile::encodeName(probe.lockPath()).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // flock() ties the lock to this one opening of the file, so it also stands against another
        // opening in the same process.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        QElapsedTimer clock;
        clock.start();
        // Called on this thread directly, as there is no listener that would need the event loop.
        QCOMPARE(probe.start({"/a"}, 300), SingleInstance::Role::Alone);
        // The lower bound shows that the full wait was given, the upper one that nothing blocked
        // beyond it.
        QVERIFY(clock.elapsed() >= 300 && clock.elapsed() < 2000);
        QVERIFY(probe.problem().contains("nepřijímá soubory"));
        ::close(fd);
    }

    // Connections held open by another process while this one has no
    // descriptor left to accept them: the listener must wait, not spin, and
    // take requests again once descriptors are free.
    void aFloodAtTheDescriptorLimitDoesNotSpin()
    {
        SingleInstance first(runtime->path(), appId, ":5");
        QCOMPARE(first.start({}), SingleInstance::Role::Listening);
        QSignalSpy received(&first, &SingleInstance::filesReceived);
        first.serve();

        const QByteArray socketName = QFile::encodeName(first.socketPath());
        // The flooder writes one byte here once it has made its attempts.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t flooder = ::fork();
        QVERIFY(flooder >= 0);
        if (flooder == 0) {
            // Connects as often as the backlog lets, and holds every connection.
            ::close(ready[0]);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
            // No descriptor is closed, so each connection stays open until the process is killed.
            // A failed attempt pauses for 2 ms and also counts as one of the 400.
            for (int i = 0; i < 400; ++i) {
                // Non-blocking, so a full backlog makes connect() fail at once instead of stopping
                // the loop.
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (fd < 0 ||
                    ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                    ::usleep(2000);
            }
            (void)!::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);

        // Only a few descriptors left to this process.
        rlimit saved;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
        rlimit tight = saved;
        // The limit is one above the highest descriptor number allowed: with 20 entries listed it
        // becomes 28, and 27 is the last number a new descriptor can get. Only the soft limit
        // changes, so the process may raise it again.
        tight.rlim_cur = rlim_t(open + 8);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);

        char c;
        pollfd p{ready[0], POLLIN, 0};
        // Polls without waiting and runs the event loop in between, so the listener meets the
        // flood meanwhile. If the flooder dies early, the closed pipe also ends this loop and the
        // read() below returns 0.
        while (::poll(&p, 1, 0) == 0)
            QTest::qWait(10);
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        ::close(ready[0]);

        // CPU time of this process over a second of its event loop.
        rusage before, after;
        ::getrusage(RUSAGE_SELF, &before);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000)
            QTest::qWait(20);
        ::getrusage(RUSAGE_SELF, &after);
        // User and system time together in whole milliseconds: 1 s and 250,000 µs give 1250.
        const auto usedMs = [](const rusage &r) {
            return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000 +
                   (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
        };
        const qint64 cpuMs = usedMs(after) - usedMs(before);
        qInfo("CPU %lld ms over %lld ms", qint64(cpuMs), qint64(clock.elapsed()));

        ::kill(flooder, SIGKILL);
        ::waitpid(flooder, nullptr, 0);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
        // Checked only after the flooder is gone and the limit restored, so a failure here leaves
        // neither behind. A busy loop would use close to the whole second.
        QVERIFY2(cpuMs < 300, "the listener spins while it has no descriptor to spare");

        // The flood gone, a start hands its files over again.
        SingleInstance second(runtime->path(), appId, ":5");
        // Waits longer than the other tests, as the listener may first have to work through the
        // connections the flood left behind.
        QCOMPARE(startOnThread(second, {"/srv/a.html"}, 10000), SingleInstance::Role::HandedOver);
        // Exactly one signal: the flood's connections, which sent nothing, must not be reported as
        // files.
        QTRY_COMPARE(received.size(), 1);
    }

private:
    // Replaced in init(). Channels are locals of the tests, so they are gone before their folder
    // is.
    QScopedPointer<QTemporaryDir> runtime;
};

// Gives the tests an event loop without needing a display.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
