/*
 * Throws numbered failures and turns their number and location into text.
 */
#include "textio/rules/errors.h"

#include <cstdio>

namespace textio {

void fail(int number, Location where) { throw Failure{number, where}; }

std::string_view errorMessage(int number) {
  for (const ErrorEntry& entry : kErrorTable)
    if (entry.number == number) return entry.message;
  return "Unprintable error";
}

std::array<char, 10> formatLocation(Location where) {
  // Four digits, a colon, four digits and the NUL fill the ten bytes exactly.
  std::array<char, 10> text{};
  std::snprintf(text.data(), text.size(), "%04X:%04X", unsigned{where.segment},
                unsigned{where.offset});
  return text;
}

}  // namespace textio
