#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// The private origin the pages are served under: every ui/ file, from the executable.
namespace ui_scheme {

inline constexpr char kScheme[] = "harvella";
inline constexpr char kHost[] = "app";

// Must run before the application object exists.
void registerScheme();

QUrl urlOf(const QString& servedPath);
bool isPrivateOrigin(const QUrl& url);

}  // namespace ui_scheme

class UiSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
