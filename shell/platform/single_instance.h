#pragma once

#include <QLocalServer>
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

signals:
    void handedOver(const QStringList& arguments, const QString& workingFolder);

private:
    bool listen();
    bool handOver(const QStringList& arguments, const QString& workingFolder);
    void readHandOver(QLocalSocket* socket);

    QString lockPath_;
    QString socketName_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};
