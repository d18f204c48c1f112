// The console operations of a run, on its terminal. Updates are gathered:
// for a regular file into large blocks, elsewhere for at most a frame of the
// screen (console_io.cpp); what must be seen exactly (a prompt, a key wait,
// a signal, the end) goes out at once.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/run/host_answer.h"
#include "textio/run/session.h"

namespace textio {

// The run's console, for what its terminal is; room is set aside for a
// whole redraw, so that a report allocates nothing.
ConsoleModel consoleFor(Terminal& terminal);
// What the run makes of a terminal's answer, in one place: true to go on;
// false when a signal came first, or the terminal went away and that is
// taken for a hangup: attended to, and the caller asks again. Any other
// answer fails at `where`.
bool settled(Session& session, HostAnswer answer, Location where);
// Shows what the console holds; gathered bytes wait unless `now`, or their
// time is up. Called before any wait on a device, and once per block read,
// so that nothing gathered waits on a slow device or a long procedure.
void flushConsole(Session& session, bool now = false);
// Gives the terminal back below the last row written; never raises.
void leaveScreen(Session& session);

void clearScreen(Session& session);
void moveToColumn(Session& session, int n);
void printText(Session& session, std::initializer_list<std::string_view> texts);
void printLine(Session& session, std::initializer_list<std::string_view> texts);
std::string readTypedLine(Session& session);
// An answer given in place of the typing: shown as the typing would leave
// it, a wide mark as '?', and returned whole.
std::string showAnswer(Session& session, std::string_view answer);

}  // namespace textio
