#pragma once

#include <string>

#include "core/config.h"
#include "core/error.h"

namespace tessel {

// Which clips start where they were left: kept in config.yaml as
// player.resume, so the file's rules for other keys keep it. Anything else
// in the file reads as the default and stays until it is saved again.
inline constexpr const char* kResumeLongerThanAMinute = "longer_than_a_minute";
inline constexpr const char* kResumeAlways = "always";
inline constexpr const char* kResumeNever = "never";

std::string readResumeClips(const Config& config);
// A value other than the three is refused and nothing is saved.
Error saveResumeClips(Config& config, const std::string& value);

}  // namespace tessel
