#include "platform/ui_scheme.h"

#include "core/served_path.h"

#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace ui_scheme {

void registerScheme()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl urlOf(const QString& servedPath)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(QString::fromLatin1(kHost));
    url.setPath(servedPath.startsWith('/') ? servedPath : '/' + servedPath);
    return url;
}

bool isPrivateOrigin(const QUrl& url)
{
    return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost) && url.port() == -1 &&
           url.userInfo().isEmpty();
}

}  // namespace ui_scheme

namespace {

QByteArray mimeTypeOf(const QString& path)
{
    // The few types we serve, fixed so that nothing depends on the system's MIME database.
    static const std::pair<const char*, const char*> known[] = {
        {".html", "text/html;charset=utf-8"}, {".js", "text/javascript;charset=utf-8"},
        {".css", "text/css;charset=utf-8"},   {".png", "image/png"},
        {".svg", "image/svg+xml"},            {".woff2", "font/woff2"},
    };
    for (const auto& [suffix, type] : known)
        if (path.endsWith(QLatin1String(suffix)))
            return type;
    return "application/octet-stream";
}

}  // namespace

void UiSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (!ui_scheme::isPrivateOrigin(url) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // QUrl resolves literal "." and ".." segments but not encoded ones, which decoding turns
    // into real ones: the decoded path is checked.
    const QString path = url.path(QUrl::FullyDecoded);
    auto file = std::make_unique<QFile>(QStringLiteral(":/ui") + path);
    if (!isServedPath(path.toStdString()) || !file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the reply device through the Qt parent tree.
    QFile* device = file.release();
    device->setParent(job);
    job->reply(mimeTypeOf(path), device);
}
