#include "platform/key_grab.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Evdev keycode of the key in the W position (AD02), which every current X server uses.
constexpr xcb_keycode_t kKeyInWPosition = 25;
constexpr uint16_t kCombination = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
// CapsLock and NumLock change the modifier state; grab with every mix of them too.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

class X11Hotkey final : public GlobalHotkey, public QAbstractNativeEventFilter {
public:
    ~X11Hotkey() override
    {
        if (!grabbed_.empty())
            release();
        if (installed_)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool registerPressHandler(std::function<void()> onPress) override
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return false;
        connection_ = x11->connection();
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

        // Checked one by one, so a combination that another program holds is noticed now.
        for (const uint16_t locks : kLockMasks) {
            // owner_events off: even while one of our windows has the focus, the key is
            // reported to the grab on the root window and never typed into a page.
            const auto cookie = xcb_grab_key_checked(connection_, 0, root_, kCombination | locks, kKeyInWPosition,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                std::free(error);
                release();
                return false;
            }
            grabbed_.push_back(locks);
        }
        onPress_ = std::move(onPress);
        QCoreApplication::instance()->installNativeEventFilter(this);
        installed_ = true;
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & ~0x80;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (key->detail != kKeyInWPosition || key->event != root_)
            return false;
        // The modifiers may be let go before the key, so any release ends the press.
        if (kind == XCB_KEY_RELEASE) {
            const bool wasDown = down_;
            down_ = false;
            releasedAt_ = key->time;
            return wasDown;
        }
        if ((key->state & kCombination) != kCombination)
            return false;
        // A held key repeats: as further presses, or as release and press pairs that share
        // one time stamp. Only the first press counts.
        const bool repeat = down_ || key->time == releasedAt_;
        down_ = true;
        if (!repeat)
            onPress_();
        return true;
    }

private:
    void release()
    {
        for (const uint16_t locks : grabbed_)
            xcb_ungrab_key(connection_, kKeyInWPosition, root_, kCombination | locks);
        grabbed_.clear();
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<uint16_t> grabbed_;
    std::function<void()> onPress_;
    bool installed_ = false;
    bool down_ = false;
    xcb_timestamp_t releasedAt_ = 0;
};

}  // namespace

std::unique_ptr<GlobalHotkey> createKeyGrab()
{
    return std::make_unique<X11Hotkey>();
}
