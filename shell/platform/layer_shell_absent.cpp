#include "platform/layer_shell.h"

std::unique_ptr<LayerShell> createLayerShell()
{
    return nullptr;
}
