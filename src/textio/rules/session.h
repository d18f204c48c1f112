// What one run holds: its host's file system and terminal, the files it has
// open and has written, and its console. Nothing of a run outlives it.
#pragma once

#include "textio/host/hostfile.h"
#include "textio/host/terminal.h"
#include "textio/rules/console.h"
#include "textio/rules/textfile.h"

namespace textio {

struct Session {
  FileSystem& fileSystem;
  Terminal& terminal;
  Console console;
  FileTable files;
};

}  // namespace textio
