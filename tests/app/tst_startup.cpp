// The program started for real, as a user or a file manager starts it: its
// options, and files handed to a running program, including over sockets it
// must not trust. The running program is this test's own main window with the
// channel main() gives it, or a second real process.

#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/singleinstance.h"
#include "platform/tabstrip.h"
#include "tests/support/files.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This test's SingleInstance objects and the DISPLAY of the started programs use the same name, so
// both sides arrive at the same socket and lock paths. No X server has to run there, because those
// programs use the offscreen platform.
const QString display = QStringLiteral(":77");

// Runs the event loop until process ends or ms pass; true when it ended.
bool finishes(QProcess &process, int ms)
{
    // The wait polls with qWait instead of blocking in waitForFinished, because the test's own
    // window may be the running program: it can only answer the second process while this event
    // loop turns.
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < ms)
        QTest::qWait(5);
    return process.state() == QProcess::NotRunning;
}

// A listening socket at path, made as a planted one would be.
int plantListener(const QString &path, mode_t mode, uid_t owner, uid_t listener)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // SOCK_NONBLOCK matters to pendingRequests(), whose accept loop ends when the queue is empty
    // instead of waiting. SOCK_CLOEXEC keeps the descriptor out of the programs started later.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind() creates the socket file with a mode cut down by the umask, so chmod has to follow it
    // to give exactly the mode asked for. A gid of -1 leaves the group as it is.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), mode) != 0 || ::chown(name.constData(), owner, gid_t(-1)) != 0)
        return -1;
    // From listen() on, the kernel completes up to about 8 waiting connections by itself, so a
    // client can connect although the test has not accepted anything.
    if (listener == ::geteuid())
        return ::listen(fd, 8) == 0 ? fd : -1;
    // The socket's peer is whoever listened on it: a child that has become another user.
    const pid_t child = ::fork();
    // The child shares the open socket, so its listen() also makes the parent's descriptor a
    // listening one, with the child's user recorded as the peer. The change of user stays in the
    // child, and _exit skips the exit handlers and buffers copied from the test.
    if (child == 0) {
        if (::setuid(listener) != 0 || ::listen(fd, 8) != 0)
            ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child leaves with 0 only when both setuid and listen worked; a 1 or a death by signal
    // gives -1 here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? fd : -1;
}

// The bytes each connection still waiting at a listener sent.
QList<QByteArray> pendingRequests(int listenFd)
{
    QList<QByteArray> requests;
    // The listener is non-blocking, so accept4 returns -1 once no connection waits. A connection
    // that sent nothing still adds an empty entry to the list.
    for (int fd; (fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        QByteArray bytes;
        char buffer[4096];
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, hence
        // MSG_DONTWAIT. The loop ends on 0, when the peer has closed, or on -1, when no more bytes
        // are there yet.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            bytes.append(buffer, n);
        requests.append(bytes);
        ::close(fd);
    }
    return requests;
}

// The process id of the program listening at path, or -1.
pid_t listenerPid(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    pid_t pid = -1;
    // Connecting to a socket file that nobody listens on is refused, and pid then keeps its -1.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        struct ucred credentials;
        socklen_t size = sizeof credentials;
        // For the connecting side, SO_PEERCRED gives the credentials recorded when the other
        // process called listen(), so this finds the listener without any exchange of bytes.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
            pid = credentials.pid;
    }
    ::close(fd);
    return pid;
}

} // namespace

// There are two ways to get a running program: runningWindow() makes this process the running one,
// with a window the test can look into, and kalto() starts a real process. The untrusted and
// silent sockets use a third setup, holdLock() with plantListener(), where only the outward signs
// of a running program exist. Whatever these helpers create is noted in the members below and
// released by cleanup().
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // init() runs before each data row as well, so no row meets a socket, lock or file that an
        // earlier one left. reset() deletes the previous folder with its contents.
        runtime.reset(new QTemporaryDir);
        workDir.reset(new QTemporaryDir);
        programDir.reset(new QTemporaryDir);
        // These three flags make mode 0700, which the XDG specification requires of the runtime
        // folder that kalto() passes on in XDG_RUNTIME_DIR.
        QVERIFY(QFile::setPermissions(runtime->path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir(workDir->path()).mkdir("sub"));
        writeBytes(workDir->filePath("a.html"), "<p>a</p>\n");
        writeBytes(workDir->filePath("b.css"), "p {}\n");
        writeBytes(workDir->filePath("sub/c.php"), "<?php\n");
        // These temporary objects are only asked for their paths. They take the same three values
        // as the server in runningWindow(), so channel and lock name the files it uses.
        channel = SingleInstance(runtime->path(), KALTO_APP_ID, display).socketPath();
        lock = SingleInstance(runtime->path(), KALTO_APP_ID, display).lockPath();
    }
    void cleanup()
    {
        // A failed check only leaves the test function, so cleanup() still runs and no program
        // outlives its row. Waiting after the kill lets the process end before its QProcess is
        // deleted.
        for (QProcess *p : std::as_const(processes)) {
            p->kill();
            p->waitForFinished();
            delete p;
        }
        processes.clear();
        if (form)
            for (Editor *e : form->documents()->editors())
                e->setModified(false);
        delete form;
        form = nullptr;
        delete server;
        server = nullptr;
        // Closing the descriptors also gives up the lock taken in holdLock(). The list is emptied
        // afterwards because the system reuses descriptor numbers, and closing an old number again
        // could hit another file.
        for (int fd : std::as_const(fds))
            ::close(fd);
        fds.clear();
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The file name stands before the option, so this row also shows that options are still
        // recognised after a file.
        QTest::newRow("--help") << QStringList{"a.html", "--help"} << 0
                                << "Použití: kalto [PŘEPÍNAČ…] [SOUBOR…]\n"
                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Kalto 3.03\n"
                                   << "";
        QTest::newRow("unknown option")
            << QStringList{"a.html", "--nove-okno"} << 2 << ""
            << "kalto: neznámý přepínač „--nove-okno“\nNápovědu vypíše příkaz „kalto --help“.\n";
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        // No display at all: these are answered before any window system is asked.
        QProcess &p = kalto(arguments, workDir->path(), false);
        QVERIFY(finishes(p, 10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QTEST(p.exitCode(), "status");
        QFETCH(QString, out);
        const QString printed = QString::fromUtf8(p.readAllStandardOutput());
        // The expected text only has to be the beginning, so the rest of the help is free to
        // change; an empty expectation demands no output at all. Standard error is compared in
        // full.
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
        QTEST(QString::fromUtf8(p.readAllStandardError()), "err");
    }

    void handOver_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("messages");
        // The paths start from the caller's folder: with "sub" as working folder, "../a.html" must
        // arrive as a.html in the folder above, not relative to the running program.
        QTest::newRow("several files, relative to the caller")
            << "sub" << QStringList{"c.php", "../a.html", "../b.css"}
            << QStringList{"sub/c.php", "a.html", "b.css"} << QStringList();
        QTest::newRow("a file that does not exist")
            << "" << QStringList{"new.html"} << QStringList{"new.html"} << QStringList();
        // After "--" nothing counts as an option, so "-x.html" is a file name here, while
        // "--nove-okno" in options_data() ends with status 2.
        QTest::newRow("a name like an option")
            << "" << QStringList{"--", "-x.html"} << QStringList{"-x.html"} << QStringList();
        QTest::newRow("a folder among the files")
            << "" << QStringList{"a.html", "sub", "b.css"} << QStringList{"a.html", "b.css"}
            << QStringList{"sub\nJe to složka, ne soubor."};
        // handOver() opens a.html beforehand, so it keeps the first tab and b.css comes second,
        // although b.css is handed over first.
        QTest::newRow("a file open already")
            << "" << QStringList{"b.css", "a.html"} << QStringList{"a.html", "b.css"}
            << QStringList{"Soubor je již otevřen"};
        QTest::newRow("no files") << "" << QStringList() << QStringList() << QStringList();
    }
    void handOver()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, messages);
        runningWindow();
        if (QTest::currentDataTag() == QByteArray("a file open already"))
            form->openFromOutside({workDir->filePath("a.html")});
        // The answers are prepared before the second process starts, because the messages open in
        // this process while finishes() is turning its event loop.
        ModalAnswers answers;
        for (int i = 0; i < messages.size(); ++i)
            answers.thenMessage(QMessageBox::Ok);

        QElapsedTimer clock;
        clock.start();
        QProcess &p = kalto(arguments, workDir->filePath(folder));
        QVERIFY(finishes(p, 10000));
        const qint64 ms = clock.elapsed();
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
        qInfo("the second start ended after %lld ms", ms);
        // finishes() allows 10 seconds, so a start that takes, say, 3 seconds fails here with a
        // telling message and not as a process that never ended.
        QVERIFY2(ms < 2000, "the second start waited for something");

        QStringList expected;
        for (const QString &path : std::as_const(paths))
            expected.append(workDir->filePath(path));
        // The second process may end before the window has opened the files, so tabs and messages
        // are waited for.
        QTRY_COMPARE(form->documents()->paths(), expected);
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.texts().size(), messages.size());
        // Only the end of a message is compared, so a row can leave out the part that changes with
        // the temporary folder.
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(answers.texts().at(i).endsWith(messages.at(i)),
                     qPrintable(answers.texts().at(i)));
        // The last argument has to be the current tab, even if its tab is not the last one: for
        // "b.css", "a.html" with a.html open already, that is the first tab. cleanPath turns
        // "sub/../b.css" into "b.css" to match the path of the document.
        if (!expected.isEmpty()) {
            const QString last =
                QDir::cleanPath(workDir->filePath(folder) + "/" + arguments.last());
            QCOMPARE(form->tabIndex(), form->FindTab(last));
        }
        // Opening a name that does not exist gives a document, but must not create the file on
        // disk.
        QVERIFY(!QFile::exists(workDir->filePath("new.html")));
    }

    void newInstanceRunsAlone()
    {
        runningWindow();
        QSignalSpy received(server, &SingleInstance::filesReceived);
        QProcess &p = kalto({"--new-instance", "a.html"}, workDir->path());
        // The check is turned round: a process that handed its file over would end quickly, so
        // still running after 1500 ms means it works alone. The event loop turned meanwhile, so a
        // file sent to the server would have shown in the spy.
        QVERIFY2(!finishes(p, 1500), "it did not start a program of its own");
        QCOMPARE(received.size(), 0);
    }

    void aStaleSocketIsReplaced()
    {
        // Left by a program that was killed: a socket file nobody listens on.
        const int stale = plantListener(channel, 0600, ::geteuid(), ::geteuid());
        QVERIFY(stale >= 0);
        ::close(stale);
        // Closing a listening socket does not remove its file. This confirms the starting state:
        // the name exists, but nobody answers there.
        QCOMPARE(listenerPid(channel), -1);

        QProcess &first = kalto({}, workDir->path());
        // The program needs time to start, so the question is repeated until the listener is the
        // first process itself.
        QTRY_COMPARE_WITH_TIMEOUT(listenerPid(channel), pid_t(first.processId()), 10000);
        QProcess &second = kalto({"a.html"}, workDir->path());
        QVERIFY(finishes(second, 10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
    }

    void untrustedSockets_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("foreignOwner");
        QTest::addColumn<bool>("foreignListener");
        QTest::addColumn<QString>("problem");
        QTest::newRow("open to everyone") << 0666 << false << false << "nepatří tomuto uživateli";
        QTest::newRow("open to the group") << 0660 << false << false << "nepatří tomuto uživateli";
        QTest::newRow("another user's file") << 0600 << true << false << "nepatří tomuto uživateli";
        // Mode and owner are right in this row, so the file alone gives no reason to refuse; only
        // the user who called listen() differs.
        QTest::newRow("another user listening")
            << 0600 << false << true << "naslouchá proces jiného uživatele";
    }
    void untrustedSockets()
    {
        QFETCH(int, mode);
        QFETCH(bool, foreignOwner);
        QFETCH(bool, foreignListener);
        const uid_t nobody = 65534;
        // Giving a file away and becoming another user both need root. The two rows about the mode
        // run for an ordinary user too.
        if ((foreignOwner || foreignListener) && ::geteuid() != 0)
            QSKIP("making a socket of another user needs root");
        // The lock is held, as by a running program, and a socket waits at its name.
        holdLock();
        const int planted =
            plantListener(channel, mode_t(mode), foreignOwner ? nobody : ::geteuid(),
                          foreignListener ? nobody : ::geteuid());
        QVERIFY(planted >= 0);
        fds.append(planted);

        QProcess &p = kalto({"a.html"}, workDir->path());
        QVERIFY2(!finishes(p, 1500), "it did not start a program of its own");
        QFETCH(QString, problem);
        // Under load the program may not have said why yet: wait for its words.
        QString err;
        // Reading empties the process's buffer, so each try adds the new words to err and then
        // searches everything gathered so far. A message that arrives in pieces is still found.
        QTRY_VERIFY2_WITH_TIMEOUT((err += QString::fromUtf8(p.readAllStandardError()),
                                   err.contains(channel) && err.contains(problem)),
                                  qPrintable(err), 10000);
        // The program may connect to find out who listens, but must not send the file names. No
        // connection at all passes as well.
        for (const QByteArray &request : pendingRequests(planted))
            QCOMPARE(request, QByteArray());
    }

    void aListenerThatNeverAnswers()
    {
        holdLock();
        // Mode, owner and listener are all this user's own, so the socket gives no cause for
        // refusal. The connection succeeds in the kernel's queue, but nobody reads the request or
        // replies, and the program must give up with status 1.
        const int silent = plantListener(channel, 0600, ::geteuid(), ::geteuid());
        QVERIFY(silent >= 0);
        fds.append(silent);
        QProcess &p = kalto({"a.html"}, workDir->path());
        QVERIFY(finishes(p, 10000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("neodpovídá"));
    }

private:
    // This test's main window as the running program, with the channel main() sets up.
    void runningWindow()
    {
        server = new SingleInstance(runtime->path(), KALTO_APP_ID, display);
        // The runtime folder is new, so nobody else holds the lock and this process must get the
        // listening role.
        QCOMPARE(server->start({}), SingleInstance::Role::Listening);
        form = new TForm1(programDir->path());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // The signal is connected before serve() is called, so the first files received already
        // reach the window.
        connect(server, &SingleInstance::filesReceived, form, &TForm1::openHandedOver);
        server->serve();
    }

    void holdLock()
    {
        // An flock lock lives as long as the open file description, so the descriptor is kept in
        // fds until cleanup(). Without O_CLOEXEC a started program would inherit it and share the
        // lock.
        const int fd =
            ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // Without LOCK_NB this waits until the lock is free, so it has to come before kalto()
        // starts a program that may take the lock.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        fds.append(fd);
    }

    // Returns at once, without waiting for the program to start. The process belongs to the
    // processes list, so the reference holds until cleanup() deletes it.
    QProcess &kalto(const QStringList &arguments, const QString &folder, bool withDisplay = true)
    {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tests may run inside a Wayland session, whose display must not reach the program.
        env.remove("WAYLAND_DISPLAY");
        env.insert("XDG_RUNTIME_DIR", runtime->path());
        // The Czech messages are read back with fromUtf8, so the program has to run in a UTF-8
        // locale whatever the tester's own is.
        env.insert("LC_ALL", "C.UTF-8");
        if (withDisplay) {
            env.insert("DISPLAY", display);
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            env.remove("DISPLAY");
            // Qt's xcb platform cannot start without DISPLAY, so a program that opened its window
            // system before answering an option would fail here.
            env.insert("QT_QPA_PLATFORM", "xcb");
        }
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(folder);
        p->start(KALTO_BINARY, arguments);
        processes.append(p);
        return *p;
    }

    QScopedPointer<QTemporaryDir> runtime, workDir, programDir;
    QString channel, lock;
    SingleInstance *server = nullptr;
    TForm1 *form = nullptr;
    QList<QProcess *> processes;
    QList<int> fds;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
