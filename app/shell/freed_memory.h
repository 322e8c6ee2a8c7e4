#pragma once

#include <webkit/webkit.h>

namespace tessel {

// Time for the page's first screens after it has loaded.
constexpr guint kFirstScreensMs = 3000;

// Start-up leaves part of our heap free but still held: building the
// window's drawing programs and drawing its first frames on a software
// renderer use memory that they let go once done, and the allocator keeps
// it (some 15 MB). A while after the page has loaded (`settleMs`), the free
// pages go back to the system. Once per view; main thread only.
void returnFreedMemoryAfterFirstScreen(WebKitWebView* view, guint settleMs = kFirstScreensMs);

}  // namespace tessel
