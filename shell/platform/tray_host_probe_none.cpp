#include "platform/tray_host_probe.h"

void probeTrayHost(QObject*, std::function<void(bool answered)> answered)
{
    // Qt's own tray check does not block here.
    answered(true);
}
