/*
 * Serves a test's .html files from its folder under the program's private origin. This happens
 * only for GET requests, only when no embedded document under :/ui has the same path, and only if
 * the file opens; every other request goes to the base handler.
 */
#include "fixture_scheme.h"

#include <QFile>
#include <QWebEngineUrlRequestJob>

void FixtureSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path(QUrl::FullyDecoded);
    const bool fixture = !folder_.isEmpty() && ui_scheme::isPrivateOrigin(url) && job->requestMethod() == "GET" &&
                         path.endsWith(QLatin1String(".html")) && !QFile::exists(QStringLiteral(":/ui") + path);
    auto file = std::make_unique<QFile>(QDir(folder_).filePath(path.mid(1)));
    if (!fixture || !file->open(QIODevice::ReadOnly)) {
        UiSchemeHandler::requestStarted(job);
        return;
    }
    // The job becomes the file's parent, so the file lives as long as the reply reads from it.
    QFile* device = file.release();
    device->setParent(job);
    job->reply("text/html;charset=utf-8", device);
}
