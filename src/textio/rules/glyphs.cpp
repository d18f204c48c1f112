/*
 * Turns one console byte into what a display can show, as UTF-8 or as plain ASCII. The UTF-8 side
 * splits the byte values into four ranges, each answered from static storage, so a returned view
 * stays valid for the whole run.
 */
#include "textio/rules/glyphs.h"

namespace textio {

namespace {

// The glyphs of the bytes that are not printable ASCII.
constexpr const char* kLowGlyphs[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                        "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                        "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
// Indexed by the byte less 80h, so the order of the entries is the mapping itself.
constexpr const char* kHighGlyphs[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ",
    "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ",
    "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕",
    "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦",
    "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐",
    "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
    "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};
constexpr char kPrintable[] =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

}  // namespace

std::string_view utf8Glyph(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  // A one-character view into the middle of the table, with no NUL after it: 41h gives offset 33,
  // 'A'.
  if (byte < 0x7F) return {kPrintable + (byte - 0x20), 1};
  if (byte == 0x7F) return "⌂";
  return kHighGlyphs[byte - 0x80];
}

char asciiGlyph(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  // These two are blank in the UTF-8 tables as well; 7Fh becomes '?'.
  return byte == 0 || byte == 0xFF ? ' ' : '?';
}

}  // namespace textio
