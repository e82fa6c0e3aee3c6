/*
 * Appends diagnostic lines, only when WC_DEBUG is set, to a fixed-name file in the temporary
 * folder, reopened for each line. formatLogNumber writes numbers for those lines.
 */
#include "core/debug_log.h"

#include "core/regular_file.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kLogFileName = "world-clock-debug.log";

std::filesystem::path temporaryFolder()
{
    // An empty TMPDIR counts as unset.
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir)
        return tmpdir;
    std::error_code error;
    auto system = std::filesystem::temp_directory_path(error);
    if (!error && !system.empty())
        return system;
    return "/tmp";
}

}  // namespace

std::string debugLogPath()
{
    return (temporaryFolder() / kLogFileName).string();
}

void debug_log(std::string_view message)
{
    if (!std::getenv("WC_DEBUG"))
        return;
    // Opened and closed per line so the file may be removed while the program runs.
    std::string line(message);
    line += '\n';
    appendToRegularFile(debugLogPath().c_str(), line);
}

std::string formatLogNumber(double value)
{
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double: 2.0
    // becomes "2".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return "?";
    return std::string(buffer, end);
}
