#include "app/shell/freed_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "tests/support/main_loop.h"

namespace tessel {
namespace {

// Resident memory of this process, in bytes.
long residentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident * sysconf(_SC_PAGESIZE);
}

// Frees 64 MiB of small blocks while keeping one block in 64, as a start-up
// that let go of its temporary memory would: the allocator holds the freed
// pages, since every stretch of them lies below a block still in use.
std::vector<char*> holdFreedPages() {
    constexpr size_t kBlock = 4096, kBlocks = 64 * 1024 * 1024 / kBlock;
    std::vector<char*> blocks(kBlocks), kept;
    for (auto& block : blocks) {
        block = static_cast<char*>(malloc(kBlock - 32));
        for (size_t i = 0; i < kBlock - 32; i += 512) block[i] = 1;  // make it resident
    }
    for (size_t i = 0; i < kBlocks; ++i) {
        if (i % 64 == 0)
            kept.push_back(blocks[i]);
        else
            free(blocks[i]);
    }
    return kept;
}

TEST(FreedMemory, ThePagesFreedDuringStartUpGoBackOnceThePageHasLoadedAndSettled) {
    if (!gtk_init_check()) GTEST_SKIP() << "no display";
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    returnFreedMemoryAfterFirstScreen(view, 200);

    std::vector<char*> kept = holdFreedPages();
    const long held = residentBytes();
    bool loaded = false;
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    webkit_web_view_load_html(view, "<p>clip</p>", nullptr);
    testing::runMainLoopUntil([&] { return loaded; }, 30000);
    ASSERT_TRUE(loaded);
    EXPECT_GT(residentBytes(), held - 16 * 1024 * 1024) << "handed back before the page settled";

    testing::runMainLoopUntil([] { return false; }, 600);
    EXPECT_LT(residentBytes(), held - 32 * 1024 * 1024);

    for (char* block : kept) free(block);
    g_object_unref(view);
}

}  // namespace
}  // namespace tessel
