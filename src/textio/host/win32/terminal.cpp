// The terminal on Windows: the console API, a console control handler in
// place of signals. The screen's operations are carried out by console
// calls, so the screen is the same on every Windows console, with or without
// virtual-terminal processing.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/host/win32/names.h"
#include "textio/rules/glyphs.h"
#include "textio/rules/host_errors.h"
#include "textio/rules/vt_render.h"
#include "textio/rules/windows_rules.h"
#include "textio/run/process.h"
#include "textio/run/wait.h"

namespace textio {

namespace {

constexpr DWORD kPauseMs = 300;
constexpr int kConsoleClosed = 1;              // the ending "signal" of a closed console
constexpr DWORD kEndedByConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT
constexpr WORD kGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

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

int errorOf(DWORD code) { return windowsErrorNumber(code); }

// The console's wide characters for the console's bytes.
std::array<wchar_t, 256> wideGlyphs() {
  std::array<wchar_t, 256> wide{};
  for (int byte = 0; byte < 256; ++byte) {
    std::string_view glyph = utf8Glyph(static_cast<unsigned char>(byte));
    ::MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), &wide[byte], 1);
  }
  return wide;
}

// Carries out the screen's operations by console calls. An update's cells
// are drawn into a copy of the 80x25 screen at the window's top and written
// with one WriteConsoleOutputW; then the cursor is placed and shown or hidden.
class ConsoleScreen {
 public:
  ConsoleScreen(HANDLE output, WORD own) : output(output), own(own), attribute(own) {}
  void show(const Frame& frame);

 private:
  static constexpr int kWidth = 80, kHeight = 25;
  CHAR_INFO& cell(int row, int column) { return cells[(row - 1) * kWidth + column - 1]; }
  void touch(int from, int to) {
    dirtyTop = std::min(dirtyTop, from);
    dirtyBottom = std::max(dirtyBottom, to);
  }
  void blankRows(int from, int to, WORD colours);
  void draw(std::string_view bytes);
  void clear(int paintedRows, bool colour);
  void scrollUp();
  void writeCells();
  void leave(int lastRow);
  void placeCursor();

  HANDLE output;
  WORD own;
  WORD attribute;
  std::array<wchar_t, 256> glyphs = wideGlyphs();
  std::array<CHAR_INFO, kWidth * kHeight> cells{};
  int top = 0;  // the window's first row in the buffer
  int row = 1, column = 1;
  int dirtyTop = kHeight + 1, dirtyBottom = 0;
  bool cursorShown = true;
  bool cursorChanged = false;
  bool bell = false;
};

void ConsoleScreen::blankRows(int from, int to, WORD colours) {
  for (int r = from; r <= to; ++r)
    for (int c = 1; c <= kWidth; ++c) cell(r, c) = CHAR_INFO{{L' '}, colours};
}

void ConsoleScreen::draw(std::string_view bytes) {
  for (char byte : bytes) {
    cell(row, column) = CHAR_INFO{{glyphs[static_cast<unsigned char>(byte)]}, attribute};
    touch(row, row);
    if (column < kWidth) ++column;
  }
}

// The whole window is blanked in the console's own colours, then the
// screen's rows are painted.
void ConsoleScreen::clear(int paintedRows, bool colour) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output, &info);
  DWORD width = static_cast<DWORD>(info.dwSize.X);
  DWORD rows = static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
  COORD from{0, info.srWindow.Top};
  DWORD done;
  ::FillConsoleOutputCharacterW(output, L' ', rows * width, from, &done);
  ::FillConsoleOutputAttribute(output, own, rows * width, from, &done);
  top = info.srWindow.Top;
  attribute = colour ? kGreyOnBlack : own;
  blankRows(1, kHeight, own);
  blankRows(1, paintedRows, attribute);
  dirtyTop = kHeight + 1;
  dirtyBottom = 0;
  touch(1, paintedRows);
  cursorShown = false;
  cursorChanged = true;
}

void ConsoleScreen::scrollUp() {
  std::move(cells.begin() + kWidth, cells.begin() + 24 * kWidth, cells.begin());
  blankRows(24, 24, attribute);
  touch(1, 24);
  column = 1;
}

void ConsoleScreen::writeCells() {
  if (dirtyTop > dirtyBottom) return;
  SMALL_RECT area{0, static_cast<SHORT>(top + dirtyTop - 1), kWidth - 1,
                  static_cast<SHORT>(top + dirtyBottom - 1)};
  COORD size{kWidth, kHeight};
  COORD from{0, static_cast<SHORT>(dirtyTop - 1)};
  dirtyTop = kHeight + 1;
  dirtyBottom = 0;
  if (!::WriteConsoleOutputW(output, cells.data(), size, from, &area))
    fail(errorOf(::GetLastError()), at::kConsoleWrite);
}

// A line end from the last row written, so that the console moves its
// window when that row is its last; then all below is erased.
void ConsoleScreen::leave(int lastRow) {
  writeCells();
  ::SetConsoleTextAttribute(output, own);
  ::SetConsoleCursorPosition(output, COORD{0, static_cast<SHORT>(top + lastRow - 1)});
  DWORD done;
  ::WriteConsoleW(output, L"\r\n", 2, &done, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output, &info);
  DWORD width = static_cast<DWORD>(info.dwSize.X);
  DWORD rows = static_cast<DWORD>(info.srWindow.Bottom - info.dwCursorPosition.Y + 1);
  ::FillConsoleOutputCharacterW(output, L' ', rows * width, info.dwCursorPosition, &done);
  ::FillConsoleOutputAttribute(output, own, rows * width, info.dwCursorPosition, &done);
  cursorShown = true;
  cursorChanged = true;
  row = 0;  // the cursor is the console's again
}

void ConsoleScreen::placeCursor() {
  if (row > 0)
    ::SetConsoleCursorPosition(
        output, COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(top + row - 1)});
  if (!cursorChanged) return;
  CONSOLE_CURSOR_INFO info;
  if (::GetConsoleCursorInfo(output, &info)) {
    info.bVisible = cursorShown;
    ::SetConsoleCursorInfo(output, &info);
  }
  cursorChanged = false;
}

void ConsoleScreen::show(const Frame& frame) {
  for (const ScreenOp& op : frame.ops) {
    switch (op.kind) {
      case ScreenOpKind::kGlyphs:
      case ScreenOpKind::kBytes: draw(frame.textOf(op)); break;
      case ScreenOpKind::kMove:
        row = std::clamp(op.row, 1, kHeight);
        column = std::clamp(op.column, 1, kWidth);
        break;
      case ScreenOpKind::kClear: clear(op.row, op.on); break;
      case ScreenOpKind::kScrollUp: scrollUp(); break;
      case ScreenOpKind::kCursor:
        cursorShown = op.on;
        cursorChanged = true;
        break;
      case ScreenOpKind::kBell: bell = true; break;
      case ScreenOpKind::kEraseBack: break;  // plain lines only
      case ScreenOpKind::kLeave: leave(op.row); break;
    }
  }
  writeCells();
  placeCursor();
  if (bell) {
    DWORD done;
    ::WriteConsoleW(output, L"\a", 1, &done, nullptr);
    bell = false;
  }
}

class Win32Terminal final : public Terminal {
 public:
  Win32Terminal();
  ~Win32Terminal() override;
  Win32Terminal(const Win32Terminal&) = delete;
  Win32Terminal& operator=(const Win32Terminal&) = delete;

  bool inputIsTerminal() override { return inputConsole; }
  OutputTraits outputTraits() override {
    if (traits.terminal) readSize();
    return traits;
  }
  bool outputIsRegularFile() override { return outputRegular; }
  bool consoleOfItsOwn() override { return aloneInConsole(); }
  bool show(Frame& frame, Location where) override;
  void showIfPossible(Frame& frame) noexcept override;
  int readInputByte(int waitMs, Location where) override;
  bool readKey(Key& key) override;
  void discardTypeahead() override;
  bool pauseBriefly() override;
  bool attentionPending() override { return textio::attentionPending(); }
  PendingSignals takeSignals() override;
  void stopProcess(int) override {}  // no job control on Windows
  void retakeKeyboard() override {}

 private:
  void readSize();
  void takeConsoleOutput();
  void takeConsoleInput();
  void writeText(const Frame& frame);
  void writeWide();
  void eraseBack();
  bool writeStream(Location where);

  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  bool inputConsole = false;
  bool outputRegular = false;
  OutputTraits traits;
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  UINT savedOutputCodePage = 0;
  bool inputModeSet = false;
  bool outputModeSet = false;
  WORD ownAttribute = kGreyOnBlack;
  std::optional<ConsoleScreen> screen;  // the console shows the 80x25 screen
  std::array<wchar_t, 256> glyphs = wideGlyphs();
  std::wstring wide;      // plain lines on the console
  std::string unwritten;  // a stream's bytes not yet taken
};

}  // namespace

void Win32Terminal::readSize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(output, &info)) return;
  traits.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  traits.columns = info.srWindow.Right - info.srWindow.Left + 1;
}

void Win32Terminal::takeConsoleOutput() {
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

void Win32Terminal::takeConsoleInput() {
  inputConsole = ::GetConsoleMode(input, &savedInputMode) != 0;
  if (!inputConsole) return;
  // Keys one at a time, no echo, Ctrl-C a key like any other.
  inputModeSet = ::SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) != 0;
}

Win32Terminal::Win32Terminal() {
  outputRegular = ::GetFileType(output) == FILE_TYPE_DISK;
  takeConsoleOutput();
  takeConsoleInput();
  if (traits.addressable && displayFor(traits) == Display::kScreen)
    screen.emplace(output, ownAttribute);
  unwritten.reserve(128 * 1024);
  wide.reserve(64 * 1024);
}

Win32Terminal::~Win32Terminal() {
  if (inputModeSet) ::SetConsoleMode(input, savedInputMode);
  if (outputModeSet) ::SetConsoleMode(output, savedOutputMode);
  if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
}

// Plain lines on the console: glyphs and bytes as wide characters, in one
// write but for each step back, which the console's cursor places.
void Win32Terminal::writeText(const Frame& frame) {
  wide.clear();
  for (const ScreenOp& op : frame.ops) {
    if (op.kind == ScreenOpKind::kBell) wide += L'\a';
    if (op.kind == ScreenOpKind::kGlyphs)
      for (char byte : frame.textOf(op)) wide += glyphs[static_cast<unsigned char>(byte)];
    if (op.kind == ScreenOpKind::kBytes)
      for (char byte : frame.textOf(op))
        wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    if (op.kind == ScreenOpKind::kEraseBack) {
      writeWide();
      eraseBack();
    }
  }
  writeWide();
}

void Win32Terminal::writeWide() {
  DWORD written;
  if (!wide.empty() &&
      !::WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
    fail(errorOf(::GetLastError()), at::kConsoleWrite);
  wide.clear();
}

// "\b" never leaves its row: from a row's first cell the step back is to the
// last cell of the row above, where the typed line wrapped.
void Win32Terminal::eraseBack() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(output, &info))
    fail(errorOf(::GetLastError()), at::kConsoleWrite);
  COORD back = info.dwCursorPosition;
  if (back.X > 0) {
    --back.X;
  } else if (back.Y > 0) {
    back.X = static_cast<SHORT>(info.dwSize.X - 1);
    --back.Y;
  }
  DWORD written;
  if (!::SetConsoleCursorPosition(output, back) ||
      !::WriteConsoleW(output, L" ", 1, &written, nullptr) ||
      !::SetConsoleCursorPosition(output, back))
    fail(errorOf(::GetLastError()), at::kConsoleWrite);
}

// A redirected standard output: the stream's bytes. A closed console
// cancels a write to a pipe, which then answers "interrupted".
bool Win32Terminal::writeStream(Location where) {
  std::size_t done = 0;
  while (done < unwritten.size()) {
    DWORD n = 0;
    BOOL written = ::WriteFile(output, unwritten.data() + done,
                               static_cast<DWORD>(unwritten.size() - done), &n, nullptr);
    if (!written && ::GetLastError() == ERROR_OPERATION_ABORTED) {
      unwritten.erase(0, done);
      return false;
    }
    if (!written || n == 0) {
      int error = written ? kDiskFull : errorOf(::GetLastError());
      unwritten.clear();
      fail(error, where);
    }
    done += n;
  }
  unwritten.clear();
  return true;
}

bool Win32Terminal::show(Frame& frame, Location where) {
  if (traits.terminal) {
    try {
      if (screen)
        screen->show(frame);
      else
        writeText(frame);
    } catch (const Failure&) {
      frame.clear();
      throw;
    }
    frame.clear();
    return true;
  }
  renderVt(frame, false, unwritten);
  frame.clear();
  return writeStream(where);
}

void Win32Terminal::showIfPossible(Frame& frame) noexcept {
  try {
    if (!traits.terminal) {
      renderVt(frame, false, unwritten);
      frame.clear();
      writeStream(at::kConsoleWrite);
      return;
    }
    show(frame, at::kConsoleWrite);
  } catch (...) {
  }
  frame.clear();
  unwritten.clear();
}

// A redirected standard input is a file or a pipe: a read of a pipe is
// cancelled by a closed console.
int Win32Terminal::readInputByte(int waitMs, Location where) {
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
  fail(errorOf(error), where);
}

bool Win32Terminal::readKey(Key& key) {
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
    if (!::ReadConsoleInputW(input, &record, 1, &n)) fail(errorOf(::GetLastError()), at::kKeyRead);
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

void Win32Terminal::discardTypeahead() {
  breakPressed = false;
  if (inputConsole) ::FlushConsoleInputBuffer(input);
}

bool Win32Terminal::pauseBriefly() {
  return waitFor(kNoDevice, false, kPauseMs) != Waited::kInterrupted;
}

PendingSignals Win32Terminal::takeSignals() {
  if (attention != nullptr) ::ResetEvent(attention);  // first: a later event sets it again
  PendingSignals pending;
  pending.ending = endingEvent;  // stays set: every later wait answers at once
  pending.resized = resized.exchange(false);
  if (pending.ending != 0 && attention != nullptr) ::SetEvent(attention);
  return pending;
}

// Without its events the handler can still keep Ctrl-C from ending the
// run; a closed console then ends it without the files written out.
ProcessGuard::ProcessGuard() {
  attention = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (attention == nullptr || runEnded == nullptr) failed = errorOf(::GetLastError());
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

std::unique_ptr<Terminal> systemTerminal() { return std::make_unique<Win32Terminal>(); }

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

bool asksForHelp(std::string_view argument) {
  return argument == "--help" || windows::asksForHelpTheWindowsWay(argument);
}

bool isSystemOption(std::string_view argument) {
  return windows::looksLikeSlashOption(argument) &&
         ::GetFileAttributesW(wideName(std::string(argument)).c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::string_view manualPointer() {
  return "The manual: quillmar.txt, beside quillmar.exe. quillmar /? shows this text.\n";
}

bool aloneInConsole() {
  static const bool alone = [] {
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1;
  }();
  return alone;
}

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

void endBySignal(int) {
  ::SetEvent(runEnded);
  ::ExitProcess(kEndedByConsole);
}

}  // namespace textio
