#pragma once

class QWindow;

// Keeps a shown window out of the task bar and the pager where the desktop offers that.
void keepOffTaskbar(QWindow& window);

// Offers the window manager only moving and closing: no minimise, maximise or resize, where
// the desktop lets the program say so. Call again after every change of the window's flags,
// which makes the toolkit rewrite the hint.
void limitWindowActions(QWindow& window);
