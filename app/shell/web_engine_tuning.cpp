#include "app/shell/web_engine_tuning.h"

#include <filesystem>

namespace tessel {

bool hasGpuRenderNode() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

void tuneWebContext(WebKitWebContext* context) {
    // Our page and its files come from memory, clips from the loopback
    // server: nothing gains from the memory and disk caches of a browser.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

void tuneWebSettings(WebKitSettings* settings) {
    // There is no going back to an earlier page: keep none in memory.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // Without a GPU, GL is emulated on the processor: compositing through it
    // costs start-up time and memory and draws nothing better.
    if (!hasGpuRenderNode())
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace tessel
