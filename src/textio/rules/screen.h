// The screen as operations: what the console's rules ask of the display, in
// order, for each platform to carry out (vt_render.cpp on a terminal, console
// calls on Windows). Rows and columns count from 1; the screen is 80x25.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

enum class ScreenOpKind : unsigned char {
  kGlyphs,    // console bytes drawn as the display's glyphs at the cursor
  kBytes,     // bytes as they are: a stream's, and the line ends and erases of plain lines
  kMove,      // the cursor to `row`, `column`
  kClear,     // blank the display in its own colours, make rows 1-24 the scroll region,
              // paint `row` rows of 80 blanks in the screen's colours (`on`) or its own;
              // the cursor is hidden and its place is unknown
  kScrollUp,  // the cursor is on row 24: rows 1-24 move up, row 24 is painted blank
  kCursor,    // shown when `on`, hidden otherwise
  kBell,
  kEraseBack,  // plain lines: the cell before the cursor blanked, the cursor on it; from a
               // row's first cell, the last cell of the row above
  kLeave,      // give the display back: whole-screen scrolling, its own colours, the
               // cursor on the row after `row` (by a line end), all below erased, shown
};

struct ScreenOp {
  ScreenOpKind kind;
  int row = 0;
  int column = 0;
  bool on = false;
  std::uint32_t offset = 0;  // kGlyphs and kBytes: their bytes in the frame
  std::uint32_t length = 0;
};

// One update of the screen: its operations and the bytes they draw.
struct Frame {
  std::vector<ScreenOp> ops;
  std::string bytes;

  bool empty() const { return ops.empty(); }
  void clear() {
    ops.clear();
    bytes.clear();
  }
  std::string_view textOf(const ScreenOp& op) const {
    return {bytes.data() + op.offset, op.length};
  }
};

// Text joins the operation before it when that is of the same kind.
void addText(Frame& frame, ScreenOpKind kind, std::string_view text);
void addOp(Frame& frame, ScreenOp op);
// Room for `ops` operations and `bytes` bytes, so that a frame of that size
// allocates nothing.
void reserveFrame(Frame& frame, std::size_t ops, std::size_t bytes);

}  // namespace textio
