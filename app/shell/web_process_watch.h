#pragma once

#include <webkit/webkit.h>

namespace tessel {

// A web process that ends under the page (it crashed, was killed, or went
// past its memory limit) leaves the view frozen on its last picture for
// good: the page is loaded again in a new web process, and a start-up style
// line on standard error says so. Ends that follow each other closely are
// spaced out, so a page that cannot live does not spin. An end asked for
// through WebKit's API is left to whoever asked. Main thread only.
void reloadWhenWebProcessEnds(WebKitWebView* view);

}  // namespace tessel
