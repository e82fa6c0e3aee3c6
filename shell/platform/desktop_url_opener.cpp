/*
 * Passes a strictly parsed address to the desktop's default URL handler.
 */
#include "platform/desktop_url_opener.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopUrlOpener::open(std::string url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}
