// The terminal's escape sequences, as the console's rules ask for them. Every
// sequence the program sends is in vt_codes.cpp; a terminal takes them as
// they are, and the Windows device layer carries out the same few by console
// calls.
#pragma once

#include <string>

namespace textio {

// Blanks the terminal in its own colours, makes rows 1-24 the scroll region,
// then paints the first `paintedRows` rows of 80 cells in the screen's colours
// (grey on black, or the terminal's own when `colour` is off). The cursor is
// hidden and its place is then unknown.
void appendClear(std::string& out, bool colour, int paintedRows);
void appendMove(std::string& out, int row, int column);
// The cursor stands on row 24: rows 1-24 move up, and row 24 is painted blank.
// The cursor's place is then unknown.
void appendScrollUp(std::string& out);
void appendGlyph(std::string& out, unsigned char byte, bool utf8);
void appendCursorShown(std::string& out, bool shown);
// Gives the terminal back: whole-screen scrolling, its own colours, the
// cursor shown on the row after `lastRow` (reached by a line end, never by a
// move past the terminal's last row) and everything from there down erased.
void appendLeave(std::string& out, int lastRow);

}  // namespace textio
