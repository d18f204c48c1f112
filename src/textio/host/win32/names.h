// What the Windows files of the host share: names between the wide file API
// and the program's code page 437 bytes, and the process's console.
#pragma once

#include <string>

namespace textio {

// The wide name in code page 437, '?' for a character it lacks.
std::string narrowName(const std::wstring& wide);
// The name as the wide file API takes it: its code page 437 bytes widened,
// or, for the name given on the command line, the wide form it came in.
std::wstring wideName(const std::string& name);
// The name given on the command line is opened by its wide form.
void rememberWideName(const std::string& name, const std::wstring& wide);
// No other process shares the console (started from Explorer, a shortcut or a drop).
bool aloneInConsole();

}  // namespace textio
