// A text file's bytes as they are, for a reader that must keep every one of
// them (the bind): no line rule, no NUL dropped, no end at a Ctrl-Z.
#pragma once

#include <string_view>

#include "textio/run/textfile.h"

namespace textio {

// The next bytes of a file open for reading, as many as one block holds:
// valid until the next call, empty at the end. A failure names the file.
std::string_view takeBytes(TextFile& file);

// The first CR, LF, NUL or Ctrl-Z in the bytes, or `to`: sixteen bytes at a
// time, for the line rules and for a reader that follows them.
const char* nextSpecial(const char* from, const char* to);

}  // namespace textio
