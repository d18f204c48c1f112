// A text file's buffered blocks, for the run's text files alone (textfile.cpp,
// text_lines.cpp, text_bytes.cpp): filled by reads, written out whole.
#pragma once

#include <string_view>

#include "textio/run/textfile.h"

namespace textio {

// Takes the file out of the run's table, without writing out its buffer.
void dropOpenFile(TextFile& file);
// Makes unread bytes available; false when none remain. Signals are looked
// at once per block, so no run of bytes, however long, keeps them waiting.
bool fill(TextFile& file);
// A write the disk cannot take closes the file, losing what is buffered;
// any other failed write leaves the file open to be written out again.
void writeBuffer(TextFile& file);
// Into the buffer, which goes out each time it is full.
void writeBytes(TextFile& file, std::string_view bytes);

}  // namespace textio
