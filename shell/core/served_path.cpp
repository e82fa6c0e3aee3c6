/*
 * Accepts a path only if it is absolute, has no NUL, and each slash-separated segment is a real
 * name.
 */
#include "core/served_path.h"

bool isServedPath(std::string_view path)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return false;
    std::string_view rest = path.substr(1);
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        // Example: "/" alone, "/a//b" and "/a/" each yield an empty segment and are refused, as is
        // "/a/../b".
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest = rest.substr(slash + 1);
    }
}
