#pragma once

// What the desktop's window manager does with a program's requests for a window's place.
namespace window_manager {

// Whether it puts a window where the program asks and tells where it is. The X11 bridges of
// some Wayland compositors do neither: they place every window themselves and report a place
// that is not where the window is shown.
bool knowsPlaces();

// Whether it hides a utility window transient for another while the program is not the active
// one (KWin, also through XWayland), as it does with a program's tool palettes.
bool hidesInactiveUtilities();

}  // namespace window_manager
