#include "textio/rules/glyphs.h"

#include <array>
#include <cstddef>

namespace textio {

namespace {

// The glyphs of the bytes that are not printable ASCII; the high bytes'
// characters are also the ones their names have in UTF-8.
constexpr const char* kLowGlyphs[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                        "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                        "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* kHighGlyphs[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0"};
// Every ASCII byte, NUL included, each at its own place.
constexpr std::array<char, 0x80> kAllAscii = [] {
  std::array<char, 0x80> all{};
  for (std::size_t byte = 0; byte < all.size(); ++byte) all[byte] = static_cast<char>(byte);
  return all;
}();
constexpr char kPrintable[] =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

}  // namespace

std::string_view utf8Glyph(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte < 0x7F) return {kPrintable + (byte - 0x20), 1};
  if (byte == 0x7F) return "⌂";
  // FFh is code page 437's no-break space, which the screen shows blank.
  if (byte == 0xFF) return " ";
  return kHighGlyphs[byte - 0x80];
}

std::string_view utf8NameCharacter(unsigned char byte) {
  if (byte < 0x80) return {&kAllAscii[byte], 1};
  return kHighGlyphs[byte - 0x80];
}

char asciiGlyph(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  // These two are blank in the UTF-8 tables as well; 7Fh becomes '?'.
  return byte == 0 || byte == 0xFF ? ' ' : '?';
}

}  // namespace textio
