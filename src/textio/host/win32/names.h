// Names between the wide file API and the program's code page 437 bytes,
// shared by the Windows files of the device layer.
#pragma once

#include <string>

namespace textio {

// The wide name in code page 437, '?' for a character it lacks.
std::string narrowName(const std::wstring& wide);
// The name given on the command line is opened by its wide form.
void rememberWideName(const std::string& name, const std::wstring& wide);

}  // namespace textio
