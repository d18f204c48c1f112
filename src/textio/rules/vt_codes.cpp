/*
 * Turns screen actions into terminal bytes, appended to the caller's string; nothing is sent from
 * here and no state is kept between calls. The state is the terminal's: appendClear sets the
 * scroll region and colours that appendScrollUp relies on, and appendLeave undoes them, so a clear
 * comes first and a leave last.
 */
#include "textio/rules/vt_codes.h"

#include <cstdio>

namespace textio {

namespace {

// Every escape sequence the program sends.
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

constexpr int kColumns = 80;

// The display's glyphs for the bytes that are not printable ASCII.
constexpr const char* kLowGlyphs[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                        "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                        "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
// Indexed by the byte less 0x80, so 0x82 finds entry 2, "é". An entry left out would shift those
// after it and leave a null pointer at the end.
constexpr const char* kHighGlyphs[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ",
    "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ",
    "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕",
    "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦",
    "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐",
    "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
    "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};

// Written blanks take the screen's colours on every terminal, whether or not
// it erases with the current background.
void appendBlankRow(std::string& out) { out.append(kColumns, ' '); }

}  // namespace

void appendClear(std::string& out, bool colour, int paintedRows) {
  out += kHideCursor;
  out += kOwnColours;
  out += kScrollRegion;
  out += kEraseScreen;
  // Chosen only after the erase: a terminal that erases with the current background would
  // otherwise turn grey on black beyond the painted rows too.
  out += colour ? kGreyOnBlack : kOwnColours;
  for (int row = 1; row <= paintedRows; ++row) {
    appendMove(out, row, 1);
    appendBlankRow(out);
  }
}

void appendMove(std::string& out, int row, int column) {
  char text[24];
  int n = std::snprintf(text, sizeof text, kMoveFormat, row, column);
  out.append(text, static_cast<std::size_t>(n));
}

void appendScrollUp(std::string& out) {
  out += kIndex;
  // The index sequence keeps the column, so without this return the 80 blanks would start in
  // mid-row and run past its end.
  out += '\r';
  appendBlankRow(out);
}

void appendGlyph(std::string& out, unsigned char byte, bool utf8) {
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
    return;
  }
  if (!utf8) {
    // 0 and 0xFF are blanks in the glyph tables as well, so they stay blank here rather than
    // becoming question marks.
    out += byte == 0 || byte == 0xFF ? ' ' : '?';
    return;
  }
  out += byte < 0x20 ? kLowGlyphs[byte] : byte == 0x7F ? "⌂" : kHighGlyphs[byte - 0x80];
}

void appendCursorShown(std::string& out, bool shown) { out += shown ? kShowCursor : kHideCursor; }

void appendLeave(std::string& out, int lastRow) {
  // The region goes first: while it is rows 1-24, a line end on row 25 of a 25-row terminal would
  // not scroll.
  out += kWholeScreenScrolls;
  out += kOwnColours;
  appendMove(out, lastRow, 1);
  out += "\r\n";
  out += kEraseBelow;
  out += kShowCursor;
}

}  // namespace textio
