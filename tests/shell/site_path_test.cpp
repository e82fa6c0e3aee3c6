/*
 * Checks the filter that decides which paths may be joined to the site origin, and the address
 * builder that relies on it. Each PathCase row goes through both functions. An accepted path is
 * appended to app::kSiteOrigin unchanged, and a refused one is replaced by "/", so a refused path
 * gives the bare origin plus one slash. A separate test pins the origin's form, so that joining it
 * with a path that starts with "/" gives exactly one slash.
 */
#include "core/app_identity.h"
#include "core/site_path.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* name;
    // Makes gtest print the case's name, not its raw path bytes, when a row fails.
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
    std::string_view path;
    bool accepted;
};

class SitePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SitePath, FilterAndAddress)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(isAcceptableSitePath(c.path), c.accepted);
    // The expected address is built the same way for both outcomes, so a refused row checks the
    // fallback and an accepted row checks that the path is copied verbatim.
    EXPECT_EQ(siteAddress(c.path), std::string(app::kSiteOrigin) + (c.accepted ? std::string(c.path) : "/"));
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, SitePath,
    ::testing::Values(PathCase{"widget", "/?ref=world-clock", true}, PathCase{"stopwatch", "/?ref=stopwatch", true},
                      PathCase{"tray", "/?ref=world-clock-tray", true}, PathCase{"root", "/", true},
                      PathCase{"allSeven", "/a-b_c/d?e=f&g.h", true},
                      PathCase{"lettersAndDigits", "/ABCXYZabcxyz0189", true},
                      PathCase{"doubleSlash", "//harvella.com/x", true},  // still under the site origin
                      PathCase{"empty", "", false}, PathCase{"noSlash", "no-slash", false},
                      PathCase{"questionFirst", "?ref=x", false}, PathCase{"blank", "/a b", false},
                      PathCase{"nonAscii", "/\xC3\xA9", false}, PathCase{"hash", "/#x", false},
                      PathCase{"percent", "/a%20b", false}, PathCase{"fullAddress", "https://x.com/", false},
                      PathCase{"colon", "/a:b", false}, PathCase{"backslash", "/a\\b", false},
                      PathCase{"plus", "/a+b", false}, PathCase{"newline", "/a\nb", false},
                      PathCase{"nul", "/a\0b"sv, false}, PathCase{"at", "/@evil.com", false},
                      PathCase{"tilde", "/~x", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SitePath, OriginHasNoTrailingSlash)
{
    EXPECT_TRUE(app::kSiteOrigin.starts_with("https://"));
    // A trailing slash here would double up with the path's leading one, as in origin +
    // "/?ref=world-clock".
    EXPECT_FALSE(app::kSiteOrigin.ends_with("/"));
    EXPECT_EQ(siteAddress("/?ref=world-clock"), "https://harvella.com/?ref=world-clock");
}

}  // namespace
