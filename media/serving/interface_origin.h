#pragma once

namespace tessel {

// The page's origin: the only one allowed to read the clip server's answers.
// Every route puts it on its answers; the picture route also asks for it.
inline constexpr const char* kInterfaceOrigin = "tessel://app";

}  // namespace tessel
