#pragma once

#include <string>
#include <string_view>

// Appends one line to the diagnostic log in the temporary folder when WC_DEBUG is present
// in the environment (any value, even empty). Silent on every failure.
void debug_log(std::string_view message);

// Where the log goes: $TMPDIR, else the system's temporary folder, else /tmp.
std::string debugLogPath();

// Shortest decimal form of a number for log lines: 2 rather than 2.0, 412.5 unchanged.
std::string formatLogNumber(double value);
