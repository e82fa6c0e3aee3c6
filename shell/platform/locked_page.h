#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <optional>

// A page that stays on the private origin: no navigation elsewhere, no new windows, no
// permissions. Given its document, it shows only that one: not another document of the
// origin, nor about:blank.
class LockedPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit LockedPage(QWebEngineProfile* profile, QObject* parent = nullptr);
    LockedPage(QUrl document, QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    bool isAllowed(const QUrl& url) const;

    std::optional<QUrl> document_;  // set only by the constructor
};
