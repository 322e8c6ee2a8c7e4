#pragma once

#include <webkit/webkit.h>

namespace tessel {

// The web engine serves one local page in one view: it keeps no caches for
// browsing, and without a GPU it draws in software from the start instead
// of setting up an emulated GL pipeline.
void tuneWebContext(WebKitWebContext* context);
void tuneWebSettings(WebKitSettings* settings);

// Whether the machine offers a GPU render node (/dev/dri/renderD*).
bool hasGpuRenderNode();

}  // namespace tessel
