#include "platform/singleinstance.h"

#include "platform/messagetexts.h"
#include "platform/textfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray protocolTag = QByteArrayLiteral("kalto-open 1");
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");
// Far above what a command line can hold; a request beyond it is refused.
constexpr qsizetype maxRequestSize = 8 * 1024 * 1024;
// A connection that has not sent its whole request by then is dropped.
constexpr int requestTimeoutMs = 5000;
// Requests are small and come one at a time; more connections than this at
// once are a flood, left waiting so that they cannot take the descriptors
// the program needs for its files.
constexpr int maxConnections = 32;
// When the process has no descriptor to spare, how long to leave waiting
// connections alone before trying again (the listening socket stays readable,
// so taking it up again at once would only spin).
constexpr int acceptBackoffMs = 250;

// A name for a file: letters, digits, ".", "_" and "-"; anything else becomes "_".
QString fileNameSafe(const QString &text)
{
    // For example ":0" becomes "_0", while "wayland-0" stays as it is. Letters outside ASCII are
    // replaced too, and so is "/", which would otherwise lead into another folder.
    QString safe = text;
    for (QChar &c : safe)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return safe;
}

// Any permission bit for group or others fails the test: 0700 and 0600 pass, 0640 does not.
bool ownedAndPrivate(const struct stat &st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString systemError(const QString &path, int error)
{
    return texts::about(path, textfile::reasonText(error));
}

// The name must leave room for the closing zero byte that memset put there: where sun_path has 108
// bytes, a name of 107 fits and one of 108 returns false.
bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// The kernel supplies the credentials, so the other end cannot claim another user. Both sides ask:
// handOver() before it sends paths, acceptConnections() before it reads any.
bool peerIsUs(int fd)
{
    struct ucred credentials;
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

// Held at zero because poll takes a negative timeout as waiting without end.
int remainingMs(const QElapsedTimer &clock, int limitMs)
{
    return int(qMax<qint64>(0, limitMs - clock.elapsed()));
}

// Waits until fd is ready for events or the time is up; false when it is up.
bool waitFor(int fd, short events, const QElapsedTimer &clock, int limitMs)
{
    for (;;) {
        // The remaining time is worked out afresh on each turn, so repeated signals cannot stretch
        // the limit. An error or hang-up also counts as ready; the caller's next send or recv then
        // reports it.
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(clock, limitMs));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

// One accepted sender and what it has sent so far. It is in m_connections from its acceptance
// until dropConnection() or the destructor frees it.
struct SingleInstance::Connection
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *timer = nullptr;
    QByteArray data;
};

SingleInstance::SingleInstance(const QString &runtimeFolder, const QString &appId,
                               const QString &display, QObject *parent)
    : QObject(parent), m_folder(runtimeFolder)
{
    if (m_folder.isEmpty())
        return;
    QString name = appId;
    // The display is part of both names, so copies on different displays do not meet: appId "app"
    // on ":0" gives "app-_0.socket" and "app-_0.lock".
    if (!display.isEmpty())
        name += QLatin1Char('-') + fileNameSafe(display);
    m_socketPath = m_folder + QLatin1Char('/') + name + QStringLiteral(".socket");
    m_lockPath = m_folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    for (Connection *c : std::as_const(m_connections)) {
        ::close(c->fd);
        delete c;
    }
    if (m_listenFd >= 0) {
        // Still under the lock, so the file is the one we made.
        ::unlink(QFile::encodeName(m_socketPath).constData());
        ::close(m_listenFd);
    }
    // Closing releases the lock, so it comes after the socket file is removed; the other way
    // round, a new copy could bind its own socket in between and lose it to our unlink. The lock
    // file itself stays, since removing it could let two copies lock different files under one
    // name.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::sessionRuntimeFolder()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

QString SingleInstance::sessionDisplay()
{
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    return wayland.isEmpty() ? qEnvironmentVariable("DISPLAY") : wayland;
}

// lstat makes a symbolic link fail the folder test. The length of the socket path is tried here as
// well, which is why listenHere() and handOver() can ignore what fillAddress() returns.
bool SingleInstance::privateFolder(QString &problem) const
{
    struct stat st;
    if (::lstat(QFile::encodeName(m_folder).constData(), &st) != 0) {
        problem = systemError(m_folder, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || !ownedAndPrivate(st)) {
        problem = texts::runtimeFolderNotPrivate(m_folder);
        return false;
    }
    sockaddr_un address;
    if (!fillAddress(m_socketPath, address)) {
        problem = texts::socketPathTooLong(m_socketPath);
        return false;
    }
    return true;
}

int SingleInstance::openLockFile(QString &problem) const
{
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = systemError(m_lockPath, errno);
        return -1;
    }
    // The open descriptor is examined, not the path, so the file checked is the one that will be
    // locked.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ownedAndPrivate(st)) {
        ::close(fd);
        problem = texts::lockNotPrivate(m_lockPath);
        return -1;
    }
    return fd;
}

// Alone means carrying on without a socket, with m_problem giving the reason unless there is
// simply no runtime folder. Only Listening keeps m_lockFd open; the other outcomes close it.
SingleInstance::Role SingleInstance::start(const QStringList &paths, int waitMs)
{
    m_problem.clear();
    if (m_folder.isEmpty())
        return Role::Alone;
    if (!privateFolder(m_problem))
        return Role::Alone;
    m_lockFd = openLockFile(m_problem);
    if (m_lockFd < 0)
        return Role::Alone;
    QElapsedTimer clock;
    clock.start();
    // Each turn tries the lock first and the socket second, so if the holder ends while we wait,
    // we take its place. Even with waitMs at 0 both are tried once.
    for (;;) {
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
            if (listenHere())
                return Role::Listening;
            ::close(m_lockFd);
            m_lockFd = -1;
            return Role::Alone;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_problem = systemError(m_lockPath, errno);
            break;
        }
        // Someone holds the lock: the running program, or one still starting up.
        Role role = Role::Alone;
        if (handOver(paths, remainingMs(clock, waitMs), role)) {
            ::close(m_lockFd);
            m_lockFd = -1;
            return role;
        }
        if (clock.elapsed() >= waitMs) {
            m_problem = texts::RunningTakesNoFiles;
            break;
        }
        ::usleep(10 * 1000);
    }
    ::close(m_lockFd);
    m_lockFd = -1;
    return Role::Alone;
}

bool SingleInstance::listenHere()
{
    const QByteArray name = QFile::encodeName(m_socketPath);
    struct stat st;
    // Whatever lies at the name while we hold the lock was left by a program that ended.
    if (::lstat(name.constData(), &st) == 0 && ::unlink(name.constData()) != 0) {
        m_problem = systemError(m_socketPath, errno);
        return false;
    }
    sockaddr_un address;
    fillAddress(m_socketPath, address);
    // Non-blocking, because acceptConnections() calls accept until nothing is waiting and would
    // otherwise hang there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_problem = systemError(m_socketPath, errno);
        return false;
    }
    // The socket file takes its mode from the umask: owner only.
    const mode_t previous = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    const int bindError = errno;
    ::umask(previous);
    if (!bound || ::listen(fd, 16) != 0) {
        m_problem = systemError(m_socketPath, bound ? errno : bindError);
        ::close(fd);
        if (bound)
            ::unlink(name.constData());
        return false;
    }
    m_listenFd = fd;
    return true;
}

// One attempt; false when nobody listens yet and it is worth trying again.
bool SingleInstance::handOver(const QStringList &paths, int waitMs, Role &role)
{
    // When this returns true, role is set and start() stops trying; when false, role is untouched.
    QElapsedTimer clock;
    clock.start();
    const QByteArray name = QFile::encodeName(m_socketPath);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return false;
        m_problem = systemError(m_socketPath, errno);
        role = Role::Alone;
        return true;
    }
    if (!S_ISSOCK(st.st_mode) || !ownedAndPrivate(st)) {
        m_problem = texts::socketNotPrivate(m_socketPath);
        role = Role::Alone;
        return true;
    }
    sockaddr_un address;
    fillAddress(m_socketPath, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_problem = systemError(m_socketPath, errno);
        role = Role::Alone;
        return true;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // Refused means a socket file with no listener behind it, perhaps left over or not
        // listening yet; ENOENT means it vanished after the lstat; EAGAIN means the queue of
        // waiting connections is full. All three can pass.
        if (errno == ECONNREFUSED || errno == ENOENT || errno == EAGAIN)
            return false;
        m_problem = systemError(m_socketPath, errno);
        role = Role::Alone;
        return true;
    }
    if (!peerIsUs(fd)) {
        m_problem = texts::socketOfOtherUser(m_socketPath);
        role = Role::Alone;
        return true;
    }

    const QByteArray request = encodeRequest(paths);
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n =
            ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, clock, waitMs))
                break;
        } else {
            // The listener went away under us: it may have ended, so look again.
            return false;
        }
    }
    // Closing the sending side gives the listener its end of input, and it decodes a request only
    // then. Without it, both sides would wait until a time limit ran out.
    if (sent == request.size()) {
        ::shutdown(fd, SHUT_WR);
        QByteArray reply;
        char buffer[16];
        while (reply.size() < acknowledgement.size() && waitFor(fd, POLLIN, clock, waitMs)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                reply.append(buffer, n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        if (reply == acknowledgement) {
            role = Role::HandedOver;
            return true;
        }
        // Time left over means the listener hung up or answered something else, so it refused.
        // With the time used up, the outcome is NoAnswer below, as it is when sending stalls.
        if (clock.elapsed() < waitMs) {
            m_problem = texts::RunningRefused;
            role = Role::Alone;
            return true;
        }
    }
    m_problem = texts::RunningNotAnswering;
    role = Role::NoAnswer;
    return true;
}

void SingleInstance::serve()
{
    if (m_listenFd < 0 || m_listenNotifier)
        return;
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this,
            &SingleInstance::acceptConnections);
    m_acceptAgain = new QTimer(this);
    m_acceptAgain->setSingleShot(true);
    connect(m_acceptAgain, &QTimer::timeout, this, &SingleInstance::resumeAccepting);
    // Requests that came while the program was starting are waiting already.
    acceptConnections();
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        if (m_connections.size() >= maxConnections) {
            // Taken up again when one of them is done.
            m_listenNotifier->setEnabled(false);
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                m_listenNotifier->setEnabled(false);
                m_acceptAgain->start(acceptBackoffMs);
            }
            return;
        }
        if (!peerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        auto *c = new Connection;
        c->fd = fd;
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        c->timer = new QTimer(this);
        c->timer->setSingleShot(true);
        connect(c->notifier, &QSocketNotifier::activated, this, [this, c] { readConnection(c); });
        connect(c->timer, &QTimer::timeout, this, [this, c] { dropConnection(c); });
        c->timer->start(requestTimeoutMs);
        m_connections.append(c);
        readConnection(c);
    }
}

void SingleInstance::readConnection(Connection *c)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c->data.append(buffer, n);
            // Tested after every chunk, so a sender that never stops cannot fill the memory.
            if (c->data.size() > maxRequestSize) {
                dropConnection(c);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more for now: the data is kept, and the notifier calls again when more arrives.
        if (n < 0 && errno == EAGAIN)
            return;
        break;
    }
    // The sender has finished (or failed): a complete request is answered and delivered.
    QStringList paths;
    const bool complete = decodeRequest(c->data, paths);
    if (complete)
        ::send(c->fd, acknowledgement.constData(), size_t(acknowledgement.size()),
               MSG_NOSIGNAL | MSG_DONTWAIT);
    // The connection goes before the signal is emitted, so a slot that runs an event loop or takes
    // long cannot have it time out or be read again.
    dropConnection(c);
    if (complete)
        Q_EMIT filesReceived(paths);
}

void SingleInstance::resumeAccepting()
{
    m_listenNotifier->setEnabled(true);
    acceptConnections();
}

void SingleInstance::dropConnection(Connection *c)
{
    if (!m_connections.removeOne(c))
        return;
    if (!m_listenNotifier->isEnabled() && !m_acceptAgain->isActive())
        QTimer::singleShot(0, this, &SingleInstance::resumeAccepting);
    c->notifier->setEnabled(false);
    // Either may be the sender of the signal being handled.
    c->notifier->deleteLater();
    c->timer->stop();
    c->timer->deleteLater();
    ::close(c->fd);
    delete c;
}

// Every entry ends in a zero byte, which no path can contain. "/a" and "/b" give the 13 bytes of
// tag and zero, then 3 for each path, 19 in all.
QByteArray SingleInstance::encodeRequest(const QStringList &paths)
{
    QByteArray bytes = protocolTag;
    bytes.append('\0');
    for (const QString &path : paths) {
        bytes.append(QFile::encodeName(path));
        bytes.append('\0');
    }
    return bytes;
}

bool SingleInstance::decodeRequest(const QByteArray &bytes, QStringList &paths)
{
    paths.clear();
    if (!bytes.endsWith('\0'))
        return false;
    const QList<QByteArray> entries = bytes.left(bytes.size() - 1).split('\0');
    if (entries.isEmpty() || entries.first() != protocolTag)
        return false;
    for (qsizetype i = 1; i < entries.size(); ++i) {
        // Paths are absolute: the sender resolved them in its own working folder.
        // A name that does not decode exactly would stand for another file.
        QString path;
        if (entries.at(i).startsWith('/') && textfile::decodeFileName(entries.at(i), path))
            paths.append(path);
    }
    return true;
}
