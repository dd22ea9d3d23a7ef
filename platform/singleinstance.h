#pragma once
// One running program per user and display. The first start takes a lock and
// listens on a local socket in the user's private runtime folder; a later
// start hands its files to it over that socket and ends.
//
// Contract:
// - Nothing is trusted that another user could have made: the runtime folder
//   must be a folder of ours with no group or other permissions, the lock file
//   and the socket file must be ours with no group or other permissions, and
//   the process at the other end of a connection must run as our user
//   (SO_PEERCRED), on either side. Whatever fails these checks is never sent
//   to nor read from; the start then runs a program of its own.
// - The lock is held for the whole life of the listening program, so a socket
//   file found while nobody holds the lock is a stale one left by a program that
//   ended without removing it: it is replaced, never connected to.
// - start() needs no application object and no display, so a start that only
//   hands over ends quickly; serve() needs the event loop of a QCoreApplication.
// - The listener acknowledges a request once it has read all of it, before the
//   files are opened, so the sender does not wait for dialogs the opening shows.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        HandedOver, // a running program took the files: end this one
        Listening,  // this is the running program now; call serve()
        Alone,      // no channel could be used or trusted: run without one
        NoAnswer,   // a running program took the request but never acknowledged it
    };

    // The channel's files are named after appId and display, in runtimeFolder
    // (normally $XDG_RUNTIME_DIR; empty means there is none).
    SingleInstance(const QString &runtimeFolder, const QString &appId, const QString &display,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // The runtime folder and display of this session, from the environment.
    static QString sessionRuntimeFolder();
    static QString sessionDisplay();

    // Hands paths (absolute) to the running program, or becomes the running
    // program when there is none. waitMs bounds the wait for a program that is
    // starting up or busy.
    Role start(const QStringList &paths, int waitMs = 3000);
    // Why the role is Alone or NoAnswer, in Czech; empty when there was simply
    // no runtime folder.
    QString problem() const { return m_problem; }

    // Starts taking requests (Listening only); each request arrives as filesReceived.
    void serve();

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

    // The bytes of one request and back: NUL-terminated entries, a protocol tag
    // first, then one absolute path each. decodeRequest keeps only absolute
    // paths and fails on anything but a complete request.
    static QByteArray encodeRequest(const QStringList &paths);
    static bool decodeRequest(const QByteArray &bytes, QStringList &paths);

Q_SIGNALS:
    // Files another start handed over (possibly none: then only raise the window).
    void filesReceived(const QStringList &paths);

private:
    struct Connection;

    bool privateFolder(QString &problem) const;
    int openLockFile(QString &problem) const;
    bool listenHere();
    bool handOver(const QStringList &paths, int waitMs, Role &role);
    void acceptConnections();
    void resumeAccepting();
    void readConnection(Connection *connection);
    void dropConnection(Connection *connection);

    QString m_folder, m_socketPath, m_lockPath, m_problem;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
    // Takes up the listening socket again after a shortage of descriptors.
    QTimer *m_acceptAgain = nullptr;
    QList<Connection *> m_connections;
};
