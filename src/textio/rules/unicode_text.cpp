#include "textio/rules/unicode_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "textio/rules/glyphs.h"

namespace textio {

namespace {

// A character's code point from its UTF-8, which is well formed.
std::uint32_t codePointOf(std::string_view utf8) {
  auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i]));
  };
  if (utf8.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

// The characters of the bytes 80h-FFh, by code point: each one's byte.
using Table = std::array<std::pair<std::uint32_t, unsigned char>, 0x80>;
const Table& highCharacters() {
  static const Table table = [] {
    Table made{};
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
      made[byte - 0x80] = {codePointOf(utf8TextCharacter(static_cast<unsigned char>(byte))),
                           static_cast<unsigned char>(byte)};
    std::sort(made.begin(), made.end());
    return made;
  }();
  return table;
}

// The bytes of a character led by `lead`, 0 for a byte no character starts with.
int lengthOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string_view utf8TextCharacter(unsigned char byte) { return utf8NameCharacter(byte); }

bool Utf8ToCp437::faultAt(Fault kind, std::uint32_t what) {
  fault = kind;
  character = what;
  return false;
}

void Utf8ToCp437::advance(char c) {
  if (c == '\n' && afterCr) {
    afterCr = false;
    return;
  }
  afterCr = c == '\r';
  if (c == '\n' || c == '\r') {
    ++line;
    column = 1;
    return;
  }
  ++column;
}

bool Utf8ToCp437::feed(std::string_view bytes, std::string& into) {
  if (fault != Fault::kNone) return false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // A run of ASCII bytes that end no line goes in whole.
    std::size_t plain = at;
    if (missing == 0)
      while (plain < bytes.size() && static_cast<unsigned char>(bytes[plain]) < 0x80 &&
             bytes[plain] != '\r' && bytes[plain] != '\n')
        ++plain;
    if (plain != at) {
      into.append(bytes.substr(at, plain - at));
      column += plain - at;
      afterCr = false;
      at = plain - 1;
      continue;
    }
    char c = bytes[at];
    auto byte = static_cast<unsigned char>(c);
    if (missing == 0) {
      if (byte < 0x80) {
        into += c;
        advance(c);
        continue;
      }
      length = lengthOf(byte);
      if (length == 0) return faultAt(Fault::kNotUtf8, byte);
      lead = byte;
      missing = length - 1;
      partial = byte & (0x7F >> length);
      continue;
    }
    if ((byte & 0xC0) != 0x80) return faultAt(Fault::kNotUtf8, lead);
    partial = partial << 6 | (byte & 0x3F);
    if (--missing != 0) continue;
    // Too long a form, a surrogate, or past the last code point: no UTF-8.
    bool shortest = length == 2 || (length == 3 ? partial >= 0x800 : partial >= 0x10000);
    if (!shortest || (partial >= 0xD800 && partial <= 0xDFFF) || partial > 0x10FFFF)
      return faultAt(Fault::kNotUtf8, lead);
    const Table& table = highCharacters();
    auto found = std::lower_bound(table.begin(), table.end(),
                                  std::pair<std::uint32_t, unsigned char>{partial, 0});
    if (found == table.end() || found->first != partial) return faultAt(Fault::kLacked, partial);
    into += static_cast<char>(found->second);
    afterCr = false;
    ++column;
  }
  return true;
}

bool Utf8ToCp437::finish() {
  if (fault != Fault::kNone) return false;
  return missing == 0 || faultAt(Fault::kNotUtf8, lead);
}

}  // namespace textio
