#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// Decodes the %XX escapes of a URL path ("+" stays a plus). A "%" not
// followed by two hex digits makes the whole text undecodable.
std::optional<std::string> decodePercentEscapes(std::string_view text);

}  // namespace tessel
