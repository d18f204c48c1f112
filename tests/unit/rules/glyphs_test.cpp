// The screen's glyphs and the characters of UTF-8 file names: two tables
// that agree where a name can show what the screen shows, and part where the
// screen shows two bytes alike.
#include "textio/rules/glyphs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "split/boundary.h"

namespace {

// The code point of a string that is one well-formed UTF-8 character, or -1.
long codePointOf(std::string_view utf8) {
  if (utf8.empty()) return -1;
  auto lead = static_cast<unsigned char>(utf8[0]);
  std::size_t size = lead < 0x80                   ? 1
                     : lead >= 0xC2 && lead < 0xE0 ? 2
                     : lead >= 0xE0 && lead < 0xF0 ? 3
                                                   : 0;
  if (size == 0 || utf8.size() != size) return -1;
  long point = size == 1 ? lead : lead & (size == 2 ? 0x1F : 0x0F);
  for (char c : utf8.substr(1)) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) return -1;
    point = point << 6 | (byte & 0x3F);
  }
  bool shortest = size == 1 || (size == 2 && point >= 0x80) || (size == 3 && point >= 0x800);
  return shortest && (point < 0xD800 || point > 0xDFFF) ? point : -1;
}

// Every byte is a character of its own in a name: distinct, well formed, and
// read back to the byte; ASCII is itself, control bytes too; the high bytes
// are the screen's glyphs, but FFh, which the screen shows as a blank, is the
// no-break space code page 437 has there.
TEST(Glyphs, EveryByteOfANameIsACharacterOfItsOwn) {
  std::map<long, int> byteOf;
  for (int byte = 0; byte < 0x100; ++byte) {
    auto c = static_cast<unsigned char>(byte);
    std::string_view character = textio::utf8NameCharacter(c);
    long point = codePointOf(character);
    ASSERT_GE(point, 0) << byte;
    EXPECT_TRUE(byteOf.emplace(point, byte).second)
        << byte << " and " << byteOf[point] << " are one character";
    if (byte < 0x80) {
      EXPECT_EQ(point, byte);
    } else if (byte < 0xFF) {
      EXPECT_EQ(character, textio::utf8Glyph(c)) << byte;
    }
  }
  EXPECT_EQ(byteOf.size(), 0x100U);
  EXPECT_EQ(codePointOf(textio::utf8NameCharacter(0xFF)), 0xA0);
  EXPECT_EQ(codePointOf(textio::utf8NameCharacter(0x80)), 0xC7);  // Ç
  EXPECT_EQ(textio::utf8Glyph(0xFF), " ");
  EXPECT_EQ(textio::utf8Glyph(0x00), " ");

  // A name of all 256 bytes, each twice, reads back whole, character by character.
  std::string name;
  for (int byte = 0; byte < 0x200; ++byte) name += static_cast<char>(byte & 0xFF);
  std::string utf8 = split::inUtf8(name), back;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t size = 1;
    while (at + size < utf8.size() && (static_cast<unsigned char>(utf8[at + size]) & 0xC0) == 0x80)
      ++size;
    auto found = byteOf.find(codePointOf(std::string_view(utf8).substr(at, size)));
    ASSERT_NE(found, byteOf.end()) << at;
    back += static_cast<char>(found->second);
    at += size;
  }
  EXPECT_EQ(back, name);
}

}  // namespace
