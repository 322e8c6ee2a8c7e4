#pragma once

#include <string>

#include "store/records.h"

namespace tessel {

// The JSON text of a clip list as the bridge sends it (null or an array of
// records, keys in their fixed order), written straight from the records:
// a list of a hundred thousand clips needs no intermediate document. Strings
// are escaped like nlohmann::json's dump; bytes that are not valid UTF-8
// become U+FFFD.
std::string videoListJson(const OptionalList<Video>& videos);

// One record of such a list, appended to out.
void appendVideoJson(std::string& out, const Video& video);

}  // namespace tessel
