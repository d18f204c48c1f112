/*
 * Moves a text file's bytes between its buffer and the file system, a block at a time. When
 * reading, start to end is unread, and fill reads again only once that is used up; when writing,
 * the bytes before end wait for writeBuffer. A call cut short by a signal is repeated after
 * attendToSignals.
 */
#include "textio/run/text_blocks.h"

#include <algorithm>
#include <cstring>

#include "textio/rules/unicode_text.h"
#include "textio/run/console_io.h"
#include "textio/run/interrupts.h"
#include "textio/run/session.h"

namespace textio {

void dropOpenFile(TextFile& file) {
  std::erase_if(file.session->files.opened, [&](const auto& f) { return f.get() == &file; });
}

bool fill(TextFile& file) {
  if (file.start < file.end) return true;
  if (file.textEnded) return false;
  Session& session = *file.session;
  if (session.signals.attentionPending()) attendToSignals(session);
  flushConsole(session, file.host.waits);  // no row gathered waits on the device, or for long
  std::size_t n = 0;
  HostAnswer answer;
  while ((answer = session.fileSystem.readFile(file.host, file.buffer.get(), file.capacity, n)) ==
         kCutShort)
    attendToSignals(session);
  failUnlessDone(answer, at::kReadBlock);
  // file.end is still the previous block's size here: after blocks of 4096 and 100 bytes, before
  // has grown by 4196, so before + start stays a position in the file.
  file.before += file.end;
  file.start = 0;
  file.end = n;
  if (n == 0) file.textEnded = true;
  return n > 0;
}

void writeBuffer(TextFile& file) {
  std::size_t done = 0;
  auto keepTheRest = [&] {
    std::memmove(file.buffer.get(), file.buffer.get() + done, file.end - done);
    file.end -= done;  // what is left to write out again
  };
  Session& session = *file.session;
  // No row gathered waits on the device; at an end a signal asked for, the
  // files go first, and the screen is shown as the run leaves it.
  if (file.host.waits && !session.signals.attentionPending()) flushConsole(session, true);
  try {
    HostAnswer answer;
    while ((answer = session.fileSystem.writeFile(file.host, file.buffer.get(), file.end, done)) ==
           kCutShort)
      attendToSignals(session);
    failUnlessDone(answer, at::kWriteBlock);
  } catch (const Failure& failure) {
    // Taken while the file is sure to exist: dropOpenFile below removes its entry from the table.
    session.files.tried = FileTable::Tried{file.name, file.tag};
    if (failure.number == kDiskFull) {
      dropOpenFile(file);
    } else {
      keepTheRest();
    }
    throw;
  } catch (const Interrupted&) {
    // A later close can then write what is left, without repeating the first done bytes.
    keepTheRest();
    throw;
  }
  file.end = 0;
}

namespace {

void writeAsTheyAre(TextFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    // A buffer just filled stays until more bytes come: with capacity 512 and end 500, 20 bytes go
    // in as 12, a write, then 8.
    if (file.end == file.capacity) writeBuffer(file);
    std::size_t n = std::min(bytes.size(), file.capacity - file.end);
    std::memcpy(file.buffer.get() + file.end, bytes.data(), n);
    file.end += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace

void writeBytes(TextFile& file, std::string_view bytes) {
  if (!file.utf8Text) return writeAsTheyAre(file, bytes);
  while (!bytes.empty()) {
    // Bytes below 0x80 go in as whole stretches; each higher one is converted alone.
    auto high = std::find_if(bytes.begin(), bytes.end(),
                             [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    auto plain = static_cast<std::size_t>(high - bytes.begin());
    writeAsTheyAre(file, bytes.substr(0, plain));
    bytes.remove_prefix(plain);
    if (bytes.empty()) return;
    writeAsTheyAre(file, utf8TextCharacter(static_cast<unsigned char>(bytes.front())));
    bytes.remove_prefix(1);
  }
}

}  // namespace textio
