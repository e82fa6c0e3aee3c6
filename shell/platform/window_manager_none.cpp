#include "platform/window_manager.h"

namespace window_manager {

bool knowsPlaces() { return true; }

}  // namespace window_manager
