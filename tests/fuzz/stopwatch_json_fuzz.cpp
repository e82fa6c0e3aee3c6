// The stopwatch.json reader on arbitrary bytes: it never crashes, and whatever it accepts it
// writes back as a file that reads the same.
#include "core/pocket.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Pocket> pocket = readPocketJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (pocket && readPocketJson(writePocketJson(*pocket)) != pocket)
        std::abort();
    return 0;
}
