#pragma once

class QWindow;

// Keeps a shown window out of the task bar and the pager where the desktop offers that.
void keepOffTaskbar(QWindow& window);
