#pragma once

#include <string>
#include <string_view>

// `open_site`: a path is accepted when it is not empty, begins with "/" and holds
// only ASCII letters, digits and the seven characters - _ / ? = & . ; anything else (a blank,
// "%", "#", any non-ASCII byte) makes the whole path unacceptable.
bool isAcceptableSitePath(std::string_view path);

// The site origin followed by the path, or by "/" when the path is not acceptable.
std::string siteAddress(std::string_view path);
