#include "platform/window_hints.h"

// Tool windows stay out of the task bar by themselves on these systems, and frameless ones
// offer no minimise button.
void keepOffTaskbar(QWindow&) {}
void limitWindowActions(QWindow&) {}
