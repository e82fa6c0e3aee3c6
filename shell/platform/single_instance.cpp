#include "platform/single_instance.h"

#include "core/app_identity.h"
#include "core/hand_over.h"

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

QString baseName()
{
    return QString::fromUtf8(app::kBundleId.data(), app::kBundleId.size());
}

// What stands at the lock's path where no lock file can be made or read, said for the user;
// empty when nothing does. Waiting would not change it.
QString lockPathProblem(const QString& path)
{
    const QFileInfo entry(path);
    if (entry.isSymLink() && !entry.exists())
        return QStringLiteral("%1 is a symbolic link to %2, which does not exist: remove the link and start again")
            .arg(path, entry.symLinkTarget());
    if (entry.isDir())
        return QStringLiteral("%1 is a folder, not a lock file: remove it and start again").arg(path);
    return {};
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
    if (const QString problem = lockPathProblem(lockPath_); !problem.isEmpty()) {
        failure_ = problem;
        return Role::Failed;
    }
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
    auto reader = std::make_shared<HandOverReader>();
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, drop] {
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
            socket->flush();
            emit handedOver(reader->arguments(), reader->workingFolder());
            return;
        }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A sender that stops part-way holds no connection for long.
    QTimer::singleShot(kHandOverTimeoutMs, socket, [reader, drop] {
        if (reader->state() != HandOverReader::State::Complete)
            drop();
    });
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
