// The screen's operations as a terminal's escape sequences: every sequence
// the program sends is in vt_render.cpp.
#pragma once

#include <string>

#include "textio/rules/screen.h"

namespace textio {

// Appends the bytes that carry out the frame; glyphs as UTF-8 when `utf8`.
void renderVt(const Frame& frame, bool utf8, std::string& out);

// What a crash handler sends to give the terminal back, without knowing the
// screen: whole-screen scrolling, its own colours, the cursor shown, a fresh line.
extern const char kVtCrashLeave[];

}  // namespace textio
