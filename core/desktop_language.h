#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// The interface language that a locale name such as "en_US.UTF-8" or
// "zh_HK" names, or none: encoding and modifier are ignored, "C" and
// "POSIX" name none, nor does a language the interface lacks.
std::optional<std::string> languageOfLocale(std::string_view locale);

// The language a first start speaks: the one the desktop's environment
// names (LANGUAGE, a list whose first usable entry counts, then LC_ALL,
// LC_MESSAGES, LANG; the first of them set and not empty decides), else
// the default zh-CN.
using EnvironmentReader = std::function<const char*(const char* name)>;
std::string desktopLanguage(const EnvironmentReader& environment);
std::string desktopLanguage();

}  // namespace tessel
