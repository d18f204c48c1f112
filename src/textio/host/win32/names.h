// What the Windows files of the host share: names between the wide file API
// and the program's code page 437 bytes, and the process's console.
#pragma once

#include <string>

namespace textio {

// The wide name in code page 437, one byte for each UTF-16 unit: '?' for a
// character the code page lacks.
std::string narrowName(const std::wstring& wide);
// The name as the wide file API takes it: its code page 437 bytes widened,
// but for what it shares with the start of a name remembered below, which
// keeps the wide characters it came in.
std::wstring wideName(const std::string& name);
// A name the system gave in wide characters (an argument, a full path), so
// that it, and a name made from its start (the drop folder), is opened as
// it was named.
void rememberWideName(const std::string& name, const std::wstring& wide);
// No other process shares the console (started from Explorer, a shortcut or a drop).
bool aloneInConsole();

}  // namespace textio
