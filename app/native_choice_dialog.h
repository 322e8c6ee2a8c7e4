#pragma once

#include <string>
#include <vector>

namespace tessel {

// A small native window that asks one question before anything else of the
// program is shown: a heading, a text and a row of buttons, the first of
// them the suggested one.
struct NativeChoice {
    std::string heading;  // also the window's title
    std::string text;
    std::vector<std::string> buttons;
};

// Shows it and waits for a button: answers its index, or -1 when the window
// was closed or no display can be opened.
int askNativeChoice(const NativeChoice& choice);

}  // namespace tessel
