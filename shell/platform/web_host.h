#pragma once

#include "core/command_table.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class PageBridge;
class QWebEngineProfile;
class UiSchemeHandler;
class WebWindow;
class QtWindowSystem;

// Hosts the two web windows: one disk-backed profile so page storage survives restarts, the
// scheme handler that serves the embedded documents, and one bridge per page that hands its
// commands, with the calling window's label, to the command table.
class WebHost : public QObject {
    Q_OBJECT
public:
    WebHost(const QString& dataFolder, const CommandTable& commands, QtWindowSystem& windows);
    ~WebHost() override;

    // Creates the widget window hidden and starts loading its document.
    void createWindows();
    // The stopwatch window the same way, the first time only: until the stopwatch is first
    // detached it needs no web view.
    void createStopwatchWindow();

    void sendEvent(const QString& window, const QString& name, const nlohmann::json& payload);
    void broadcast(const QString& name, const std::string& payloadJson);

signals:
    void closeRequested(const QString& window);
    void moved(const QString& window);
    void menuRequested();
    void shown(const QString& window);

private:
    void createWindow(const QString& label);

    const CommandTable& commands_;
    QtWindowSystem& windowSystem_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<UiSchemeHandler> schemeHandler_;
    // Destroyed before the profile, or the last storage writes are lost.
    std::vector<std::unique_ptr<WebWindow>> windows_;
    std::vector<PageBridge*> bridges_;  // owned by their windows' channels
};
