/*
 * Registers each page command with its argument spec, a flag and a handler. Every handler reads
 * one shared heap copy of the context. The `open_site` handler also shares one rate limiter that
 * is created here, once.
 */
#include "core/shell_commands.h"

#include "core/placement.h"
#include "core/rate_limiter.h"
#include "core/site_path.h"
#include "core/system_zones.h"
#include "core/widget_operations.h"
#include "core/zone_offsets.h"

#include <algorithm>
#include <memory>

namespace {

using nlohmann::json;

// An optional argument that the table has already type-checked: nothing when absent or null.
std::optional<bool> optionalBool(const json& args, const char* name)
{
    // An explicit null counts the same as an absent key. `get<bool>` relies on the table's type
    // check.
    const auto found = args.find(name);
    if (found == args.end() || found->is_null())
        return std::nullopt;
    return found->get<bool>();
}

std::optional<std::string> optionalString(const json& args, const char* name)
{
    const auto found = args.find(name);
    if (found == args.end() || found->is_null())
        return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

void registerShellCommands(CommandTable& table, const ShellContext& context)
{
    // Each handler captures this shared copy, so the context lives as long as any registered
    // handler. The objects it refers to still have to outlive the table.
    const auto ctx = std::make_shared<ShellContext>(context);
    // Empty stopwatch hooks get defaults here, so later handlers can call them without checking.
    if (!ctx->pocketAction) {
        ctx->pocketAction = [](const std::string&, const std::optional<std::string>&) {
            return CommandResult::failure(std::string(kStopwatchUnavailable));
        };
    }
    if (!ctx->pocketDetached)
        ctx->pocketDetached = [] { return false; };

    table.add("get_os", {{}, false, [ctx](const CommandCall&) {
                             const bool onTop = ctx->state.prefs().always_on_top;  // false when unusable
                             const bool atLogin = ctx->login.isRegistered();
                             return CommandResult::success(json{{"alwaysOnTop", onTop},
                                                                {"openAtLogin", atLogin},
                                                                {"platform", std::string(kPlatform)}});
                         }});

    table.add("set_os",
              {{{"alwaysOnTop", ArgType::Boolean, false}, {"openAtLogin", ArgType::Boolean, false}}, true,
               [ctx](const CommandCall& call) {
                   const std::optional<bool> onTop = optionalBool(call.args, "alwaysOnTop");
                   const std::optional<bool> atLogin = optionalBool(call.args, "openAtLogin");
                   // Each setting changes only when given; an absent or null one leaves the
                   // current value alone.
                   if (onTop)
                       keepAbove(ctx->windows, ctx->state, *onTop);
                   if (atLogin)
                       ctx->login.setRegistered(*atLogin);
                   return CommandResult::success();
               }});

    table.add("hide", {{}, true, [ctx](const CommandCall& call) {
                           ctx->windows.hide(*call.window);
                           // Hiding the main window also hides the stopwatch window, if there is
                           // one.
                           if (*call.window == kMainWindow && ctx->windows.exists(kPocketWindow))
                               ctx->windows.hide(kPocketWindow);
                           return CommandResult::success();
                       }});

    table.add("fit", {{{"width", ArgType::Number}, {"height", ArgType::Number}, {"radius", ArgType::Number, false}},
                      true, [ctx](const CommandCall& call) {
                          fitWindow(ctx->windows, *call.window, call.args.at("width").get<double>(),
                                    call.args.at("height").get<double>());
                          const auto radius = call.args.find("radius");
                          // The window is sized first, then the corner radius is passed on, given
                          // and non-null, with a negative one raised to 0. `fitted` is told last,
                          // so a listener sees the window at its new size.
                          if (radius != call.args.end() && !radius->is_null() && ctx->cardRadius)
                              ctx->cardRadius(*call.window, std::max(0.0, radius->get<double>()));
                          if (ctx->fitted)
                              ctx->fitted(*call.window);
                          return CommandResult::success();
                      }});

    table.add("ready", {{}, true, [ctx](const CommandCall& call) {
                            // The stopwatch window only shows itself when it is detached and the
                            // widget is visible now or has been shown before. Otherwise it waits
                            // for the widget's show to bring it along.
                            if (*call.window == kPocketWindow) {
                                // Shown before the widget's first show, it would not stay above
                                // it: at start-up the widget's show brings it along.
                                const bool widgetUp = ctx->windows.isVisible(kMainWindow).value_or(false) ||
                                                      (ctx->widgetShownBefore && ctx->widgetShownBefore());
                                if (ctx->pocketDetached() && widgetUp)
                                    showPocketWindow(ctx->windows);
                                return CommandResult::success();
                            }
                            // A main page that reports ready again, once the widget has already
                            // been shown, leaves the window as the user left it.
                            if (*call.window == kMainWindow && ctx->widgetShownBefore && ctx->widgetShownBefore())
                                return CommandResult::success();
                            // Shown without taking focus. The main window's show then brings the
                            // stopwatch window along, according to whether it is detached.
                            ctx->windows.show(*call.window, /*focus=*/false);
                            if (*call.window == kMainWindow)
                                bringPocketAlong(ctx->windows, ctx->pocketDetached());
                            return CommandResult::success();
                        }});

    table.add("drag", {{}, true, [ctx](const CommandCall& call) {
                           ctx->windows.startDrag(*call.window);
                           return CommandResult::success();
                       }});

    // One limiter serves every `open_site` call. It uses the context's clock if one is set,
    // otherwise the steady clock.
    const auto sitePace = std::make_shared<RateLimiter>(kOpenSiteBurst, kOpenSiteIntervalMs,
                                                         ctx->monotonicMs ? ctx->monotonicMs : steadyClockMs);
    table.add("open_site", {{{"path", ArgType::String}}, false, [ctx, sitePace](const CommandCall& call) {
                                // Example: three opens at once pass; a fourth right after is
                                // refused until about 2 s have refilled a token.
                                if (!sitePace->allow())
                                    return CommandResult::failure(std::string(kOpenSiteTooFast));
                                // `siteAddress` swaps an unacceptable path for "/", so a bad path
                                // still opens the site's front page instead of failing.
                                ctx->urls.open(siteAddress(call.args.at("path").get<std::string>()));
                                return CommandResult::success();
                            }});

    table.add("pocket_action",
              {{{"action", ArgType::String}, {"value", ArgType::String, false}}, false, [ctx](const CommandCall& call) {
                   return ctx->pocketAction(call.args.at("action").get<std::string>(),
                                            optionalString(call.args, "value"));
               }});

    // Needs nothing from the context.
    table.add("system_zones", {{}, false, [](const CommandCall&) { return CommandResult::success(systemZones()); }});

    table.add("copy_text", {{{"text", ArgType::String}}, true, [ctx](const CommandCall& call) {
                                // Read by reference, without copying the text, which the table has
                                // already checked is a string.
                                const auto& text = call.args.at("text").get_ref<const std::string&>();
                                // Checked in order: empty, then too long, then no clipboard. A
                                // text that is both too long and unplaceable reports its length.
                                if (text.empty())
                                    return CommandResult::failure("\"text\" of \"copy_text\" is empty: nothing to copy.");
                                if (text.size() > kMaxCopyTextBytes)
                                    return CommandResult::failure("\"text\" of \"copy_text\" is longer than " +
                                                                  std::to_string(kMaxCopyTextBytes) + " bytes.");
                                if (!ctx->clipboard)
                                    return CommandResult::failure("The clipboard is not available.");
                                ctx->clipboard->setText(text);
                                return CommandResult::success();
                            }});

    table.add("place_pulse",
              {{{"x", ArgType::Number},
                {"y", ArgType::Number},
                {"radius", ArgType::Number},
                {"scale", ArgType::Number},
                {"opacity", ArgType::Number},
                {"on", ArgType::Boolean}},
               true, [ctx](const CommandCall& call) {
                   auto place = pulse::placeFrom(call.args);
                   // The validation message goes back to the page unchanged.
                   if (const auto* problem = std::get_if<std::string>(&place))
                       return CommandResult::failure(*problem);
                   // A valid place with no hook to receive it still succeeds.
                   if (ctx->placePulse)
                       ctx->placePulse(*call.window, std::get<pulse::Place>(place));
                   return CommandResult::success();
               }});

    table.add("place_readout",
              {{{"on", ArgType::Boolean},
                {"opacity", ArgType::Number},
                {"boxLeft", ArgType::Number},
                {"boxTop", ArgType::Number},
                {"boxWidth", ArgType::Number},
                {"boxHeight", ArgType::Number},
                {"backdropLeft", ArgType::Number},
                {"wholeLefts", ArgType::Array},
                {"wholeBaseline", ArgType::Number},
                {"wholeSize", ArgType::Number},
                {"wholeColour", ArgType::Array},
                {"fractionLefts", ArgType::Array},
                {"fractionBaseline", ArgType::Number},
                {"fractionSize", ArgType::Number},
                {"fractionColour", ArgType::Array},
                {"untilNextFrame", ArgType::Boolean, false},
                {"drawnMs", ArgType::Number, false}},
               true, [ctx](const CommandCall& call) {
                   auto place = readout::placeFrom(call.args);
                   if (const auto* problem = std::get_if<std::string>(&place))
                       return CommandResult::failure(*problem);
                   // "drawing" is false when there is no hook or the hook declines, and the page
                   // then keeps drawing the readout itself.
                   const bool drawing =
                       ctx->placeReadout && ctx->placeReadout(*call.window, std::get<readout::Place>(place));
                   return CommandResult::success(json{{"drawing", drawing}});
               }});

    // A page that starts while the screen is locked asks, having missed the change itself.
    table.add("screen_lock", {{}, false, [ctx](const CommandCall&) {
                                  // With no hook, the screen is reported as unlocked.
                                  return CommandResult::success(json{{"locked", ctx->screenLocked && ctx->screenLocked()}});
                              }});

    // Argument checks beyond the table's, and the answer itself, all come from
    // `zoneOffsetsCommand`.
    table.add("zone_offsets", {{{"zones", ArgType::Array}, {"from", ArgType::Number}, {"to", ArgType::Number}},
                               false, [](const CommandCall& call) { return zoneOffsetsCommand(call.args); }});
}
