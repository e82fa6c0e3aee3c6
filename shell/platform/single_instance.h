#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

// One running copy per user. The first launch holds a lock file and listens on a local socket;
// a later launch hands its arguments and working folder over that socket and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, HandedOver, Failed };

    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Blocks until this process either owns the instance or has handed over to the owner.
    // Call it before any window exists, so a second launch never shows one.
    Role claim(const QStringList& arguments, const QString& workingFolder);

    // Why the claim failed, for the user.
    const QString& failure() const { return failure_; }

signals:
    void handedOver(const QStringList& arguments, const QString& workingFolder);

private:
    bool lockNamesNoCheckableOwner();
    bool clearLockPath();
    bool clearSocketPath();
    bool listen();
    void receive(QLocalSocket* socket);
    bool handOver(const QStringList& arguments, const QString& workingFolder);

    QString lockPath_;
    QString socketName_;
    QLockFile lock_;
    QString failure_;
    std::unique_ptr<QLocalServer> server_;
    QList<QLocalSocket*> beingRead_;  // oldest first; owned through the parent tree
};
