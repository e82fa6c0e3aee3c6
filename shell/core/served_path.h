#pragma once

#include <string_view>

// Whether a request path, already percent-decoded, names a file inside the pages' folder: it
// begins with "/", and none of its segments is empty, "." or "..", so that "..%2f" decoded to
// "../" cannot reach the program's other embedded resources.
bool isServedPath(std::string_view decodedPath);
