#include "core/served_path.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

// Paths as the scheme handler sees them, after percent-decoding: "%2f" has become "/" and
// "%2e" ".", so QUrl's own clean-up of literal dots never saw them.
TEST(ServedPath, OnlyPathsInsideThePagesFolder)
{
    for (const std::string_view path : {"/index.html"sv, "/fonts/dm-sans-latin-400-normal.woff2"sv, "/img/mark.png"sv,
                                        "/a..b.js"sv, "/.hidden"sv})
        EXPECT_TRUE(isServedPath(path)) << path;
    for (const std::string_view path : {""sv, "/"sv, "index.html"sv, "/../shell/tray/16.png"sv, "/img/../../shell/page_bridge.js"sv,
                                        "/./index.html"sv, "/fonts/"sv, "//index.html"sv, "/img/.."sv, "/index.html\0x"sv})
        EXPECT_FALSE(isServedPath(path)) << path;
}

}  // namespace
