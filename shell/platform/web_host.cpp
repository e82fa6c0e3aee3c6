/*
 * Owns the shared web profile and the windows built from the definition table. Each window gets a
 * bridge that parses a page's command arguments and hands them, with the window's label, to the
 * command table, and its signals are re-emitted with that label. Events reach pages through the
 * bridges, for one window or for all.
 */
#include "platform/web_host.h"

#include "core/app_identity.h"
#include "core/command_arguments.h"
#include "core/placement.h"
#include "platform/card_outline.h"
#include "platform/page_bridge.h"
#include "platform/qt_window_system.h"
#include "platform/ui_scheme.h"
#include "platform/web_window.h"

#include <QDir>
#include <QWebEngineProfile>
#include <algorithm>
#include <iterator>

namespace {

// Looked up by label in createWindow; the two labels asked for there are the two entries here.
const WebWindow::Definition kDefinitions[] = {
    {QStringLiteral("main"), QStringLiteral("index.html"), QString::fromUtf8(app::kProductName.data()),
     QSize(384, 600), 24},
    {QStringLiteral("pocket"), QStringLiteral("pocket.html"), QString::fromUtf8(app::kStopwatchTitle.data()),
     QSize(348, 185), 18},
};

// Failed results carry their error text; successful ones carry the result as serialised by
// resultJson.
PageBridge::Answer answer(const CommandResult& result)
{
    if (!result.ok)
        return {false, QString::fromStdString(result.error)};
    return {true, QString::fromStdString(resultJson(result))};
}

}  // namespace

WebHost::WebHost(const QString& dataFolder, const CommandTable& commands, QtWindowSystem& windows)
    : commands_(commands)
    , windowSystem_(windows)
    , profile_(std::make_unique<QWebEngineProfile>(QStringLiteral("pages")))
    , schemeHandler_(std::make_unique<UiSchemeHandler>())
{
    // Page storage goes under the data folder, while the HTTP cache stays in memory and cookies
    // end with the session.
    profile_->setPersistentStoragePath(QDir(dataFolder).filePath(QStringLiteral("webengine")));
    profile_->setCachePath(QDir(dataFolder).filePath(QStringLiteral("webengine-cache")));
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    profile_->installUrlSchemeHandler(ui_scheme::kScheme, schemeHandler_.get());
}

// Windows go before the profile, and resetting the profile here also ends it before the scheme
// handler installed in it, which member order alone would destroy first.
WebHost::~WebHost()
{
    windows_.clear();
    profile_.reset();
}

void WebHost::createWindows()
{
    createWindow(QStringLiteral("main"));
}

void WebHost::createStopwatchWindow()
{
    createWindow(QStringLiteral("pocket"));
}

void WebHost::createWindow(const QString& label)
{
    // A label the window system already knows is not built twice, so a second call for the same
    // label does nothing.
    if (windowSystem_.exists(label.toStdString()))
        return;
    const auto definition = std::find_if(std::begin(kDefinitions), std::end(kDefinitions),
                                         [&](const WebWindow::Definition& d) { return d.label == label; });
    auto dispatch = [this](const QString& window, const QString& command, const QString& argsJson,
                           const PageBridge::Reply& reply) {
        // Arguments that do not parse are answered with their error and never reach the command
        // table.
        const CommandArguments args = readCommandArguments(argsJson.toStdString());
        if (!args.value)
            reply({false, QString::fromStdString(args.error)});
        else
            reply(answer(commands_.dispatch(command.toStdString(), window.toStdString(), *args.value)));
    };
    auto* bridge = new PageBridge(label, std::move(dispatch));
    auto window = std::make_unique<WebWindow>(*definition, profile_.get(), bridge);
    bridges_.push_back(bridge);
    connect(window.get(), &WebWindow::closeRequested, this, [this, label] { emit closeRequested(label); });
    connect(window.get(), &WebWindow::moved, this, [this, label] { emit moved(label); });
    connect(window.get(), &WebWindow::menuRequested, this, &WebHost::menuRequested);
    connect(window.get(), &WebWindow::shown, this, [this, label] { emit shown(label); });
    windowSystem_.add(window.get());
    card_outline::follow(*window, kCardMargin, definition->cardRadius);
    // The window is registered and outlined before its document loads; windows_ keeps it alive
    // until this object is destroyed.
    window->loadDocument();
    windows_.push_back(std::move(window));
}

void WebHost::sendEvent(const QString& window, const QString& name, const nlohmann::json& payload)
{
    // Compact JSON, with invalid UTF-8 replaced instead of throwing; a label that no bridge has
    // sends nothing.
    for (PageBridge* bridge : bridges_)
        if (bridge->window() == window)
            bridge->sendEvent(name, QString::fromStdString(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

void WebHost::broadcast(const QString& name, const std::string& payloadJson)
{
    const QString text = QString::fromStdString(payloadJson);
    for (PageBridge* bridge : bridges_)
        bridge->sendEvent(name, text);
}
