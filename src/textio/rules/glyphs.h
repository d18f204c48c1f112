// The display's glyphs for the console's bytes (code page 437).
#pragma once

#include <string_view>

namespace textio {

// The glyph as UTF-8.
std::string_view utf8Glyph(unsigned char byte);
// A byte of a file name as a UTF-8 character: ASCII, control bytes
// included, as it is; 80h and above as code page 437 has them (FFh the
// no-break space), so that every byte is a character of its own.
std::string_view utf8NameCharacter(unsigned char byte);
// On a display without UTF-8: printable ASCII as it is, a blank for 00h and
// FFh, '?' for the rest.
char asciiGlyph(unsigned char byte);

}  // namespace textio
