#pragma once

// Settings that must be in place before the application object exists.
void configureProcess();
