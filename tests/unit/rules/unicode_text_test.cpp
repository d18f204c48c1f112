// The text in UTF-8 and back: every byte a character of its own, and the
// way back refusing, at its line and column, what code page 437 lacks.
#include "textio/rules/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every byte, and every pair of bytes, turned into UTF-8 and back, in
// pieces of any size: the bytes themselves.
TEST(Utf8Text, EveryByteComesBack) {
  std::string all;
  for (int a = 0; a < 256; ++a)
    for (int b : {0x41, 0x0A, 0xB3, a}) all += {static_cast<char>(a), static_cast<char>(b)};
  std::string utf8;
  for (char c : all) utf8 += textio::utf8TextCharacter(static_cast<unsigned char>(c));
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, utf8.size()}) {
    textio::Utf8ToCp437 reader;
    std::string back;
    for (std::size_t at = 0; at < utf8.size(); at += piece)
      ASSERT_TRUE(reader.feed(std::string_view(utf8).substr(at, piece), back)) << piece;
    EXPECT_TRUE(reader.finish());
    EXPECT_EQ(back, all) << piece;
  }
  // Below 80h the bytes are as they are; a few of the others by hand.
  EXPECT_EQ(textio::utf8TextCharacter(0x01), "\x01");
  EXPECT_EQ(textio::utf8TextCharacter(0x7F), "\x7F");
  EXPECT_EQ(textio::utf8TextCharacter(0x80), "Ç");
  EXPECT_EQ(textio::utf8TextCharacter(0xC9), "╔");
  EXPECT_EQ(textio::utf8TextCharacter(0xE1), "ß");
  EXPECT_EQ(textio::utf8TextCharacter(0xFF), "\u00A0");
}

// What is refused, where: the line and column as an editor counts them.
TEST(Utf8Text, WhatCodePage437LacksIsRefusedAtItsLineAndColumn) {
  using Fault = textio::Utf8ToCp437::Fault;
  const struct {
    std::string text;
    Fault fault;
    std::uint32_t character;
    std::uint64_t line, column;
  } cases[] = {
      {"ab€", Fault::kLacked, 0x20AC, 1, 3},
      {"a\r\nb\nc\rdé€", Fault::kLacked, 0x20AC, 4, 3},  // CR LF, LF and CR each end a line
      {"x\r\n\r\n☺", Fault::kLacked, 0x263A, 3, 1},      // a control byte's glyph is no text
      {"\xEF\xBB\xBFx", Fault::kLacked, 0xFEFF, 1, 1},   // a byte order mark
      {"│\xB3", Fault::kNotUtf8, 0xB3, 1, 2},            // code page 437 left as it was
      {"a\xC3(", Fault::kNotUtf8, 0xC3, 1, 2},
      {"\xC0\x80", Fault::kNotUtf8, 0xC0, 1, 1},  // too long a form
      {"\xE0\x80\x80", Fault::kNotUtf8, 0xE0, 1, 1},
      {"\xED\xA0\x80", Fault::kNotUtf8, 0xED, 1, 1},  // a surrogate
      {"ab\xE2\x94", Fault::kNotUtf8, 0xE2, 1, 3},    // cut short at the end
  };
  for (const auto& c : cases) {
    textio::Utf8ToCp437 reader;
    std::string back;
    bool whole = reader.feed(c.text, back) && reader.finish();
    EXPECT_FALSE(whole) << c.text;
    EXPECT_EQ(reader.fault, c.fault) << c.text;
    EXPECT_EQ(reader.character, c.character) << c.text;
    EXPECT_EQ(reader.line, c.line) << c.text;
    EXPECT_EQ(reader.column, c.column) << c.text;
  }
}

}  // namespace
