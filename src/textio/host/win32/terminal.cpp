// The terminal on Windows: the console API, a console control handler in
// place of signals. The screen's escape sequences (vt_codes.cpp) are carried
// out here by console calls, so the screen is the same on every Windows
// console, with or without virtual-terminal processing.
#include "textio/host/terminal.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/host/hostfile.h"
#include "textio/host/wait.h"
#include "textio/host/win32/names.h"
#include "textio/rules/windows_rules.h"

namespace textio {

namespace {

constexpr DWORD kPauseMs = 300;
constexpr int kConsoleClosed = 1;              // the ending "signal" of a closed console
constexpr DWORD kEndedByConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
bool inputConsole = false;
bool outputRegular = false;
OutputTraits traits;
DWORD savedInputMode = 0;
DWORD savedOutputMode = 0;
UINT savedOutputCodePage = 0;
bool inputModeSet = false;
bool outputModeSet = false;
WORD ownAttribute = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// Set by the control handler's thread, taken by the run. The flags are set
// before the event, and the run resets the event before it reads them, so
// no event is lost between the two.
std::atomic<int> endingEvent{0};
std::atomic<bool> breakPressed{false};
std::atomic<bool> resized{false};
HANDLE attention = nullptr;  // set when the run has something to attend to
HANDLE runEnded = nullptr;   // set when the run has written out its files
HANDLE runThread = nullptr;  // whose blocking call a closed console cancels
bool handlerSet = false;

// Ctrl-C and Ctrl-Break never stop the run; a closed console, a logoff or a
// shutdown ends it as a hangup does, once its files are written out.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return TRUE;
    case CTRL_BREAK_EVENT:
      breakPressed = true;
      ::SetEvent(attention);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      endingEvent = kConsoleClosed;
      ::SetEvent(attention);
      if (runThread != nullptr) ::CancelSynchronousIo(runThread);  // a read of a pipe
      ::WaitForSingleObject(runEnded, 4000);  // the system ends the process after this
      return TRUE;
    default: return FALSE;
  }
}

void readSize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(output, &info)) return;
  traits.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  traits.columns = info.srWindow.Right - info.srWindow.Left + 1;
}

void takeConsoleOutput() {
  DWORD mode;
  traits.terminal = ::GetConsoleMode(output, &mode) != 0;
  if (!traits.terminal) return;
  savedOutputMode = mode;
  outputModeSet = true;
  // The screen's rules wrap at column 80 themselves: the console does not.
  DWORD screenMode =
      (mode | ENABLE_PROCESSED_OUTPUT) &
      ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  traits.addressable = ::SetConsoleMode(output, screenMode) != 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(output, &info)) ownAttribute = info.wAttributes;
  savedOutputCodePage = ::GetConsoleOutputCP();
  traits.utf8 = ::SetConsoleOutputCP(CP_UTF8) != 0;
  const char* noColour = std::getenv("NO_COLOR");
  traits.colour = noColour == nullptr || *noColour == '\0';
  readSize();
  // Plain lines on a console too small for the screen wrap as a terminal
  // does, so that no typed character is lost.
  if (traits.addressable && displayFor(traits) == Display::kLines)
    ::SetConsoleMode(output, screenMode | ENABLE_WRAP_AT_EOL_OUTPUT);
}

void takeConsoleInput() {
  inputConsole = ::GetConsoleMode(input, &savedInputMode) != 0;
  if (!inputConsole) return;
  // Keys one at a time, no echo, Ctrl-C a key like any other.
  inputModeSet = ::SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) != 0;
}

// Carries out the screen's bytes on the console: text, CR, LF, BEL and the
// few sequences of vt_codes.cpp.
struct ConsoleScreen {
  WORD attribute = ownAttribute;
  int regionTop = 0, regionBottom = -1;  // rows of the window; -1: no region
  std::string text;                      // UTF-8 not yet written

  // The window, the cursor and the buffer's width, as the console has them now.
  static CONSOLE_SCREEN_BUFFER_INFO state() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(output, &info);
    return info;
  }
  static SMALL_RECT window() { return state().srWindow; }
  void flushText() {
    if (text.empty()) return;
    int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
    DWORD written;
    if (!::WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
      fail(hostWriteError(static_cast<int>(::GetLastError())), at::kConsoleWrite);
    text.clear();
  }
  void moveTo(int row, int column) {  // 1-based, in the window
    SMALL_RECT w = window();
    COORD at{static_cast<SHORT>(column - 1), static_cast<SHORT>(w.Top + row - 1)};
    ::SetConsoleCursorPosition(output, at);
  }
  void blank(COORD from, DWORD cells) {
    DWORD done;
    ::FillConsoleOutputCharacterW(output, L' ', cells, from, &done);
    ::FillConsoleOutputAttribute(output, attribute, cells, from, &done);
  }
  void eraseFrom(COORD from) {
    CONSOLE_SCREEN_BUFFER_INFO info = state();
    DWORD width = static_cast<DWORD>(info.dwSize.X);
    DWORD rows = static_cast<DWORD>(info.srWindow.Bottom - from.Y) + 1;
    blank(from, rows * width - static_cast<DWORD>(from.X));
  }
  void scrollRegionUp() {
    SMALL_RECT w = window();
    SMALL_RECT moved{0, static_cast<SHORT>(w.Top + regionTop + 1), static_cast<SHORT>(w.Right),
                     static_cast<SHORT>(w.Top + regionBottom)};
    COORD to{0, static_cast<SHORT>(w.Top + regionTop)};
    CHAR_INFO fill;
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = attribute;
    ::ScrollConsoleScreenBufferW(output, &moved, nullptr, to, &fill);
  }
  void lineFeed() {
    CONSOLE_SCREEN_BUFFER_INFO info = state();
    COORD at = info.dwCursorPosition;
    SMALL_RECT w = info.srWindow;
    if (regionBottom >= 0 && at.Y == w.Top + regionBottom) {
      scrollRegionUp();
    } else if (at.Y >= w.Bottom) {
      text += '\n';  // the console moves its window down
      flushText();
    } else {
      ::SetConsoleCursorPosition(output, COORD{at.X, static_cast<SHORT>(at.Y + 1)});
    }
  }
  void showCursor(bool shown) {
    CONSOLE_CURSOR_INFO info;
    if (::GetConsoleCursorInfo(output, &info)) {
      info.bVisible = shown;
      ::SetConsoleCursorInfo(output, &info);
    }
  }
  void sequence(char final, const std::string& parameters) {
    int numbers[2] = {0, 0};
    int count = 0;
    for (char c : parameters) {
      if (c == ';' && count < 1) ++count;
      if (c >= '0' && c <= '9') numbers[count] = numbers[count] * 10 + (c - '0');
    }
    switch (final) {
      case 'H': moveTo(std::max(numbers[0], 1), std::max(numbers[1], 1)); break;
      case 'J':
        eraseFrom(parameters == "2" ? COORD{0, window().Top} : state().dwCursorPosition);
        break;
      case 'r':
        regionTop = parameters.empty() ? 0 : numbers[0] - 1;
        regionBottom = parameters.empty() ? -1 : numbers[1] - 1;
        moveTo(1, 1);
        break;
      case 'm':
        attribute = parameters == "0;37;40"
                        ? static_cast<WORD>(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE)
                        : ownAttribute;
        ::SetConsoleTextAttribute(output, attribute);
        break;
      case 'h':
      case 'l': showCursor(final == 'h'); break;
    }
  }
  void render(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size()) {
        flushText();
        if (bytes[++i] == 'D') {
          lineFeed();
          continue;
        }
        std::string parameters;
        while (++i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E))
          if (bytes[i] != '?') parameters += bytes[i];
        if (i < bytes.size()) sequence(bytes[i], parameters);
      } else if (c == '\n') {
        flushText();
        lineFeed();
      } else {
        text += c;  // CR and BEL the console carries out itself
      }
    }
    flushText();
  }
};

ConsoleScreen& consoleScreen() {
  static ConsoleScreen screen;
  return screen;
}

}  // namespace

// Without its events the handler can still keep Ctrl-C from ending the
// run; a closed console then ends it without the files written out.
ProcessGuard::ProcessGuard() {
  attention = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                         &runThread, 0, FALSE, DUPLICATE_SAME_ACCESS))
    runThread = nullptr;
  handlerSet = ::SetConsoleCtrlHandler(onControl, TRUE) != 0;
}

ProcessGuard::~ProcessGuard() {
  if (handlerSet) ::SetConsoleCtrlHandler(onControl, FALSE);
  handlerSet = false;
  if (runEnded != nullptr) ::SetEvent(runEnded);
}

TerminalSession::TerminalSession() {
  input = ::GetStdHandle(STD_INPUT_HANDLE);
  output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  outputRegular = ::GetFileType(output) == FILE_TYPE_DISK;
  takeConsoleOutput();
  takeConsoleInput();
}

TerminalSession::~TerminalSession() {
  if (inputModeSet) ::SetConsoleMode(input, savedInputMode);
  if (outputModeSet) ::SetConsoleMode(output, savedOutputMode);
  if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
}

Waited waitFor(std::intptr_t handle, bool writing, int waitMs, bool wakeOnSignal) {
  DWORD limit = waitMs < 0 ? INFINITE : static_cast<DWORD>(waitMs);
  if (wakeOnSignal && attentionPending()) return Waited::kInterrupted;
  // Writes are not waited for: they block in the call, which the handler cancels.
  if (writing) return Waited::kReady;
  if (handle == kNoDevice) {
    bool signalled = wakeOnSignal && attention != nullptr;
    if (!signalled) ::Sleep(limit);
    return signalled && ::WaitForSingleObject(attention, limit) == WAIT_OBJECT_0
               ? Waited::kInterrupted
               : Waited::kTimedOut;
  }
  HANDLE handles[] = {reinterpret_cast<HANDLE>(handle), attention};
  DWORD count = wakeOnSignal && attention != nullptr ? 2 : 1;
  DWORD woke = ::WaitForMultipleObjects(count, handles, FALSE, limit);
  if (woke == WAIT_OBJECT_0 + 1) return Waited::kInterrupted;
  if (woke == WAIT_TIMEOUT) return Waited::kTimedOut;
  return Waited::kReady;  // also WAIT_FAILED: the call that follows tells what is wrong
}

// Ctrl-Break matters only at the prompt, where the key read takes it.
bool attentionPending() { return endingEvent != 0 || resized; }

// Wide arguments in code page 437, '?' for a character it lacks; each is
// remembered with its wide form, so that the file is opened as it was named.
std::vector<std::string> commandLineArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    std::wstring argument(wide[i]);
    arguments.push_back(narrowName(argument));
    rememberWideName(arguments.back(), argument);
  }
  if (wide != nullptr) ::LocalFree(wide);
  return arguments;
}

bool asksForHelp(std::string_view argument) { return argument == "--help" || argument == "/?"; }

bool consoleOfItsOwn() {
  static const bool own = [] {
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1;
  }();
  return own;
}

void awaitKeyInOwnConsole() {
  HANDLE keys = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (!consoleOfItsOwn() || !::GetConsoleMode(keys, &mode)) return;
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

bool inputIsTerminal() { return inputConsole; }

OutputTraits outputTraits() {
  if (traits.terminal) readSize();
  return traits;
}

bool outputIsRegularFile() { return outputRegular; }

bool writeOutput(std::string& bytes, Location where) {
  if (traits.addressable) {
    try {
      consoleScreen().render(bytes);
    } catch (const Failure&) {
      bytes.clear();
      throw;
    }
    bytes.clear();
    return true;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    BOOL written = ::WriteFile(output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                               &n, nullptr);
    if (!written && ::GetLastError() == ERROR_OPERATION_ABORTED) {
      bytes.erase(0, done);
      return false;
    }
    if (!written || n == 0) {
      int error = written ? kDiskFull : hostWriteError(static_cast<int>(::GetLastError()));
      bytes.clear();
      fail(error, where);
    }
    done += n;
  }
  bytes.clear();
  return true;
}

void writeOutputIfPossible(std::string_view bytes) {
  if (traits.addressable) {
    try {
      consoleScreen().render(bytes);
    } catch (...) {
    }
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                     nullptr) ||
        n == 0)
      return;
    done += n;
  }
}

// A redirected standard input is a file or a pipe: a read of a pipe is
// cancelled by a closed console.
int readInputByte(int waitMs, Location where) {
  if (attentionPending()) return kInterruptedByte;
  if (waitMs >= 0 && ::WaitForSingleObject(input, static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0)
    return kNoByte;
  unsigned char byte;
  DWORD n = 0;
  BOOL read = ::ReadFile(input, &byte, 1, &n, nullptr);
  if (read && n == 1) return byte;
  DWORD error = read ? ERROR_HANDLE_EOF : ::GetLastError();
  if (error == ERROR_OPERATION_ABORTED) return kInterruptedByte;
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) fail(kInputPastEnd, where);
  fail(hostReadError(static_cast<int>(error)), where);
}

bool readKey(Key& key) {
  for (;;) {
    if (breakPressed.exchange(false)) {  // Ctrl-Break rings
      key = {KeyKind::kNoCharacter};
      return true;
    }
    if (waitFor(reinterpret_cast<std::intptr_t>(input), false, -1) == Waited::kInterrupted) {
      if (breakPressed) continue;
      return false;
    }
    INPUT_RECORD record;
    DWORD n = 0;
    if (!::PeekConsoleInputW(input, &record, 1, &n) || n == 0) continue;
    if (!::ReadConsoleInputW(input, &record, 1, &n))
      fail(hostReadError(static_cast<int>(::GetLastError())), at::kKeyRead);
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized = true;
      return false;
    }
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    std::optional<Key> pressed =
        windows::keyOf(event.bKeyDown != 0, event.uChar.UnicodeChar, event.wVirtualKeyCode);
    if (pressed) {
      key = *pressed;
      return true;
    }
  }
}

void discardTypeahead() {
  breakPressed = false;
  if (inputConsole) ::FlushConsoleInputBuffer(input);
}

bool pauseBriefly() { return waitFor(kNoDevice, false, kPauseMs) != Waited::kInterrupted; }

PendingSignals takeSignals() {
  if (attention != nullptr) ::ResetEvent(attention);  // first: a later event sets it again
  PendingSignals pending;
  pending.ending = endingEvent;  // stays set: every later wait answers at once
  pending.resized = resized.exchange(false);
  if (pending.ending != 0 && attention != nullptr) ::SetEvent(attention);
  return pending;
}

void stopProcess(int) {}  // no job control on Windows

void endBySignal(int) {
  ::SetEvent(runEnded);
  ::ExitProcess(kEndedByConsole);
}

}  // namespace textio
