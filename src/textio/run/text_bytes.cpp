/*
 * Hands out the unread part of the buffer as a view and marks it read, so the next fill may
 * overwrite it.
 */
#include "textio/run/text_bytes.h"

#include "textio/run/session.h"
#include "textio/run/text_blocks.h"

namespace textio {

std::string_view takeBytes(TextFile& file) {
  try {
    if (!fill(file)) return {};
  } catch (const Failure&) {
    file.session->files.tried = FileTable::Tried{file.name, file.tag};
    throw;
  }
  std::string_view bytes(file.buffer.get() + file.start, file.end - file.start);
  file.start = file.end;
  return bytes;
}

}  // namespace textio
