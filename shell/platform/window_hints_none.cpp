#include "platform/window_hints.h"

#include <QWindow>

// Tool windows stay out of the task bar by themselves on these systems, and frameless ones
// offer no minimise button.
void keepOffTaskbar(QWindow&) {}
void limitWindowActions(QWindow&) {}
void dropUtilityType(QWindow&) {}
void keepAbove(QWindow& window, bool on) { window.setFlag(Qt::WindowStaysOnTopHint, on); }
