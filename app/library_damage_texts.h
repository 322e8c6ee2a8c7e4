#pragma once

#include <string>

namespace tessel {

// The texts of the start-up dialog about a library that cannot be used. It
// runs before the page, so they live here, one row per interface language;
// "{file}", "{detail}" and "{date}" are filled in.
struct LibraryDamageTexts {
    const char* language;
    const char* unusableHeading;
    const char* damagedHeading;
    const char* foreignHeading;
    const char* unusableBody;
    const char* damagedBody;
    const char* foreignBody;
    const char* copyAtHand;
    const char* noCopy;
    const char* restore;
    const char* openAsItIs;
    const char* quit;
};

// The row of the language, the default language's for any other.
const LibraryDamageTexts& libraryDamageTexts(const std::string& language);

// `text` with every "{name}" replaced by `value`.
std::string fillIn(std::string text, const std::string& name, const std::string& value);

}  // namespace tessel
