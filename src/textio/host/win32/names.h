// Names between the wide file API and the program's code page 437 bytes, as
// the Windows files of the host share them, and the process's console.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textio {

// The wide name in code page 437, one byte for each UTF-16 unit the code
// page has, and a wide mark (windows_rules.h) for each other unit: never a
// letter like it (which could name another file), and never one '?' for
// two names.
std::string narrowName(const std::wstring& wide);
// The name as the wide file API takes it: its bytes in code page 437, its
// marks as the units they keep, its separators as Windows opens them
// (windows::separatorsForWindows).
std::wstring wideName(std::string_view name);

// The arguments of the process's wide command line, the program's name left
// out, each pattern that was not quoted (*.PRG) given as the files it
// matches, as Windows programs expand them.
std::vector<std::wstring> wideArguments();
// The first pattern that matched no file; empty when none.
std::wstring unmatchedPattern();

// No other process shares the console (started from Explorer, a shortcut or a drop).
bool aloneInConsole();

}  // namespace textio
