#include "platform/single_instance.h"

#include "core/app_identity.h"
#include "core/hand_over.h"
#include "core/path_entry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kClaimTimeoutMs = 15000;  // a copy that is still starting gets this long to listen
constexpr int kSocketTimeoutMs = 1000;
constexpr int kAckTimeoutMs = 5000;       // the owner answers once its event loop runs
constexpr int kHandOverTimeoutMs = 2000;  // a launch sends its few bytes at once
constexpr char kAck = '\x06';
// Launches are rare and each is read in milliseconds; more at once than this is a flood, and
// every connection held is a descriptor the program's own work needs.
constexpr int kMaxConnectionsBeingRead = 8;
// A lock file holds a process id, an application name and a host name.
constexpr qint64 kMaxLockFileBytes = 4096;

QString baseName()
{
    return QString::fromUtf8(app::kBundleId.data(), app::kBundleId.size());
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , lockPath_(QDir(folder).filePath(baseName() + QStringLiteral(".lock")))
    , socketName_(QDir(folder).filePath(baseName() + QStringLiteral(".sock")))
    , lock_(lockPath_)
{
    // A live owner's lock never goes stale by age; a crashed owner's lock does, because its
    // process is gone.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

SingleInstance::Role SingleInstance::claim(const QStringList& arguments, const QString& workingFolder)
{
    QDir().mkpath(QFileInfo(lockPath_).absolutePath());
    if (!clearLockPath())
        return Role::Failed;
    QElapsedTimer elapsed;
    elapsed.start();
    int uncheckableLooks = 0;
    while (elapsed.elapsed() < kClaimTimeoutMs) {
        if (lock_.tryLock(0))
            return listen() ? Role::Primary : Role::Failed;
        if (handOver(arguments, workingFolder))
            return Role::HandedOver;
        // Nobody answered. A lock that names no process we can check was left by a copy that
        // died while writing it, or on a host of another name: unless a live copy holds it
        // (removing checks that), it is stale. Seen twice, so that a copy that has just created
        // its lock has long written it.
        uncheckableLooks = lockNamesNoCheckableOwner() ? uncheckableLooks + 1 : 0;
        if (uncheckableLooks >= 2 && lock_.removeStaleLockFile()) {
            uncheckableLooks = 0;
            continue;
        }
        // The owner is starting and not yet listening, or it just died: try again shortly.
        QThread::msleep(50);
    }
    failure_ = QStringLiteral("the single-instance lock cannot be taken");
    return Role::Failed;
}

bool SingleInstance::lockNamesNoCheckableOwner()
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock_.getLockInfo(&pid, &host, &application))
        return true;  // empty or garbage
    return !host.isEmpty() && host != QSysInfo::machineHostName();
}

bool SingleInstance::clearLockPath()
{
    // The lock file is read before it is taken: a pipe there would block that read forever, a
    // device such as /dev/zero behind a link would never end. Only a small regular file may be
    // there; an empty folder is removed, as at the socket path.
    const PathEntry entry = pathEntryAt(lockPath_);
    switch (entry.kind) {
    case EntryKind::Missing:
        return true;
    case EntryKind::RegularFile:
        if (entry.size <= kMaxLockFileBytes)
            return true;
        failure_ = QStringLiteral("%1 is too large for a lock file; remove it and start again").arg(lockPath_);
        return false;
    case EntryKind::Folder:
        if (QDir().rmdir(lockPath_))
            return true;
        failure_ = QStringLiteral("%1 is a folder, not a lock file, and cannot be removed; move it away and start again")
                       .arg(lockPath_);
        return false;
    default:
        failure_ = QStringLiteral("%1 is %2, not a lock file; remove it and start again")
                       .arg(lockPath_, entryKindText(entry.kind));
        return false;
    }
}

bool SingleInstance::clearSocketPath()
{
    // We hold the lock, so whatever is left at the socket's path is from a crashed copy or was
    // put there by hand: a socket or a file goes, an empty folder goes, anything else is named.
    const QFileInfo entry(socketName_);
    if (!entry.exists() && !entry.isSymLink())
        return true;
    if (entry.isDir() && !entry.isSymLink()) {
        if (QDir().rmdir(socketName_))
            return true;
        failure_ = QStringLiteral("%1 is a folder, not a socket, and cannot be removed").arg(socketName_);
        return false;
    }
    if (QLocalServer::removeServer(socketName_))
        return true;
    failure_ = QStringLiteral("%1 is in the way of the socket and cannot be removed").arg(socketName_);
    return false;
}

bool SingleInstance::listen()
{
    if (!clearSocketPath())
        return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName_)) {
        failure_ = QStringLiteral("cannot listen on %1: %2").arg(socketName_, server_->errorString());
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            receive(socket);
    });
    return true;
}

void SingleInstance::receive(QLocalSocket* socket)
{
    socket->setParent(this);
    // At the cap the oldest goes, not the newest: a launch sends its message the moment it
    // connects, so it is read before a flood can push it out, while idle holders cannot lock
    // launches out.
    if (beingRead_.size() >= kMaxConnectionsBeingRead) {
        QLocalSocket* oldest = beingRead_.takeFirst();
        oldest->abort();
        oldest->deleteLater();
    }
    beingRead_.append(socket);
    const auto doneReading = [this, socket] { beingRead_.removeOne(socket); };
    connect(socket, &QObject::destroyed, this, doneReading);
    auto reader = std::make_shared<HandOverReader>();
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, drop, doneReading] {
        const HandOverReader::State before = reader->state();
        switch (reader->feed(socket->readAll())) {
        case HandOverReader::State::Incomplete:
            return;
        case HandOverReader::State::Refused:
            drop();
            return;
        case HandOverReader::State::Complete:
            if (before == HandOverReader::State::Complete)
                return;
            socket->write(QByteArray(1, kAck));
            // Answered: the connection closes once the answer is sent, whatever the sender does.
            socket->disconnectFromServer();
            doneReading();
            emit handedOver(reader->arguments(), reader->workingFolder());
            return;
        }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A sender that stops part-way, or never reads its answer, holds no connection for long.
    QTimer::singleShot(kHandOverTimeoutMs, socket, drop);
}

bool SingleInstance::handOver(const QStringList& arguments, const QString& workingFolder)
{
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (!socket.waitForConnected(kSocketTimeoutMs))
        return false;
    socket.write(encodeHandOver(arguments, workingFolder));
    if (!socket.waitForBytesWritten(kSocketTimeoutMs))
        return false;
    // Wait for the owner's acknowledgement, so a dying owner does not swallow the launch.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kAckTimeoutMs))
            return false;
    }
    return socket.read(1) == QByteArray(1, kAck);
}
