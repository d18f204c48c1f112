// Text in UTF-8 for today's editors, and back: each byte of 80h and above
// as the UTF-8 of its character in code page 437 (FFh the no-break space),
// the bytes below 80h as they are, control bytes and line ends included.
// Every byte is a character of its own, so the way back is exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// The byte's character in the text written in UTF-8.
std::string_view utf8TextCharacter(unsigned char byte);

// UTF-8 text turned back into code page 437's bytes, fed in pieces, with
// the line and column of each character as an editor counts them (CR LF,
// LF and CR each end a line; a column is a character).
class Utf8ToCp437 {
 public:
  enum class Fault : unsigned char {
    kNone,
    kLacked,   // a character code page 437 has no byte of 80h and above for
    kNotUtf8,  // bytes that are no UTF-8 character
  };
  // Appends the bytes of the characters; false at the first fault, where
  // `line` and `column` are the character's, and `character` it (kLacked)
  // or its first byte (kNotUtf8). Nothing is looked at after a fault.
  bool feed(std::string_view bytes, std::string& into);
  // False when the text ends inside a character.
  bool finish();

  Fault fault = Fault::kNone;
  std::uint32_t character = 0;
  std::uint64_t line = 1, column = 1;

 private:
  bool faultAt(Fault kind, std::uint32_t what);
  void advance(char c);

  std::uint32_t partial = 0;  // the bits of a character begun
  int missing = 0;            // its bytes still to come
  int length = 0;             // its bytes in all
  unsigned char lead = 0;     // its first byte
  bool afterCr = false;
};

}  // namespace textio
