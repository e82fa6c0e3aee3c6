#pragma once

#include "core/app_state.h"
#include "core/command_table.h"
#include "core/pocket_readout.h"
#include "core/pulse_ring.h"
#include "core/window_system.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The launch-at-login facility. A failed query answers false; a failed change is ignored.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isRegistered() = 0;
    virtual void setRegistered(bool registered) = 0;
};

// Opens an address in the user's default browser; failures are ignored.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(std::string url) = 0;
};

// The system clipboard; the pages cannot write to it themselves.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    virtual void setText(const std::string& text) = 0;
};

// The longest text `copy_text` takes: a full lap list is about 18 KB, the board under 1 KB.
inline constexpr std::size_t kMaxCopyTextBytes = 64 * 1024;

// The "platform" text of `get_os`, fixed when the program is compiled.
#if defined(__APPLE__)
inline constexpr std::string_view kPlatform = "macos";
#elif defined(_WIN32)
inline constexpr std::string_view kPlatform = "windows";
#elif defined(__linux__)
inline constexpr std::string_view kPlatform = "linux";
#else
inline constexpr std::string_view kPlatform = "unknown";
#endif

inline constexpr std::string_view kStopwatchUnavailable = "Stopwatch is not available.";

// What the commands act on. The references must outlive the command table. The stopwatch
// hooks are filled by the stopwatch piece before the commands are registered; left
// empty, `pocket_action` rejects with kStopwatchUnavailable and the stopwatch counts as docked.
struct ShellContext {
    WindowSystem& windows;
    AppState& state;
    LoginItem& login;
    UrlOpener& urls;
    // action, value (nothing when absent or null) -> the Pocket record or the engine's refusal
    std::function<CommandResult(const std::string& action, const std::optional<std::string>& value)> pocketAction;
    std::function<bool()> pocketDetached;  // is the stopwatch window detached?
    TextClipboard* clipboard = nullptr;     // not owned; without one `copy_text` rejects
    // Has the widget been shown since start, by its page or anything else? Then a later
    // `ready` (a reloaded page, or one slower than the start-up's safety net) leaves the window
    // as the user left it. Empty: `ready` always shows.
    std::function<bool()> widgetShownBefore;
    // Draws, moves or stops the ring of the calling window's "Live" dot. Empty: ignored.
    std::function<void(const std::string& window, const pulse::Place&)> placePulse;
    // Is the desktop's screen saver or lock screen on, as last heard? Empty: never.
    std::function<bool()> screenLocked;
    // Draws, moves or stops the calling window's running stopwatch readout; answers whether
    // the program draws it. Empty: never, and the page keeps drawing it.
    std::function<bool(const std::string& window, const readout::Place&)> placeReadout;
    // Milliseconds from a clock that never goes back, for pacing `open_site`. Empty: the
    // system's steady clock.
    std::function<std::int64_t()> monotonicMs;
    // Told after every `fit`, once the calling window has been sized. Empty: nobody listens.
    std::function<void(const std::string& window)> fitted;
    // The corner radius of the calling window's card as drawn, in the page's pixels, when its
    // `fit` names one (a negative one is taken as 0). Empty: ignored.
    std::function<void(const std::string& window, double radius)> cardRadius;
};

// `open_site` opens this many sites at once, then one each interval: every opened site starts
// or wakes a browser.
inline constexpr int kOpenSiteBurst = 3;
inline constexpr std::int64_t kOpenSiteIntervalMs = 2000;
inline constexpr std::string_view kOpenSiteTooFast = "Sites are being opened too fast; try again in a moment.";

// Registers the page commands: get_os, set_os, hide, fit, ready, drag, open_site,
// pocket_action, zone_offsets (offsets from the system time-zone database), copy_text,
// place_pulse, place_readout and screen_lock.
// The context is copied.
void registerShellCommands(CommandTable& table, const ShellContext& context);
