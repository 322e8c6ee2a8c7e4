#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// "Sun, 06 Nov 1994 08:49:37 GMT", independent of the process locale.
std::string formatHttpDate(std::time_t when);

// Accepts the three date forms HTTP allows (IMF-fixdate, RFC 850, asctime).
std::optional<std::time_t> parseHttpDate(std::string_view text);

}  // namespace tessel
