#pragma once

#include <webkit/webkit.h>

namespace tessel {

// The web engine serves one local page in one view: it keeps no caches for
// browsing, and it composites the page on the GPU, or in software where the
// machine has none.
void tuneWebContext(WebKitWebContext* context);
void tuneWebSettings(WebKitSettings* settings);

}  // namespace tessel
