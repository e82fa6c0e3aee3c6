#pragma once

#include <QObject>
#include <functional>

// Qt's tray check asks the desktop's status-notifier watcher synchronously, and a watcher that
// never answers would freeze the program for D-Bus's 25 s default. This asks first, without
// blocking: `answered(true)` when the check may run now (the watcher answered, or there is
// none to ask), `answered(false)` when it stayed silent past the deadline. Called once, on the
// context's thread; not at all once `context` is gone.
void probeTrayHost(QObject* context, std::function<void(bool answered)> answered);
