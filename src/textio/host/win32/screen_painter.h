// The 80x25 screen painted into the Windows console window: the screen's operations carried
// out by console calls, so that it is the same on every Windows console,
// with or without virtual-terminal processing.
#pragma once

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "textio/rules/screen.h"
#include "textio/run/host_answer.h"

namespace textio {

constexpr WORD kGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// The console's wide characters for the console's bytes.
std::array<wchar_t, 256> wideGlyphs();

// Carries out the screen's operations by console calls. An update's cells
// are drawn into a copy of the 80x25 screen at the window's top and written
// with one WriteConsoleOutputW; then the cursor is placed and shown or hidden.
class ScreenPainter {
 public:
  ScreenPainter(HANDLE output, WORD own) : output(output), own(own), attribute(own) {}
  // Every operation is carried out; the first console call that failed is the answer.
  HostAnswer show(const Frame& frame);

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
  std::array<CHAR_INFO, std::size_t{kWidth} * kHeight> cells{};
  int top = 0;  // the window's first row in the buffer
  int row = 1, column = 1;
  int dirtyTop = kHeight + 1, dirtyBottom = 0;
  bool cursorShown = true;
  bool cursorChanged = false;
  bool bell = false;
  DWORD failed = 0;  // the first failed call's error since the last show
};

}  // namespace textio
