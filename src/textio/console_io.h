// The console operations of the run, on the process's own console: each
// update goes out to standard output in one write.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/console.h"

namespace textio {

Console& processConsole();
void flushConsole();

void clearScreen();
void moveToColumn(int n);
void printText(std::initializer_list<std::string_view> texts);
void printLine(std::initializer_list<std::string_view> texts);
std::string readTypedLine();

}  // namespace textio
