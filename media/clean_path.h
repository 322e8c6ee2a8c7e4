#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Lexical path cleaning: repeated "/" become one, "." elements go, an element
// followed by ".." goes with it (".." at the root of a rooted path goes too),
// and no trailing "/" remains. An empty path cleans to ".".
std::string cleanPath(std::string_view path);

// The cleaning a request path gets before routing: rooted, cleaned as above,
// but a trailing "/" of the original is kept.
std::string cleanRequestPath(std::string_view path);

}  // namespace tessel
