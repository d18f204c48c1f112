// What one run holds: its host's file system and terminal, the files it has
// open and has written, and its console. Nothing of a run outlives it.
#pragma once

#include <cstdint>
#include <functional>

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
  // The key wait at the run's end, where it has one; a command of several
  // runs keeps it for its last, which shows first what the others did.
  bool waitsForKey = true;
  std::function<void(Session&)> beforeKeyWait = {};
  // When the console last showed its rows (Terminal::milliseconds).
  std::int64_t consoleShownAt = INT64_MIN;
};

}  // namespace textio
