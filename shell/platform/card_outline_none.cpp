/*
 * Both calls do nothing, so windows keep their full rectangle.
 */
#include "platform/card_outline.h"

namespace card_outline {

void follow(QWidget&, int, int) {}
void setRadius(QWidget&, double) {}

}  // namespace card_outline
