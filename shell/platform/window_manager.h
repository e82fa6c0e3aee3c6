#pragma once

// What the desktop's window manager does with a program's requests for a window's place.
namespace window_manager {

// Whether it puts a window where the program asks and tells where it is. The X11 bridges of
// some Wayland compositors do neither: they place every window themselves and report a place
// that is not where the window is shown.
bool knowsPlaces();

}  // namespace window_manager
