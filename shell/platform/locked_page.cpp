/*
 * Keeps a web page on the private origin by turning engine features off, denying every permission
 * request, refusing new windows and accepting main-frame navigation only to allowed URLs. When a
 * document is given, urlChanged reloads that document whenever a committed URL fails the same
 * check.
 */
#include "platform/locked_page.h"

#include "platform/ui_scheme.h"

#include <QColor>
#include <QWebEngineSettings>

LockedPage::LockedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    setBackgroundColor(Qt::transparent);

    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

LockedPage::LockedPage(QUrl document, QWebEngineProfile* profile, QObject* parent)
    : LockedPage(profile, parent)
{
    document_ = std::move(document);
    // The engine commits some navigations without asking (about:blank, about:srcdoc): whatever
    // else the page comes to show, its own document replaces it.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        // An empty URL never triggers the reload.
        if (!url.isEmpty() && !isAllowed(url))
            load(*document_);
    });
}

bool LockedPage::isAllowed(const QUrl& url) const
{
    // Path comparison ignores query and fragment: with document /a.html, a private-origin
    // /a.html#x passes but /b.html does not.
    return ui_scheme::isPrivateOrigin(url) && (!document_ || url.path() == document_->path());
}

bool LockedPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    // Subframe navigations are all refused, even to allowed URLs.
    return isMainFrame && isAllowed(url);
}

QWebEnginePage* LockedPage::createWindow(WebWindowType)
{
    return nullptr;
}
