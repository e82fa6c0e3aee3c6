/*
 * Fixed answers: requested places are kept, and no utility window is hidden.
 */
#include "platform/window_manager.h"

namespace window_manager {

bool knowsPlaces() { return true; }
bool hidesInactiveUtilities() { return false; }

}  // namespace window_manager
