#pragma once

// Settings that must be in place before the application object exists.
void configureProcess();

// Whether Qt Quick, which draws the web views, draws in software: then no OpenGL is needed.
bool quickDrawsInSoftware();
