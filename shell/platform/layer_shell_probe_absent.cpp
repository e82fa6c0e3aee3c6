/*
 * Builds without the layer shell report that the compositor never offers it.
 */
#include "platform/layer_shell.h"

bool compositorOffersLayerShell()
{
    return false;
}
