// The window.json reader on arbitrary bytes: it never crashes, and whatever it accepts it
// writes back as a file that reads the same.
#include "core/prefs.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Prefs> prefs = parsePrefs(std::string_view(reinterpret_cast<const char*>(data), size));
    if (prefs && parsePrefs(formatPrefs(*prefs)) != prefs)
        std::abort();
    return 0;
}
