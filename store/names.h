#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Drops leading and trailing Unicode white space (the White_Space property:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000). Bytes that are not valid UTF-8 count as
// non-space and are kept.
std::string trimUnicodeSpace(std::string_view text);

}  // namespace tessel
