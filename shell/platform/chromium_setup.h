#pragma once

// Sets the web engine's process flags before the application object exists.
void configureChromium();
