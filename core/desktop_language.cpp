/*
 * Picks the interface language from the locale variables of the environment. desktopLanguage finds
 * the deciding variable and passes its entries one by one to languageOfLocale until one names a
 * supported language. The environment comes in as a function, and the overload without arguments
 * supplies getenv.
 */
#include "core/desktop_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/config.h"

namespace tessel {
namespace {

std::string lowerCase(std::string_view text) {
    // tolower is undefined for negative values, hence the unsigned char below.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<std::string> languageOfLocale(std::string_view locale) {
    // language[_territory][.encoding][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    const size_t separator = locale.find_first_of("_-");
    const std::string language = lowerCase(locale.substr(0, separator));
    const std::string territory =
        separator == std::string_view::npos ? "" : lowerCase(locale.substr(separator + 1));
    // Chinese alone depends on the territory: "zh_TW.UTF-8" splits into "zh" and "tw" and gives
    // "zh-TW", while "en_GB" gives plain "en".
    if (language == "zh") {
        if (territory.empty() || territory == "cn" || territory == "sg") return "zh-CN";
        if (territory == "tw" || territory == "hk") return "zh-TW";
        return std::nullopt;
    }
    if (language == "en" || language == "ja" || language == "ko") return language;
    return std::nullopt;
}

std::string desktopLanguage(const EnvironmentReader& environment) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = environment(name);
        if (value == nullptr || *value == '\0') continue;
        std::string_view entries = value;
        // Only LANGUAGE is a list; the others hold no colon.
        while (true) {
            const size_t colon = entries.find(':');
            // With "fr:en" the first entry names nothing and the second gives "en".
            if (auto language = languageOfLocale(entries.substr(0, colon))) return *language;
            if (colon == std::string_view::npos) break;
            entries.remove_prefix(colon + 1);
        }
        // Later variables are not consulted: LANGUAGE "fr" with LANG "ja_JP.UTF-8" ends in the
        // default.
        break;
    }
    return kDefaultLanguage;
}

std::string desktopLanguage() {
    return desktopLanguage([](const char* name) { return std::getenv(name); });
}

}  // namespace tessel
