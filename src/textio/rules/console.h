// The console's rules: cursor, wrapping, column moves, the fit rule, control
// characters and line editing. They keep an 80x25 picture of the screen and
// collect, in `frame`, the operations that bring the display up to date; the
// terminal (terminal.h) carries them out and reads keys.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textio/rules/screen.h"

namespace textio {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kScrollRows = 24;  // row 25 stays blank
constexpr std::size_t kLongestTypedLine = 255;

// How standard output shows the console: the 80x25 screen; plain lines on a
// terminal that cannot hold the screen (typing echoed); or a redirected stream.
enum class Display { kScreen, kLines, kStream };

// What the device layer found out about standard output at the start.
struct OutputTraits {
  bool terminal = false;     // standard output is a terminal
  bool addressable = false;  // it moves the cursor to a row and column
  bool utf8 = false;         // it takes UTF-8 glyphs
  bool colour = true;        // grey on black; off: the terminal's own colours
  int rows = 0;              // its size; 0 when not known
  int columns = 0;
};

struct ConsoleModel {
  Display display = Display::kStream;
  bool colour = true;    // the screen is grey on black
  int paintedRows = 25;  // rows of the screen the terminal has
  bool typing = false;   // the cursor is shown only while typing
  std::array<std::array<unsigned char, kColumns>, kRows> cells{};
  int row = 1;
  int column = 1;
  bool wrapPending = false;  // a character went into column 80; the move down waits
  int deviceRow = 0;         // where the terminal's cursor is; 0 when not known
  int deviceColumn = 0;
  int streamColumn = 1;  // the column count of a redirected stream
  Frame frame;           // what is not yet shown
};

enum class KeyKind { kCharacter, kEnter, kBackspace, kNoCharacter, kIgnored };

struct Key {
  KeyKind kind;
  unsigned char code = 0;
};

Display displayFor(const OutputTraits& traits);
ConsoleModel makeConsole(const OutputTraits& traits);
ConsoleModel makeConsole(Display display);
// Draws the whole screen again from the picture, with the cursor in its place.
void redraw(ConsoleModel& con);
// The last row that holds output, for leaving the screen below it.
int lastRowWritten(const ConsoleModel& con);
// On the screen: gives the display back below the last row written.
void leaveScreen(ConsoleModel& con);

void clearScreen(ConsoleModel& con);
void moveToColumn(ConsoleModel& con, int n);
void printText(ConsoleModel& con, std::string_view text);  // the fit rule, then the bytes
void lineEnd(ConsoleModel& con);
void bell(ConsoleModel& con);

// The cell column the cursor is in, or 81 when a move down is waiting; the
// stream's own count when standard output is redirected.
int cursorColumn(const ConsoleModel& con);

// Keys of a redirected standard input, and the plain bytes of the keyboard.
Key keyFromStreamByte(unsigned char byte);
Key keyFromTerminalByte(unsigned char byte);

// Line editing: one key applied to the characters held so far.
void beginTyping(ConsoleModel& con);
void typeKey(ConsoleModel& con, std::string& held, Key key);
void endTyping(ConsoleModel& con, const std::string& held);
// An answer given in place of the typing, then the line end: on the screen
// as any text is shown; on a stream as the typing's echo is, with no fit
// rule, so that the bytes are those of the same answer typed.
void showAnswer(ConsoleModel& con, std::string_view answer);

}  // namespace textio
