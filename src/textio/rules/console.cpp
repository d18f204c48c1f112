/*
 * Turns printed text and typed keys into frame operations while modelling what the display holds.
 * On a screen, bytes change the model's cells and cursor, and the device's own cursor is tracked
 * apart from it: a move is added only when a glyph or the typist needs the two to agree, and a
 * deviceRow of 0 means the device's position is not known. Line and stream displays keep just a
 * column count. A typed line runs through beginTyping, typeKey for each key, then endTyping.
 */
#include "textio/rules/console.h"

#include <algorithm>

namespace textio {

namespace {

constexpr unsigned char kBel = 0x07, kTab = 0x09, kLf = 0x0A, kHome = 0x0B, kFormFeed = 0x0C,
                        kCr = 0x0D, kRight = 0x1C, kLeft = 0x1D, kUp = 0x1E, kDown = 0x1F;
constexpr std::size_t kAlwaysOnFreshLine = 256;

void addGlyph(ConsoleModel& con, unsigned char byte) {
  addText(con.frame, ScreenOpKind::kGlyphs, {reinterpret_cast<const char*>(&byte), 1});
}

void addBytes(ConsoleModel& con, std::string_view bytes) {
  addText(con.frame, ScreenOpKind::kBytes, bytes);
}

// The clear operation carries the number of painted rows in its row field and the colour choice in
// its flag.
void addClear(ConsoleModel& con) {
  ScreenOp op{ScreenOpKind::kClear, con.paintedRows};
  op.on = con.colour;
  addOp(con.frame, op);
}

void addCursorShown(ConsoleModel& con, bool shown) {
  ScreenOp op{ScreenOpKind::kCursor};
  op.on = shown;
  addOp(con.frame, op);
}

void blankCells(ConsoleModel& con) {
  for (auto& cells : con.cells) cells.fill(' ');
}

void syncDeviceCursor(ConsoleModel& con) {
  if (con.deviceRow == con.row && con.deviceColumn == con.column) return;
  addOp(con.frame, {ScreenOpKind::kMove, con.row, con.column});
  con.deviceRow = con.row;
  con.deviceColumn = con.column;
}

// The device is sent to the last scrolling row before it scrolls. Its position is then taken as
// unknown, so the next glyph brings a move of its own.
void scrollUp(ConsoleModel& con) {
  std::move(con.cells.begin() + 1, con.cells.begin() + kScrollRows, con.cells.begin());
  con.cells[kScrollRows - 1].fill(' ');
  addOp(con.frame, {ScreenOpKind::kMove, kScrollRows, 1});
  addOp(con.frame, {ScreenOpKind::kScrollUp});
  con.deviceRow = 0;
}

void newRow(ConsoleModel& con) {
  con.wrapPending = false;
  con.column = 1;
  if (con.row < kScrollRows)
    ++con.row;
  else
    scrollUp(con);
}

// The wrap is put off: a glyph in the last column leaves the cursor there, and only the next glyph
// opens a new row. So 80 characters followed by a line end advance one row, not two.
void putGlyph(ConsoleModel& con, unsigned char byte) {
  if (con.wrapPending) newRow(con);
  syncDeviceCursor(con);
  addGlyph(con, byte);
  con.cells[con.row - 1][con.column - 1] = byte;
  if (con.column == kColumns) {
    con.wrapPending = true;
    con.deviceRow = 0;  // the terminal may or may not have wrapped
  } else {
    ++con.column;
    // Kept in step with the model, so a run of glyphs needs no moves between them.
    ++con.deviceColumn;
  }
}

// Writes at least one blank, and overwrites what it passes: column 1 goes to 9, and 9 to 17. From
// column 73 it fills the row to column 80 and stops with the wrap pending.
void tab(ConsoleModel& con) {
  do putGlyph(con, ' ');
  while (!con.wrapPending && (con.column - 1) % 8 != 0);
}

// Changes the model alone; the device follows at the next syncDeviceCursor.
void moveCursor(ConsoleModel& con, int row, int column) {
  con.row = row;
  con.column = column;
  con.wrapPending = false;
}

void cursorRight(ConsoleModel& con) {
  if (con.wrapPending || con.column == kColumns)
    newRow(con);
  else
    ++con.column;
}

// A pending wrap counts as standing one past the last column, so the step back from it only
// cancels the wrap. At row 1, column 1 nothing moves.
void cursorLeft(ConsoleModel& con) {
  if (con.wrapPending)
    con.wrapPending = false;
  else if (con.column > 1)
    --con.column;
  else if (con.row > 1)
    moveCursor(con, con.row - 1, kColumns);
}

void screenByte(ConsoleModel& con, unsigned char byte) {
  switch (byte) {
    case kBel: bell(con); break;
    case kTab: tab(con); break;
    case kLf:
    case kCr: newRow(con); break;
    case kHome: moveCursor(con, 1, 1); break;
    case kFormFeed: clearScreen(con); break;
    case kRight: cursorRight(con); break;
    case kLeft: cursorLeft(con); break;
    case kUp: moveCursor(con, std::max(1, con.row - 1), con.column); break;
    // Stops at the last scrolling row, where cursorRight and a line end would scroll.
    case kDown: moveCursor(con, std::min(kScrollRows, con.row + 1), con.column); break;
    default: putGlyph(con, byte);
  }
}

// A terminal showing lines gets glyphs: no byte of a file reaches it as a
// control sequence.
void streamByte(ConsoleModel& con, unsigned char byte) {
  if (byte == kCr || byte == kLf) {
    lineEnd(con);
    return;
  }
  if (con.display == Display::kLines && byte != kBel && byte != kTab)
    addGlyph(con, byte);
  else
    addBytes(con, {reinterpret_cast<const char*>(&byte), 1});
  // Bell and tab count as one column each, like any other byte here.
  ++con.streamColumn;
}

bool onScreen(const ConsoleModel& con) { return con.display == Display::kScreen; }

void putByte(ConsoleModel& con, unsigned char byte) {
  if (onScreen(con))
    screenByte(con, byte);
  else
    streamByte(con, byte);
}

// Steps back one cell, blanks it and leaves the cursor on it.
void eraseBack(ConsoleModel& con) {
  // With a wrap pending, the last glyph lies under the cursor itself, so the column must not
  // change.
  if (con.wrapPending)
    con.wrapPending = false;
  else
    cursorLeft(con);
  con.cells[con.row - 1][con.column - 1] = ' ';
  syncDeviceCursor(con);
  addGlyph(con, ' ');
  // Writing the blank moved the device's cursor on; the sync that ends typeKey brings it back.
  con.deviceRow = 0;
}

}  // namespace

Display displayFor(const OutputTraits& traits) {
  if (!traits.terminal) return Display::kStream;
  // A size of 0 passes as large enough, so only a reported size that is too small rules the screen
  // out.
  bool fits = (traits.rows == 0 || traits.rows >= kScrollRows) &&
              (traits.columns == 0 || traits.columns >= kColumns);
  return traits.addressable && fits ? Display::kScreen : Display::kLines;
}

ConsoleModel makeConsole(const OutputTraits& traits) {
  ConsoleModel con = makeConsole(displayFor(traits));
  con.colour = traits.colour;
  if (traits.rows > 0) con.paintedRows = std::min(traits.rows, kRows);
  return con;
}

ConsoleModel makeConsole(Display display) {
  ConsoleModel con;
  con.display = display;
  blankCells(con);
  return con;
}

void clearScreen(ConsoleModel& con) {
  if (!onScreen(con)) return;
  blankCells(con);
  moveCursor(con, 1, 1);
  addClear(con);
  con.deviceRow = 0;
}

void redraw(ConsoleModel& con) {
  if (!onScreen(con)) return;
  addClear(con);
  for (int row = 1; row <= std::min(kScrollRows, con.paintedRows); ++row) {
    const auto& cells = con.cells[row - 1];
    auto used =
        std::find_if(cells.rbegin(), cells.rend(), [](unsigned char c) { return c != ' '; });
    // The clear has already blanked the row, so only the cells up to the last non-blank are sent:
    // "AB" and 78 blanks give two glyphs.
    if (used == cells.rend()) continue;
    addOp(con.frame, {ScreenOpKind::kMove, row, 1});
    for (auto cell = cells.begin(); cell != used.base(); ++cell) addGlyph(con, *cell);
  }
  con.deviceRow = 0;
  syncDeviceCursor(con);
  // ScreenPainter hides the cursor on a clear, so a line being typed needs it shown again.
  if (con.typing) addCursorShown(con, true);
}

void leaveScreen(ConsoleModel& con) {
  if (onScreen(con)) addOp(con.frame, {ScreenOpKind::kLeave, lastRowWritten(con)});
}

int lastRowWritten(const ConsoleModel& con) {
  // A cursor waiting in column 1 has not begun its row, so the row above counts: row 5 gives 4.
  // With a wrap pending the row is full and counts itself.
  if (con.column == 1 && !con.wrapPending) return std::max(1, con.row - 1);
  return con.row;
}

void moveToColumn(ConsoleModel& con, int n) {
  n = std::max(n, 0);
  // 80 stays 80, 81 becomes 1, and 160 leaves 0, which the next line also turns into 1.
  if (n > kColumns) n %= kColumns;
  int target = n == 0 ? 1 : n;
  // Columns already passed are reached on a new line; the gap is then filled with real blanks,
  // which overwrite cells on a screen.
  if (cursorColumn(con) > target) lineEnd(con);
  while (cursorColumn(con) < target) putByte(con, ' ');
}

void printText(ConsoleModel& con, std::string_view text) {
  if (text.empty()) return;
  // The room left includes the cursor's own cell: from column 71, ten bytes fit and eleven start a
  // new line. A pending wrap leaves 0.
  int left = kColumns + 1 - cursorColumn(con);
  bool tooLong = static_cast<long>(text.size()) > left || text.size() >= kAlwaysOnFreshLine;
  if (cursorColumn(con) != 1 && tooLong) lineEnd(con);
  for (char c : text) putByte(con, static_cast<unsigned char>(c));
}

void lineEnd(ConsoleModel& con) {
  if (onScreen(con)) {
    newRow(con);
  } else {
    addBytes(con, "\r\n");
    con.streamColumn = 1;
  }
}

void bell(ConsoleModel& con) { addOp(con.frame, {ScreenOpKind::kBell}); }

// A pending wrap reports 81, so callers see a full row as past every column.
int cursorColumn(const ConsoleModel& con) {
  if (!onScreen(con)) return con.streamColumn;
  return con.wrapPending ? kColumns + 1 : con.column;
}

// Differs from keyFromTerminalByte at two bytes: here a line feed is Enter and 127 is a character,
// there a line feed is ignored and 127 is a backspace.
Key keyFromStreamByte(unsigned char byte) {
  if (byte == kCr || byte == kLf) return {KeyKind::kEnter};
  if (byte == 0x08) return {KeyKind::kBackspace};
  if (byte >= 32 && byte <= 127) return {KeyKind::kCharacter, byte};
  return {KeyKind::kIgnored};
}

Key keyFromTerminalByte(unsigned char byte) {
  if (byte == kCr) return {KeyKind::kEnter};
  if (byte == 0x7F || byte == 0x08) return {KeyKind::kBackspace};
  if (byte >= 32 && byte < 127) return {KeyKind::kCharacter, byte};
  return {KeyKind::kIgnored};
}

void beginTyping(ConsoleModel& con) {
  con.typing = true;
  if (!onScreen(con)) return;
  // Forces a move even if the model thinks the cursor is in place, so that it is shown where
  // typing starts.
  con.deviceRow = 0;
  syncDeviceCursor(con);
  addCursorShown(con, true);
}

void typeKey(ConsoleModel& con, std::string& held, Key key) {
  switch (key.kind) {
    case KeyKind::kCharacter:
      // A full line refuses the key with a bell; neither the held text nor the display changes.
      if (held.size() == kLongestTypedLine) {
        bell(con);
        return;
      }
      held += static_cast<char>(key.code);
      if (onScreen(con))
        putGlyph(con, key.code);
      else if (con.display == Display::kLines)
        streamByte(con, key.code);
      break;
    case KeyKind::kBackspace:
      // With nothing held, a backspace must not eat into the text before the typed line.
      if (held.empty()) return;
      held.pop_back();
      if (onScreen(con)) {
        eraseBack(con);
      } else if (con.display == Display::kLines) {
        addOp(con.frame, {ScreenOpKind::kEraseBack});
        --con.streamColumn;
      }
      break;
    case KeyKind::kNoCharacter: bell(con); return;
    case KeyKind::kEnter:
    case KeyKind::kIgnored: return;
  }
  // The cursor is visible while typing, so it is placed after each edit and not left for the next
  // glyph.
  if (onScreen(con)) syncDeviceCursor(con);
}

void endTyping(ConsoleModel& con, const std::string& held) {
  con.typing = false;
  if (onScreen(con))
    addCursorShown(con, false);
  else if (con.display == Display::kStream)
    addBytes(con, held);  // nothing was echoed while typing
  lineEnd(con);
}

void showAnswer(ConsoleModel& con, std::string_view answer) {
  // A stream takes the answer byte for byte, without the fresh line printText may start.
  if (con.display == Display::kStream)
    for (char c : answer) streamByte(con, static_cast<unsigned char>(c));
  else
    printText(con, answer);
  lineEnd(con);
}

}  // namespace textio
