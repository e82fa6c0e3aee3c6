#include "platform/quit_signals.h"

// No POSIX signals here: the program ends through its tray menu.
QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
}

QuitSignals::~QuitSignals() = default;
