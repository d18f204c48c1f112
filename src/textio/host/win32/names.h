// Names between the wide file API and the program's code page 437 bytes, as
// the Windows files of the host share them, and the process's console.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace textio {

// The wide name in code page 437, one byte for each UTF-16 unit: '?' for a
// character the code page lacks, never a letter like it (which could name
// another file).
std::string narrowName(const std::wstring& wide);

// The arguments of the process's wide command line, the program's name left
// out, each pattern that was not quoted (*.PRG) given as the files it
// matches, as Windows programs expand them.
std::vector<std::wstring> wideArguments();
// The first pattern that matched no file; empty when none.
std::wstring unmatchedPattern();

// The wide forms of names, kept as the system gave them (an argument, a full
// path), so that such a name, and a name made from its start (the drop
// folder), is opened as it was named.
class WideNames {
 public:
  // With the command line's arguments kept.
  static WideNames ofCommandLine();
  void remember(const std::string& name, const std::wstring& wide);
  // The name as the wide file API takes it: its code page 437 bytes
  // widened, but for what it shares with the start of a name kept, which
  // keeps the wide characters it came in.
  std::wstring wide(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, std::wstring>> kept;  // of the same length each
};

// No other process shares the console (started from Explorer, a shortcut or a drop).
bool aloneInConsole();

}  // namespace textio
