// The terminal on Windows: the console API, the 80x25 screen by console
// calls (screen_painter.cpp), plain lines and redirected streams.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/host/process.h"
#include "textio/host/wait.h"
#include "textio/host/win32/names.h"
#include "textio/host/win32/screen_painter.h"
#include "textio/host/win32/signals.h"
#include "textio/rules/glyphs.h"
#include "textio/rules/host_errors.h"
#include "textio/rules/vt_render.h"
#include "textio/rules/windows_rules.h"

namespace textio {

namespace {

constexpr DWORD kPauseMs = 300;

int errorOf(DWORD code) { return windowsErrorNumber(code); }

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
  bool consoleOfItsOwn() override { return alone; }
  HostAnswer show(Frame& frame) override;
  void showIfPossible(Frame& frame) noexcept override;
  void writeBare(std::string_view bytes) noexcept override { writeBareOutput(bytes); }
  bool wasInForeground() override { return true; }  // a console has no background
  std::int64_t milliseconds() override { return static_cast<std::int64_t>(::GetTickCount64()); }
  HostAnswer readInputByte(int waitMs, int& byte) override;
  HostAnswer readKey(Key& key) override;
  void discardTypeahead() override;
  bool pauseBriefly() override;
  void releaseKeyboard() override {}  // no job control on Windows
  void retakeKeyboard() override {}

 private:
  void readSize();
  void takeConsoleOutput();
  void takeConsoleInput();
  HostAnswer writeText(const Frame& frame);
  HostAnswer writeWide();
  HostAnswer eraseBack();
  HostAnswer writeStream();

  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  bool alone = aloneInConsole();
  bool inputConsole = false;
  bool outputRegular = false;
  OutputTraits traits;
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  UINT savedOutputCodePage = 0;
  bool inputModeSet = false;
  bool outputModeSet = false;
  WORD ownAttribute = kGreyOnBlack;
  std::optional<ScreenPainter> screen;  // the console shows the 80x25 screen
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
  unwritten.reserve(std::size_t{128} * 1024);
  wide.reserve(std::size_t{64} * 1024);
}

Win32Terminal::~Win32Terminal() {
  if (inputModeSet) ::SetConsoleMode(input, savedInputMode);
  if (outputModeSet) ::SetConsoleMode(output, savedOutputMode);
  if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
}

// Plain lines on the console: glyphs and bytes as wide characters, in one
// write but for each step back, which the console's cursor places.
HostAnswer Win32Terminal::writeText(const Frame& frame) {
  wide.clear();
  for (const ScreenOp& op : frame.ops) {
    if (op.kind == ScreenOpKind::kBell) wide += L'\a';
    if (op.kind == ScreenOpKind::kGlyphs)
      for (char byte : frame.textOf(op)) wide += glyphs[static_cast<unsigned char>(byte)];
    if (op.kind == ScreenOpKind::kBytes)
      for (char byte : frame.textOf(op))
        wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    if (op.kind == ScreenOpKind::kEraseBack) {
      if (HostAnswer answer = writeWide()) return answer;
      if (HostAnswer answer = eraseBack()) return answer;
    }
  }
  return writeWide();
}

HostAnswer Win32Terminal::writeWide() {
  DWORD written;
  bool fine = wide.empty() || ::WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()),
                                              &written, nullptr);
  wide.clear();
  return fine ? kDone : errorOf(::GetLastError());
}

// "\b" never leaves its row: from a row's first cell the step back is to the
// last cell of the row above, where the typed line wrapped.
HostAnswer Win32Terminal::eraseBack() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(output, &info)) return errorOf(::GetLastError());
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
    return errorOf(::GetLastError());
  return kDone;
}

// A redirected standard output: the stream's bytes. A closed console
// cancels a write to a pipe, which then answers "interrupted".
HostAnswer Win32Terminal::writeStream() {
  std::size_t done = 0;
  while (done < unwritten.size()) {
    DWORD n = 0;
    BOOL written = ::WriteFile(output, unwritten.data() + done,
                               static_cast<DWORD>(unwritten.size() - done), &n, nullptr);
    if (!written && ::GetLastError() == ERROR_OPERATION_ABORTED) {
      unwritten.erase(0, done);
      return kCutShort;
    }
    if (!written || n == 0) {
      int error = written ? kDiskFull : errorOf(::GetLastError());
      unwritten.clear();
      return error;
    }
    done += n;
  }
  unwritten.clear();
  return kDone;
}

HostAnswer Win32Terminal::show(Frame& frame) {
  HostAnswer answer = kDone;
  if (traits.terminal) {
    answer = screen ? screen->show(frame) : writeText(frame);
    frame.clear();
    return answer;
  }
  renderVt(frame, false, unwritten);
  frame.clear();
  return writeStream();
}

void Win32Terminal::showIfPossible(Frame& frame) noexcept {
  try {
    show(frame);
  } catch (...) {
  }
  frame.clear();
  unwritten.clear();
}

// A redirected standard input is a file or a pipe: a read of a pipe is
// cancelled by a closed console.
HostAnswer Win32Terminal::readInputByte(int waitMs, int& byte) {
  if (attentionPending()) return kCutShort;
  if (waitMs >= 0 && ::WaitForSingleObject(input, static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0) {
    byte = kNoByte;
    return kDone;
  }
  unsigned char read;
  DWORD n = 0;
  BOOL done = ::ReadFile(input, &read, 1, &n, nullptr);
  if (done && n == 1) {
    byte = read;
    return kDone;
  }
  DWORD error = done ? ERROR_HANDLE_EOF : ::GetLastError();
  if (error == ERROR_OPERATION_ABORTED) return kCutShort;
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return kInputEnded;
  return errorOf(error);
}

// A change of the window's size cuts the read short: the run draws again.
HostAnswer Win32Terminal::readKey(Key& key) {
  for (;;) {
    if (win32::takeBreak()) {  // Ctrl-Break rings
      key = {KeyKind::kNoCharacter};
      return kDone;
    }
    if (waitFor(reinterpret_cast<std::intptr_t>(input), false, -1) == Waited::kInterrupted) {
      if (win32::breakWaiting()) continue;
      return kCutShort;
    }
    INPUT_RECORD record;
    DWORD n = 0;
    if (!::PeekConsoleInputW(input, &record, 1, &n) || n == 0) continue;
    if (!::ReadConsoleInputW(input, &record, 1, &n)) return errorOf(::GetLastError());
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      win32::noteResized();
      return kCutShort;
    }
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    std::optional<Key> pressed =
        windows::keyOf(event.bKeyDown != 0, event.uChar.UnicodeChar, event.wVirtualKeyCode);
    if (pressed) {
      key = *pressed;
      return kDone;
    }
  }
}

void Win32Terminal::discardTypeahead() {
  win32::forgetBreak();
  if (inputConsole) ::FlushConsoleInputBuffer(input);
}

bool Win32Terminal::pauseBriefly() {
  return waitFor(kNoDevice, false, kPauseMs) != Waited::kInterrupted;
}

std::unique_ptr<Terminal> systemTerminal() { return std::make_unique<Win32Terminal>(); }

}  // namespace textio
