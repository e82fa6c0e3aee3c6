#pragma once

#include <QWebEnginePage>

// A page that stays on the private origin: no navigation elsewhere, no new windows,
// no permissions.
class LockedPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit LockedPage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};
