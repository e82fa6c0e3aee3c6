#include "platform/window_hints.h"

// Tool windows stay out of the task bar by themselves on these systems.
void keepOffTaskbar(QWindow&) {}
