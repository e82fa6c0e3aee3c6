/*
 * Thin wrappers over xcb on Qt's own X connection, for interning atoms, reading 32-bit properties
 * and sending client messages to the window manager. Each request blocks until its reply arrives;
 * Reply frees that reply with std::free, and a missing reply becomes an empty or none result.
 */
#include "platform/xcb_support.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>

namespace xcb {

xcb_connection_t* connection()
{
    // Null when Qt runs on another platform, such as Wayland.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root(xcb_connection_t* connection)
{
    // This is the first screen's root, whatever the connection's default screen is.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_window_t windowOf(const QWindow& window)
{
    // handle() is checked first because winId() would create a platform window that does not exist
    // yet.
    return window.handle() ? static_cast<xcb_window_t>(window.winId()) : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // With only_if_exists at 0 the server creates an atom it does not know, so XCB_ATOM_NONE comes
    // only from a failed reply.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // The length is counted in 32-bit units, so at most 1024 values are read and the rest of a
    // longer property is dropped.
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: three atoms give 12 bytes and so three entries.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

bool hasAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t wanted)
{
    for (const uint32_t value : property32(connection, window, property))
        if (value == wanted)
            return true;
    return false;
}

void sendToWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                         const uint32_t (&data)[5])
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data, sizeof data);
    // Sending to the root with the substructure masks is what makes the window manager receive the
    // message.
    xcb_send_event(connection, 0, root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Flushed here because no reply is awaited that would flush it.
    xcb_flush(connection);
}

}  // namespace xcb
