/*
 * Builds the address that `open_site` sends to the browser: the site origin followed by the page's
 * path. A path with any character outside a small ASCII set is replaced by "/".
 */
#include "core/site_path.h"

#include "core/app_identity.h"

namespace {

bool allowed(char c)
{
    // Plain ASCII ranges only. Any byte that is not ASCII fails every test, so the path is
    // refused. Example: "/a b" and "/%41" both become "/".
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '/' || c == '?' || c == '=' || c == '&' || c == '.';
}

}  // namespace

bool isAcceptableSitePath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    for (const char c : path) {
        if (!allowed(c))
            return false;
    }
    return true;
}

std::string siteAddress(std::string_view path)
{
    std::string address(app::kSiteOrigin);
    address += isAcceptableSitePath(path) ? path : std::string_view("/");
    return address;
}
