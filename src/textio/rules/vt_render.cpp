/*
 * Carries out a frame's operations in order, appending the terminal bytes for each to the caller's
 * string, which is not emptied first. Text is read from the frame's own bytes through textOf, and
 * glyphs are looked up one byte at a time. The order matters, since colours, scroll region and
 * cursor place set by one operation hold for those after it.
 */
#include "textio/rules/vt_render.h"

#include <cstdio>

#include "textio/rules/glyphs.h"

namespace textio {

namespace {

constexpr char kHideCursor[] = "\033[?25l";
constexpr char kShowCursor[] = "\033[?25h";
constexpr char kOwnColours[] = "\033[0m";
constexpr char kGreyOnBlack[] = "\033[0;37;40m";
constexpr char kScrollRegion[] = "\033[1;24r";  // rows 1-24 scroll, row 25 stays
constexpr char kWholeScreenScrolls[] = "\033[r";
constexpr char kEraseScreen[] = "\033[2J";
constexpr char kEraseBelow[] = "\033[J";
constexpr char kMoveFormat[] = "\033[%d;%dH";
constexpr char kIndex[] = "\033D";  // on the region's last row: the region moves up
constexpr char kBel = 0x07;

constexpr int kColumns = 80;

void move(std::string& out, int row, int column) {
  char text[24];
  int n = std::snprintf(text, sizeof text, kMoveFormat, row, column);
  out.append(text, static_cast<std::size_t>(n));
}

// Written blanks take the screen's colours on every terminal, whether or not
// it erases with the current background.
void blankRow(std::string& out) { out.append(kColumns, ' '); }

void clear(std::string& out, bool colour, int paintedRows) {
  out += kHideCursor;
  out += kOwnColours;
  out += kScrollRegion;
  out += kEraseScreen;
  out += colour ? kGreyOnBlack : kOwnColours;
  // Each row is placed by its own move, so nothing depends on how the terminal wraps after column
  // 80. With 24 rows this writes 1920 blanks, and row 25 keeps the terminal's own colours.
  for (int row = 1; row <= paintedRows; ++row) {
    move(out, row, 1);
    blankRow(out);
  }
}

void glyphs(std::string& out, std::string_view bytes, bool utf8) {
  for (char c : bytes) {
    // Where char is signed, a byte such as 0x82 would be negative; the lookup gets it as 130.
    auto byte = static_cast<unsigned char>(c);
    if (utf8)
      out += utf8Glyph(byte);
    else
      out += asciiGlyph(byte);
  }
}

void leave(std::string& out, int lastRow) {
  out += kWholeScreenScrolls;
  out += kOwnColours;
  // Resetting the scroll region sends the cursor home, so the row has to be set after it.
  move(out, lastRow, 1);
  out += "\r\n";  // a line end, never a move past the terminal's last row
  out += kEraseBelow;
  out += kShowCursor;
}

}  // namespace

// A fixed string that needs no frame and no building; unlike leave, it names no row and erases
// nothing.
const char kVtCrashLeave[] = "\033[r\033[0m\033[?25h\r\n";

void renderVt(const Frame& frame, bool utf8, std::string& out) {
  for (const ScreenOp& op : frame.ops) {
    switch (op.kind) {
      case ScreenOpKind::kGlyphs: glyphs(out, frame.textOf(op), utf8); break;
      case ScreenOpKind::kBytes: out += frame.textOf(op); break;
      case ScreenOpKind::kMove: move(out, op.row, op.column); break;
      // For a clear, the row field is a count of rows to paint and the flag chooses grey on black.
      case ScreenOpKind::kClear: clear(out, op.on, op.row); break;
      case ScreenOpKind::kScrollUp:
        out += kIndex;
        out += '\r';
        blankRow(out);
        break;
      case ScreenOpKind::kCursor: out += op.on ? kShowCursor : kHideCursor; break;
      case ScreenOpKind::kBell: out += kBel; break;
      case ScreenOpKind::kEraseBack: out += "\b \b"; break;
      case ScreenOpKind::kLeave: leave(out, op.row); break;
    }
  }
}

}  // namespace textio
