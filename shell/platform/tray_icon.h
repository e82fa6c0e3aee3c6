#pragma once

#include <QIcon>
#include <QString>

// The tray icon: the mark on its plate in pixels, which reads on light and dark panels alike,
// and, where the icon theme holds it, the name of the symbolic icon for status-notifier
// panels to draw in their own text colour. Throws std::runtime_error when a picture cannot
// be decoded.
QIcon trayIcon(const QString& symbolicName);
