#include "app/shell/web_engine_tuning.h"

namespace tessel {

void tuneWebContext(WebKitWebContext* context) {
    // Our page and its files come from memory, clips from the loopback
    // server: nothing gains from the memory and disk caches of a browser.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

void tuneWebSettings(WebKitSettings* settings) {
    // There is no going back to an earlier page: keep none in memory.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // Hardware acceleration stays on also without a GPU (GL then runs on
    // Mesa's software rasteriser). Turned off, this engine draws the page
    // without compositing until an element needs a layer of its own (a
    // playing video, a tooltip); from then on only those layers reach the
    // window, and the rest of the page stays the view's background colour.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
}

}  // namespace tessel
