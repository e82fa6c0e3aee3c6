#include "platform/single_instance.h"

#include "core/app_identity.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

namespace {

constexpr int kClaimTimeoutMs = 15000;  // a copy that is still starting gets this long to listen
constexpr int kSocketTimeoutMs = 1000;
constexpr int kAckTimeoutMs = 5000;  // the owner answers once its event loop runs
constexpr char kAck = '\x06';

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
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < kClaimTimeoutMs) {
        if (lock_.tryLock(0))
            return listen() ? Role::Primary : Role::Failed;
        if (handOver(arguments, workingFolder))
            return Role::HandedOver;
        // The owner is starting and not yet listening, or it just died: try again shortly.
        QThread::msleep(50);
    }
    return Role::Failed;
}

bool SingleInstance::listen()
{
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind is from a crashed copy.
    QLocalServer::removeServer(socketName_);
    if (!server_->listen(socketName_))
        return false;
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHandOver(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

bool SingleInstance::handOver(const QStringList& arguments, const QString& workingFolder)
{
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (!socket.waitForConnected(kSocketTimeoutMs))
        return false;
    QByteArray message;
    QDataStream messageStream(&message, QIODevice::WriteOnly);
    messageStream << arguments << workingFolder;
    QByteArray framed;
    QDataStream framedStream(&framed, QIODevice::WriteOnly);
    framedStream << message;
    socket.write(framed);
    if (!socket.waitForBytesWritten(kSocketTimeoutMs))
        return false;
    // Wait for the owner's acknowledgement, so a dying owner does not swallow the launch.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kAckTimeoutMs))
            return false;
    }
    return socket.read(1) == QByteArray(1, kAck);
}

void SingleInstance::readHandOver(QLocalSocket* socket)
{
    QDataStream stream(socket);
    stream.startTransaction();
    QByteArray message;
    stream >> message;
    if (!stream.commitTransaction())
        return;  // wait for the rest
    QStringList arguments;
    QString workingFolder;
    QDataStream messageStream(message);
    messageStream >> arguments >> workingFolder;
    socket->write(QByteArray(1, kAck));
    socket->flush();
    emit handedOver(arguments, workingFolder);
}
