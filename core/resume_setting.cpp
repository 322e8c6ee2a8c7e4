/*
 * Reads and saves the choice of which clips resume, with one test of the accepted words guarding
 * both directions.
 */
#include "core/resume_setting.h"

namespace tessel {
namespace {

constexpr const char* kPlayerSection = "player";
constexpr const char* kResumeKey = "resume";

bool isResumeChoice(const std::string& value) {
    return value == kResumeLongerThanAMinute || value == kResumeAlways || value == kResumeNever;
}

}  // namespace

std::string readResumeClips(const Config& config) {
    const SettingsTree stored = config.storedValue(kPlayerSection, kResumeKey);
    // The type test must come first, as get<std::string> throws on a value that is not text. The
    // comparison is exact, so "Always" reads as the default.
    if (stored.is_string() && isResumeChoice(stored.get<std::string>()))
        return stored.get<std::string>();
    return kResumeLongerThanAMinute;
}

Error saveResumeClips(Config& config, const std::string& value) {
    if (!isResumeChoice(value)) return "unsupported resume setting: " + value;
    return config.saveSection(kPlayerSection, {{kResumeKey, value}});
}

}  // namespace tessel
