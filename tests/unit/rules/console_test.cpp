// The console's rules, driven on the in-memory screen; what they ask of the
// display is seen as a terminal's bytes.
#include "textio/rules/console.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/rules/vt_render.h"

using namespace textio;

namespace {

// Rows count from 1 as on the screen, while cells count from 0. Trailing blanks are cut; for a
// blank row the search gives npos, and adding 1 wraps it to 0, so the text is empty.
std::string rowText(const ConsoleModel& con, int row) {
  std::string text(con.cells[row - 1].begin(), con.cells[row - 1].end());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The frame as the bytes a terminal gets.
std::string vt(const ConsoleModel& con, bool utf8 = true) {
  std::string out;
  renderVt(con.frame, utf8, out);
  return out;
}

// The frame is emptied after the clear, so a test sees only the output of its own steps.
ConsoleModel freshScreen() {
  ConsoleModel con = makeConsole(Display::kScreen);
  clearScreen(con);
  con.frame.clear();
  return con;
}

// Keys are decoded as those of redirected input, even on a screen model, so 7Fh would count as a
// character here and not as Backspace.
void type(ConsoleModel& con, std::string& held, const std::string& keys) {
  for (unsigned char c : keys) typeKey(con, held, keyFromStreamByte(c));
}

TEST(ConsoleModel, ColumnMoveAfterClearWritesBlanksUpToTheColumn) {
  ConsoleModel con = freshScreen();
  moveToColumn(con, 25);
  EXPECT_EQ(con.column, 25);
  // The move wrote 24 blanks, and the 30 characters of the title then fill columns 25 to 54.
  printText(con, "********   QUILLMAR   ********");
  EXPECT_EQ(con.column, 55);  // the text ends in column 54
  EXPECT_EQ(rowText(con, 1), std::string(24, ' ') + "********   QUILLMAR   ********");

  moveToColumn(con, 10);  // already beyond: a line end first
  EXPECT_EQ(con.row, 2);
  EXPECT_EQ(con.column, 10);
  moveToColumn(con, 0);  // 0 and negative count as column 1
  EXPECT_EQ(con.row, 3);
  EXPECT_EQ(con.column, 1);
  moveToColumn(con, 85);  // beyond the width: modulo 80
  EXPECT_EQ(con.column, 5);
}

TEST(ConsoleModel, FitRulePutsATextThatDoesNotFitOnTheNextRow) {
  // "Writing file " takes 13 columns, so 67 more fill the row exactly at 80. With 68 the name
  // would end at 81, and the whole of it moves down rather than being split.
  for (std::size_t nameLength : {67u, 68u}) {
    ConsoleModel con = freshScreen();
    printText(con, "Writing file ");
    printText(con, std::string(nameLength, 'N'));
    bool moved = nameLength == 68;
    EXPECT_EQ(rowText(con, 1), moved ? "Writing file" : "Writing file " + std::string(67, 'N'));
    EXPECT_EQ(rowText(con, 2), moved ? std::string(68, 'N') : "");
  }
  ConsoleModel con = freshScreen();
  printText(con, "x");
  printText(con, "");  // an empty text always fits
  EXPECT_EQ(con.row, 1);
  // The text starts on row 2 and wraps there as it goes; the x stays alone on row 1.
  printText(con, std::string(300, 'y'));  // 256 or longer: always on a fresh row
  EXPECT_EQ(rowText(con, 1), "x");
  EXPECT_EQ(rowText(con, 2), std::string(80, 'y'));
}

TEST(ConsoleModel, WrapAtColumn80WaitsForTheNextCharacter) {
  ConsoleModel con = freshScreen();
  // The 80th character leaves the cursor on its row with the wrap only noted, which cursorColumn
  // shows as 81.
  printText(con, std::string(80, 'a'));
  EXPECT_EQ(con.row, 1);
  EXPECT_TRUE(con.wrapPending);
  EXPECT_EQ(cursorColumn(con), 81);
  // The line end uses up the pending wrap. If both took effect, a full row would be followed by an
  // empty one.
  lineEnd(con);
  EXPECT_EQ(con.row, 2);  // one row down, not two
  EXPECT_EQ(con.column, 1);
  printText(con, std::string(81, 'b'));
  EXPECT_EQ(rowText(con, 3), "b");
  EXPECT_EQ(con.column, 2);
}

TEST(ConsoleModel, LineEndOnRow24ScrollsRowsOneTo24) {
  ConsoleModel con = freshScreen();
  for (int i = 1; i <= 30; ++i) {
    printText(con, "row " + std::to_string(i));
    lineEnd(con);
  }
  // Of the 30 line ends, 23 bring the cursor from row 1 to row 24 and the other 7 scroll, so rows
  // 1 to 7 are gone. The cursor waits on the blank row 24, hence the last row written is 23.
  EXPECT_EQ(rowText(con, 1), "row 8");
  EXPECT_EQ(rowText(con, 23), "row 30");
  EXPECT_EQ(rowText(con, 24), "");
  EXPECT_EQ(rowText(con, 25), "");
  EXPECT_EQ(con.row, 24);
  EXPECT_EQ(lastRowWritten(con), 23);
}

TEST(ConsoleModel, ControlCharactersActOnTheScreen) {
  ConsoleModel con = freshScreen();
  // Tab stops lie at columns 1, 9, 17 and so on: the a is in column 1 and the b in column 9.
  printText(con, "a\tb");
  EXPECT_EQ(rowText(con, 1), "a       b");
  printText(con, std::string(5, 'c') + "\t|");  // from column 15 the tab reaches 17
  EXPECT_EQ(rowText(con, 1), "a       bccccc  |");
  // A lone CR ends the line just as LF does, so x and y each start a new row.
  printText(con, "\rx\ny");
  EXPECT_EQ(rowText(con, 2), "x");
  EXPECT_EQ(rowText(con, 3), "y");
  printText(con,
            "\x0b"
            "H");  // home
  EXPECT_EQ(rowText(con, 1)[0], 'H');
  // The literals are split because a hex escape swallows any hex digit after it: \x1fD would be a
  // single escape. From column 2, after the H, the moves reach column 4, where D lands on row 2;
  // up and left return to column 4 of row 1 for the U.
  printText(con,
            "\x1c\x1c\x1f"
            "D\x1e\x1d"
            "U");  // right, right, down, D, up, left, U
  EXPECT_EQ(rowText(con, 2), "x  D");
  EXPECT_EQ(rowText(con, 1).substr(0, 4), "H  U");
  con.frame.clear();
  // The bell reaches the terminal as a byte, while the form feed blanks the cells and sends the
  // cursor home.
  printText(con, "\x07");
  EXPECT_EQ(vt(con), "\x07");
  printText(con, "\x0c");
  EXPECT_EQ(rowText(con, 1), "");
  EXPECT_EQ(con.row, 1);
}

TEST(ConsoleModel, TabFromColumn80StopsAtTheRowEnd) {
  ConsoleModel con = freshScreen();
  // The dots leave the cursor in column 76. The next tab stop would be 81, past the row, so the
  // tab ends with the row and the plus opens the next.
  printText(con, std::string(75, '.') + "\t+");
  EXPECT_EQ(rowText(con, 1), std::string(75, '.'));
  EXPECT_EQ(rowText(con, 2), "+");
}

TEST(ConsoleModel, OtherBytesAreGlyphsNeverControlSequences) {
  ConsoleModel con = freshScreen();
  // The cells keep the raw bytes, and only the rendering turns them into code page 437 glyphs. A
  // file's ESC therefore appears as an arrow and cannot start a sequence.
  printText(con, "\x1b[2J\x01\xb0\x7f");
  EXPECT_EQ(rowText(con, 1), "\x1b[2J\x01\xb0\x7f");
  EXPECT_EQ(vt(con).find('\x1b' + std::string("[2J")), std::string::npos);
  EXPECT_NE(vt(con).find("←[2J☺░⌂"), std::string::npos);

  ConsoleModel ascii = makeConsole(Display::kScreen);
  clearScreen(ascii);
  ascii.frame.clear();
  // Without UTF-8 each of these bytes is shown as a question mark.
  printText(ascii, "\x1b\xe9\x7f");  // 7Fh is DEL to a terminal: a glyph too
  EXPECT_EQ(vt(ascii, false),
            "\x1b[1;1H???");  // the painted clear leaves the cursor's place unknown
}

TEST(ConsoleModel, RedirectedOutputIsPlainBytesWithCrLf) {
  ConsoleModel con = makeConsole(Display::kStream);
  clearScreen(con);
  moveToColumn(con, 25);
  // In a stream the clear writes nothing, the bell and tab pass through, and a lone LF or CR
  // becomes CR LF.
  printText(con, "ab\x07\tc\nd\re");
  lineEnd(con);
  EXPECT_EQ(vt(con), std::string(24, ' ') + "ab\x07\tc\r\nd\r\ne\r\n");

  con.frame.clear();
  // The column is counted although nothing wraps, so the y no longer fits and gets a line end
  // first. It leaves the cursor in column 2, and the move to column 4 adds two blanks.
  printText(con, std::string(100, 'x'));  // no wrapping
  printText(con, "y");                    // but the fit rule counts on
  moveToColumn(con, 4);
  EXPECT_EQ(vt(con), std::string(100, 'x') + "\r\ny  ");
}

TEST(ConsoleModel, TypingEchoesAndEdits) {
  ConsoleModel con = freshScreen();
  std::string held;
  printText(con, "Ornavel file name: ");
  beginTyping(con);
  type(con, held,
       "abx\x08"
       "c\x1b\x09\x80");  // Esc, Tab and high bytes are ignored
  EXPECT_EQ(held, "abc");
  EXPECT_EQ(rowText(con, 1), "Ornavel file name: abc");
  // Five backspaces meet three characters; the two left over must not eat into the prompt, whose
  // 19 characters put the cursor in column 20.
  type(con, held, "\x08\x08\x08\x08\x08");  // nothing left to remove: no effect
  EXPECT_EQ(held, "");
  EXPECT_EQ(rowText(con, 1), "Ornavel file name:");
  EXPECT_EQ(con.column, 20);
  endTyping(con, held);
  EXPECT_EQ(con.row, 2);
  EXPECT_EQ(con.column, 1);
}

TEST(ConsoleModel, BackspaceAtColumnOneStepsToTheRowAbove) {
  ConsoleModel con = freshScreen();
  std::string held;
  printText(con, std::string(70, '>'));
  // Ten of the k's fill row 1 and the eleventh goes to row 2. The first backspace removes that
  // one; the second has to climb to column 80 and take the tenth, leaving nine.
  type(con, held, std::string(11, 'k'));
  EXPECT_EQ(con.row, 2);
  EXPECT_EQ(con.column, 2);
  type(con, held, "\x08");
  EXPECT_EQ(con.column, 1);
  type(con, held, "\x08");
  EXPECT_EQ(con.row, 1);
  EXPECT_EQ(con.column, 80);
  EXPECT_EQ(rowText(con, 1), std::string(70, '>') + std::string(9, 'k'));
  EXPECT_EQ(rowText(con, 2), "");
}

TEST(ConsoleModel, TypedLineHolds255CharactersAndBellsAtTheNext) {
  ConsoleModel con = freshScreen();
  std::string held;
  type(con, held, std::string(255, 'q'));
  con.frame.clear();
  // The 256th character is refused with a bell and leaves the held text as it was.
  type(con, held, "r");
  EXPECT_EQ(held, std::string(255, 'q'));
  EXPECT_EQ(vt(con), "\x07");
  typeKey(con, held, {KeyKind::kNoCharacter});
  EXPECT_EQ(vt(con), "\x07\x07");
}

TEST(ConsoleModel, RedirectedTypingWritesTheLineAfterEnter) {
  ConsoleModel con = makeConsole(Display::kStream);
  std::string held;
  printText(con, "Ornavel file name: ");
  // Nothing is echoed while typing; the line as edited appears only when typing ends.
  type(con, held, "ab\x08z");
  EXPECT_EQ(vt(con), "Ornavel file name: ");
  endTyping(con, held);
  EXPECT_EQ(vt(con), "Ornavel file name: az\r\n");
}

TEST(ConsoleModel, PlainLinesOnATerminalEchoTypingAndShowFileBytesAsGlyphs) {
  ConsoleModel con = makeConsole(Display::kLines);
  clearScreen(con);
  printText(con, "Writing file \x1b[31mRED\x07\t");
  lineEnd(con);
  EXPECT_EQ(vt(con), "Writing file ←[31mRED\x07\t\r\n");  // BEL and TAB do no harm

  con.frame.clear();
  std::string held;
  printText(con, "Ornavel file name: ");
  beginTyping(con);
  // Backspace is drawn as a step back, a blank over the character and another step back, as this
  // display has no cursor addressing.
  type(con, held, "ab\x08z");
  EXPECT_EQ(vt(con), "Ornavel file name: ab\b \bz");
  endTyping(con, held);
  EXPECT_EQ(vt(con), "Ornavel file name: ab\b \bz\r\n");
  EXPECT_EQ(held, "az");
}

TEST(ConsoleModel, DisplayFollowsWhatTheTerminalCanShow) {
  // Without the first trait the output is a stream, whatever else holds. A known size must be at
  // least 24 rows by 80 columns for the screen; one less of either falls back to plain lines.
  const struct {
    OutputTraits traits;
    Display display;
  } cases[] = {
      {{false, true, true, true, 25, 80}, Display::kStream},
      {{true, true, true, true, 25, 80}, Display::kScreen},
      {{true, true, true, true, 24, 80}, Display::kScreen},
      {{true, true, true, true, 0, 0}, Display::kScreen},  // size not known
      {{true, true, true, true, 23, 80}, Display::kLines},
      {{true, true, true, true, 25, 79}, Display::kLines},
      {{true, false, true, true, 25, 80}, Display::kLines},  // no cursor addressing
  };
  for (const auto& c : cases)
    EXPECT_EQ(displayFor(c.traits), c.display) << c.traits.rows << "x" << c.traits.columns;
}

// One byte with the key it gives in redirected input and at a terminal. The two differ for LF,
// which ends a line only in a stream, and for 7Fh, which is Backspace only at a terminal.
struct KeyCase {
  unsigned char byte;
  KeyKind stream;
  KeyKind terminal;
};

TEST(ConsoleModel, KeysFromBytes) {
  const KeyCase cases[] = {
      {'\r', KeyKind::kEnter, KeyKind::kEnter},
      {'\n', KeyKind::kEnter, KeyKind::kIgnored},
      {0x08, KeyKind::kBackspace, KeyKind::kBackspace},
      {0x7f, KeyKind::kCharacter, KeyKind::kBackspace},
      {' ', KeyKind::kCharacter, KeyKind::kCharacter},
      {'~', KeyKind::kCharacter, KeyKind::kCharacter},
      {0x03, KeyKind::kIgnored, KeyKind::kIgnored},
      {0x09, KeyKind::kIgnored, KeyKind::kIgnored},
      {0xc3, KeyKind::kIgnored, KeyKind::kIgnored},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyFromStreamByte(c.byte).kind, c.stream) << int{c.byte};
    EXPECT_EQ(keyFromTerminalByte(c.byte).kind, c.terminal) << int{c.byte};
  }
}

TEST(ConsoleModel, ClearAndScrollPaintTheirCellsWithWrittenBlanks) {
  // A terminal without background-colour erase shows erased cells in its own
  // colours: the screen's blanks are written, grey on black.
  const std::string blanks(80, ' ');
  ConsoleModel con = makeConsole(Display::kScreen);
  con.paintedRows = 24;
  clearScreen(con);
  EXPECT_NE(vt(con).find("\x1b[0;37;40m\x1b[1;1H" + blanks), std::string::npos);
  EXPECT_NE(vt(con).find("\x1b[24;1H" + blanks), std::string::npos);
  EXPECT_EQ(vt(con).find("\x1b[25;1H"), std::string::npos);  // the terminal has no row 25
  // The first 23 line ends reach row 24 and the last one scrolls. With the frame then emptied, the
  // next line end shows the bytes of a single scroll.
  for (int i = 0; i < 24; ++i) lineEnd(con);
  con.frame.clear();
  lineEnd(con);
  // ESC D on the bottom row scrolls the screen up; the new row is then written over with blanks.
  // No colour sequence is repeated, since the colours are already set.
  EXPECT_EQ(vt(con),
            "\x1b[24;1H\x1b"
            "D\r" +
                blanks);

  ConsoleModel plain = makeConsole(Display::kScreen);
  // With colour off, the clear must not set the grey on black pair.
  plain.colour = false;
  clearScreen(plain);
  EXPECT_EQ(vt(plain).find("37;40"), std::string::npos);
}

}  // namespace
