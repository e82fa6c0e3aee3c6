#include "platform/card_outline.h"

namespace card_outline {

void follow(QWidget&, int, int) {}

}  // namespace card_outline
