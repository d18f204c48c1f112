// The console operations of the run, on the process's own console: each
// update goes out to standard output in one write, except that bytes for a
// regular file are gathered into large blocks.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/rules/console.h"

namespace textio {

Console& processConsole();
// Writes what the console holds; gathered bytes wait unless `now`.
void flushConsole(bool now = false);
// Gives the terminal back below the last row written; never raises.
void leaveScreen();

void clearScreen();
void moveToColumn(int n);
void printText(std::initializer_list<std::string_view> texts);
void printLine(std::initializer_list<std::string_view> texts);
std::string readTypedLine();
// An answer given in place of the typing: shown as the typing would leave
// it, and returned whole.
std::string showAnswer(std::string_view answer);

}  // namespace textio
