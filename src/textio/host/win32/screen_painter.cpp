/*
 * Frame operations change an in-memory grid of cells and widen a range of touched rows; the rows
 * in that range then go to the console in one write, before the cursor is placed. Clearing and
 * leaving also call the console at once, so operations must run in frame order. Clearing records
 * where the window starts in the console's buffer, and later row positions are counted from there.
 */
#include "textio/host/win32/screen_painter.h"

#include <cstddef>
#include <utility>

#include "textio/rules/console.h"
#include "textio/rules/glyphs.h"
#include "textio/rules/host_errors.h"

namespace textio {

std::array<wchar_t, 256> wideGlyphs() {
  std::array<wchar_t, 256> wide{};
  for (int byte = 0; byte < 256; ++byte) {
    // The call has room for one UTF-16 unit, so each glyph must fit in one.
    std::string_view glyph = utf8Glyph(static_cast<unsigned char>(byte));
    ::MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), &wide[byte], 1);
  }
  return wide;
}

void ScreenPainter::blankRows(int from, int to, WORD colours) {
  for (int r = from; r <= to; ++r)
    for (int c = 1; c <= kWidth; ++c) cell(r, c) = CHAR_INFO{{L' '}, colours};
}

void ScreenPainter::draw(std::string_view bytes) {
  for (char byte : bytes) {
    cell(row, column) = CHAR_INFO{{glyphs[static_cast<unsigned char>(byte)]}, attribute};
    touch(row, row);
    // At column 80 the position stays put, so further bytes overwrite the last cell: "ABC" from
    // column 79 leaves A in 79 and C in 80.
    if (column < kWidth) ++column;
  }
}

// The whole window is blanked in the console's own colours, then the
// screen's rows are painted.
void ScreenPainter::clear(int paintedRows, bool colour) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output, &info);
  DWORD width = static_cast<DWORD>(info.dwSize.X);
  DWORD rows = static_cast<DWORD>(info.srWindow.Bottom) - static_cast<DWORD>(info.srWindow.Top) + 1;
  COORD from{0, info.srWindow.Top};
  DWORD done;
  ::FillConsoleOutputCharacterW(output, L' ', rows * width, from, &done);
  ::FillConsoleOutputAttribute(output, own, rows * width, from, &done);
  top = info.srWindow.Top;
  attribute = colour ? kGreyOnBlack : own;
  blankRows(1, kHeight, own);
  blankRows(1, paintedRows, attribute);
  // The fills above already blanked the window, so rows touched earlier are dropped and only the
  // painted rows are written.
  dirtyTop = kHeight + 1;
  dirtyBottom = 0;
  touch(1, paintedRows);
  cursorShown = false;
  cursorChanged = true;
}

void ScreenPainter::scrollUp() {
  // Rows 2 to 24 move up to 1 to 23; row 25 stays where it is.
  std::move(cells.begin() + kWidth, cells.begin() + std::ptrdiff_t{24} * kWidth, cells.begin());
  blankRows(24, 24, attribute);
  touch(1, 24);
  column = 1;
}

void ScreenPainter::writeCells() {
  if (dirtyTop > dirtyBottom) return;
  // With top 10 and touched rows 3 to 5, the target is buffer rows 12 to 14, read from grid row
  // index 2.
  SMALL_RECT area{0, static_cast<SHORT>(top + dirtyTop - 1), kWidth - 1,
                  static_cast<SHORT>(top + dirtyBottom - 1)};
  COORD size{kWidth, kHeight};
  COORD from{0, static_cast<SHORT>(dirtyTop - 1)};
  dirtyTop = kHeight + 1;
  dirtyBottom = 0;
  if (!::WriteConsoleOutputW(output, cells.data(), size, from, &area) && failed == 0)
    failed = ::GetLastError();
}

// A line end from the last row written, so that the console moves its
// window when that row is its last; then all below is erased.
void ScreenPainter::leave(int lastRow) {
  // Pending rows go out first, because the line end below may move the window they are placed
  // against.
  writeCells();
  ::SetConsoleTextAttribute(output, own);
  ::SetConsoleCursorPosition(output, COORD{0, static_cast<SHORT>(top + lastRow - 1)});
  DWORD done;
  ::WriteConsoleW(output, L"\r\n", 2, &done, nullptr);
  // Read after the line end, which may have moved both window and cursor.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output, &info);
  DWORD width = static_cast<DWORD>(info.dwSize.X);
  DWORD rows =
      static_cast<DWORD>(info.srWindow.Bottom) - static_cast<DWORD>(info.dwCursorPosition.Y) + 1;
  ::FillConsoleOutputCharacterW(output, L' ', rows * width, info.dwCursorPosition, &done);
  ::FillConsoleOutputAttribute(output, own, rows * width, info.dwCursorPosition, &done);
  cursorShown = true;
  cursorChanged = true;
  // Zero also keeps placeCursor from moving the cursor until a kMove sets a row.
  row = 0;  // the cursor is the console's again
}

void ScreenPainter::placeCursor() {
  if (row > 0)
    ::SetConsoleCursorPosition(
        output, COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(top + row - 1)});
  if (!cursorChanged) return;
  CONSOLE_CURSOR_INFO info;
  // The current settings are read first so that the cursor keeps its size.
  if (::GetConsoleCursorInfo(output, &info)) {
    info.bVisible = cursorShown;
    ::SetConsoleCursorInfo(output, &info);
  }
  cursorChanged = false;
}

HostAnswer ScreenPainter::show(const Frame& frame) {
  for (const ScreenOp& op : frame.ops) {
    switch (op.kind) {
      case ScreenOpKind::kGlyphs:
      case ScreenOpKind::kBytes: draw(frame.textOf(op)); break;
      case ScreenOpKind::kMove:
        // cell() does not check its indexes, so the clamp keeps drawing inside the grid.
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
  // Taking the error resets it, so the next frame reports only its own failure.
  return failed == 0 ? kDone : windowsErrorNumber(std::exchange(failed, 0));
}

}  // namespace textio
