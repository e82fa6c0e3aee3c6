#pragma once

class QWindow;

// Keeps a shown window out of the task bar and the pager where the desktop offers that.
void keepOffTaskbar(QWindow& window);

// Keeps the window above other windows, or stops, on the live window: the toolkit's own flag
// would make a new native window, which has lost the hints set on the old one. Call again
// before every map, since a window manager may forget a withdrawn window's states.
void keepAbove(QWindow& window, bool on);

// Makes a utility window an ordinary one, to the window manager that maps it next: some hide a
// utility window transient for another while its program is not the active one.
void dropUtilityType(QWindow& window);

// Offers the window manager only moving and closing: no minimise, maximise or resize, where
// the desktop lets the program say so. Call again after every change of the window's flags,
// which makes the toolkit rewrite the hint.
void limitWindowActions(QWindow& window);
