// The display's glyphs for the console's bytes (code page 437).
#pragma once

#include <string_view>

namespace textio {

// The glyph as UTF-8.
std::string_view utf8Glyph(unsigned char byte);
// On a display without UTF-8: printable ASCII as it is, a blank for 00h and
// FFh, '?' for the rest.
char asciiGlyph(unsigned char byte);

}  // namespace textio
