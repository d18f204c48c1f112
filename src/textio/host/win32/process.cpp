// The process on Windows: its wide command line, its options as Windows
// users write them, and the console it may have to itself.
#include "textio/host/process.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "textio/host/win32/names.h"
#include "textio/rules/windows_rules.h"

namespace textio {

// Wide arguments in code page 437, a wide mark for a character it lacks:
// the file system opens each by its own wide form.
std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  for (const std::wstring& argument : wideArguments()) arguments.push_back(narrowName(argument));
  return arguments;
}

bool patternMatchedNothing(std::string& pattern) {
  std::wstring unmatched = unmatchedPattern();
  pattern = narrowName(unmatched);
  return !unmatched.empty();
}

bool asksForHelp(std::string_view argument) {
  return argument == "--help" || windows::asksForHelpTheWindowsWay(argument);
}

bool isSystemOption(std::string_view argument) {
  return windows::looksLikeSlashOption(argument) &&
         ::GetFileAttributesW(wideName(argument).c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::string_view manualPointer() {
  return "The manual: quillmar.txt, beside quillmar.exe. quillmar /? shows this text.\n";
}

bool consoleOfItsOwn() { return aloneInConsole(); }

void awaitKeyInOwnConsole() {
  HANDLE keys = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (!aloneInConsole() || !::GetConsoleMode(keys, &mode)) return;
  static const wchar_t kLine[] = L"\r\nHit any key to return to system";
  DWORD written;
  ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), kLine, DWORD{std::size(kLine) - 1}, &written,
                  nullptr);
  ::FlushConsoleInputBuffer(keys);
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!::ReadConsoleInputW(keys, &record, 1, &n) || n == 0) return;
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    if (windows::keyOf(event.bKeyDown != 0, event.uChar.UnicodeChar, event.wVirtualKeyCode)) break;
  }
  ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
}

void writeBareOutput(std::string_view bytes) noexcept {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                     nullptr) ||
        n == 0)
      return;
    done += n;
  }
}

}  // namespace textio
