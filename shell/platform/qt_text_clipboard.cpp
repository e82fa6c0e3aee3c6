#include "platform/qt_text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

void QtTextClipboard::setText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}
