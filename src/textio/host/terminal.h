// The terminal device: what the standard streams are, the keyboard's mode for
// the run, the signals (or console events) the run attends to, and the raw
// reads and writes of the standard streams. No console rule lives here, and
// nothing here acts on a signal: a call that a signal cut short answers so,
// and its caller attends (interrupts.h). One implementation per platform
// in a folder of its own (host/posix, host/win32).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textio/rules/console.h"
#include "textio/rules/errors.h"

namespace textio {

// Sets the signal handlers (or the console's control handler) and the memory
// reserve, before anything else can fail or allocate; undoes them at scope end.
struct ProcessGuard {
  ProcessGuard();
  ~ProcessGuard();
  ProcessGuard(const ProcessGuard&) = delete;
  ProcessGuard& operator=(const ProcessGuard&) = delete;
};

// Holds the terminal for the run: records once what the standard streams
// are, then puts the keyboard in raw mode; it undoes it when it goes out of
// scope.
struct TerminalSession {
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
};

// The command line's arguments as bytes of the names they give (on Windows
// code page 437, read from the wide command line).
std::vector<std::string> commandLineArguments(int argc, char** argv);
// Whether an argument asks for the usage: --help, and /? on Windows.
bool asksForHelp(std::string_view argument);

// The program has its console to itself (Windows, started from Explorer, a
// shortcut or a drop): its rows would vanish with it, so every end waits for
// a key. Never so on POSIX.
bool consoleOfItsOwn();
// Outside a run, such as after a mistake in the arguments: in a console of
// its own, "Hit any key to return to system" and one key.
void awaitKeyInOwnConsole();

bool inputIsTerminal();
OutputTraits outputTraits();
// Standard output is a regular file: its bytes may be gathered.
bool outputIsRegularFile();

// Writes the bytes to standard output and empties them; raises on failure.
// False when a signal came first: what is left to write stays in `bytes`.
bool writeOutput(std::string& bytes, Location where);
// Writes what it can, for the ends of a run; never raises.
void writeOutputIfPossible(std::string_view bytes);

constexpr int kNoByte = -1;           // none arrived in the time given
constexpr int kInterruptedByte = -2;  // a signal came first
// One byte of standard input, or one of the two answers above (`waitMs` -1:
// no limit). The end of the input is error 62 at `where`.
int readInputByte(int waitMs, Location where);
// One key of the keyboard; a key's sequence is read whole. False when a
// signal came first.
bool readKey(Key& key);
void discardTypeahead();
// False when a signal cut the pause short.
bool pauseBriefly();

// What the signal handlers recorded since the last call.
struct PendingSignals {
  int ending = 0;    // a signal that ends the run
  int stopping = 0;  // a signal that stops the process
  bool resumed = false;
  bool resized = false;
};
PendingSignals takeSignals();
// Gives the keyboard back, stops the process by the signal, and takes the
// keyboard again once the process continues.
void stopProcess(int signal);
// Ends the process by the signal, once everything else is undone.
[[noreturn]] void endBySignal(int signal);

}  // namespace textio
