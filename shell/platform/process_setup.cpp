#include "platform/process_setup.h"

#include "core/display_platform.h"
#include "core/engine_settings.h"
#include "platform/layer_shell.h"

#include <QByteArray>
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

std::optional<std::string> environmentLookup(std::string_view name)
{
    const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qgetenv(key.constData()).toStdString();
}

}  // namespace

void configureProcess()
{
#ifdef Q_OS_LINUX
    if (const std::optional<std::string> platform = displayPlatformChoice(environmentLookup, compositorOffersLayerShell))
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    prepareForLayerShell();
#endif
    // Both pages share one renderer, and nothing here needs the GPU: the cards are small and
    // mostly static, and software drawing keeps memory and the cost of a frame low.
    for (const EnvironmentSetting& setting : engineEnvironment(environmentLookup))
        qputenv(setting.name.c_str(), QByteArray::fromStdString(setting.value));
#ifdef Q_OS_UNIX
    // Chromium refuses to run as root with its sandbox; only then is it switched off.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

bool quickDrawsInSoftware()
{
    return quickBackendIsSoftware(environmentLookup);
}
