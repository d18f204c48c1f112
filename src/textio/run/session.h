// What one run holds: its host's file system and terminal, the files it has
// open and has written, and its console. Nothing of a run outlives it.
#pragma once

#include <cstdint>

#include "textio/rules/console.h"
#include "textio/run/file_system.h"
#include "textio/run/signals.h"
#include "textio/run/terminal.h"
#include "textio/run/textfile.h"

namespace textio {

struct Session {
  FileSystem& fileSystem;
  Terminal& terminal;
  Signals& signals;
  ConsoleModel console;
  FileTable files;
  // When the console last showed its rows (Terminal::milliseconds).
  std::int64_t consoleShownAt = INT64_MIN;
};

}  // namespace textio
