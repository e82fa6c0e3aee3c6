#pragma once

// Small helpers for the X11 adapters: the application's own X connection, atoms, replies and
// properties. Included only by files that are built for X11.

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

class QWindow;

namespace xcb {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Qt's connection, or null when the program does not run on X11.
xcb_connection_t* connection();
xcb_window_t root(xcb_connection_t* connection);
// The X window of a Qt window that already has one, else XCB_WINDOW_NONE.
xcb_window_t windowOf(const QWindow& window);

xcb_atom_t atom(xcb_connection_t* connection, const char* name);
// A 32-bit property (atoms, cardinals, windows) as a list; empty when absent or of another format.
std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);
bool hasAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t wanted);

// A 32-bit client message about `window`, sent to the root window for the window manager.
void sendToWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                         const uint32_t (&data)[5]);

}  // namespace xcb
