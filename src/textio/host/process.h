// The process on its system: what comes before and after a run, and the
// system's own host for it. One implementation per platform in a folder of
// its own (host/posix with its platform file, host/win32).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/run/file_system.h"
#include "textio/run/signals.h"
#include "textio/run/terminal.h"

namespace textio {

// Sets the signal handlers (or the console's control handler), before
// anything else can fail. On POSIX they stay until the process exits; on
// Windows the control handler is removed at scope end.
struct ProcessGuard {
  ProcessGuard();
  ~ProcessGuard();  // NOLINT(performance-trivially-destructible): Windows has work to do
  ProcessGuard(const ProcessGuard&) = delete;
  ProcessGuard& operator=(const ProcessGuard&) = delete;
  // The error number when a signal or console event could not wake the
  // run's waits (no self-pipe, no event): the run then fails at its start.
  // 0 when all is in place.
  int failure() const { return failed; }

 private:
  int failed = 0;
};

// The system's file system.
std::unique_ptr<FileSystem> systemFiles();
// The system's terminal: it records once what the standard streams are and
// puts the keyboard in raw mode; it gives both back when it is destroyed.
std::unique_ptr<Terminal> systemTerminal();
// What the process's handlers record (ProcessGuard sets them).
std::unique_ptr<Signals> systemSignals();

// The command line's arguments as bytes of the names they give (on Windows
// code page 437, with a wide mark for each character it lacks, read from the
// wide command line, with each pattern that was not quoted given as the
// files it matches, as the shell does on POSIX).
std::vector<std::string> commandLineArguments(int argc, char** argv);
// A pattern of the command line that matched no file (Windows); false, on
// POSIX always, where the shell expands them.
bool patternMatchedNothing(std::string& pattern);
// Whether an argument asks for the usage: --help, and /?, /h and /help on
// Windows.
bool asksForHelp(std::string_view argument);
// Whether an argument is an option as this system writes them, besides a '-'
// and more: on Windows a '/' and more that names no existing path.
bool isSystemOption(std::string_view argument);
// Where the usage says the manual is.
std::string_view manualPointer();
// Whether the program has its console to itself (Terminal::consoleOfItsOwn),
// asked with no terminal made.
bool consoleOfItsOwn();
// Outside a run, such as after a mistake in the arguments: in a console of
// its own, "Hit any key to return to system" and one key.
void awaitKeyInOwnConsole();
// Bytes to standard output when there is no terminal to show them (no
// memory for one); never raises.
void writeBareOutput(std::string_view bytes) noexcept;
// Ends the process by the signal, once everything else is undone.
[[noreturn]] void endBySignal(int signal);

// Standard output carrying the work itself (a list, an answer), written by
// the C library: after a write of it failed with `err` (errno as the write
// left it), kOutputClosed when its reader went away, else the error number.
constexpr int kOutputClosed = -1;
int standardOutputError(int err);
// Ends the process as a program whose reader went away ends: on POSIX by
// SIGPIPE, which a shell shows as status 141; on Windows with status 141.
[[noreturn]] void endForClosedOutput();

}  // namespace textio
