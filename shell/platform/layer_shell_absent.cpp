/*
 * Without the layer shell, preparation does nothing and no shell is made.
 */
#include "platform/layer_shell.h"

void prepareForLayerShell() {}

std::unique_ptr<LayerShell> createLayerShell()
{
    return nullptr;
}
