#include "textio/rules/new_names.h"

#include <algorithm>
#include <cstring>

#include "textio/rules/windows_rules.h"

namespace textio {

namespace {

// Code page 437's small letters with accents and their capitals, as Windows
// pairs them.
constexpr unsigned char kAccented[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                          {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

char capitalOf(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  for (const auto& pair : kAccented)
    if (static_cast<unsigned char>(c) == pair[0]) return static_cast<char>(pair[1]);
  return c;
}

}  // namespace

int refusalOfNewName(std::string_view name, NameRules rules) {
  bool windows = rules == NameRules::kWindows;
  if (!windows && name.size() > kLongestPosixName) return 64;
  if (windows && !name.empty() && isFolderSeparator(name.back(), rules)) return 64;
  // A component's length in the units the system counts: a wide mark is one.
  std::size_t run = 0;
  // A prefix's '?' is no character of a name.
  for (std::size_t at = windows ? windows::lengthOfPrefix(name) : 0; at < name.size(); ++at) {
    char c = name[at];
    bool marked = windows && windows::wideMarkAt(name.substr(at)).has_value();
    if (marked) at += windows::kWideMarkSize - 1;
    run = !marked && isFolderSeparator(c, rules) ? 0 : run + 1;
    if (run > kLongestComponent) return 64;
    if (windows && !marked &&
        (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>\"|?*", c) != nullptr))
      return 64;
  }
  return 0;
}

int refusalOfNewFullName(std::string_view full, NameRules rules) {
  if (rules != NameRules::kWindows) return 0;
  std::size_t longest =
      windows::lengthOfPrefix(full) != 0 ? kLongestPrefixedFullName : kLongestWindowsFullName;
  return windows::unitsIn(full) > longest ? 64 : 0;
}

std::string findingSpelling(std::string_view full, NameRules rules) {
  if (rules != NameRules::kWindows) return std::string(full);
  std::string spelling;
  // A prefix finds what the name without it finds: "//?/C:/x" is "C:/x",
  // and "//?/UNC/server/share" is "//server/share".
  if (std::size_t prefix = windows::lengthOfPrefix(full)) {
    full.remove_prefix(prefix);
    if (full.size() >= 4 && inCapitals(full.substr(0, 4)) == "UNC/") {
      full.remove_prefix(4);
      spelling = "//";
    }
  }
  std::size_t at = 0;
  for (;;) {
    std::size_t end = full.find('/', at);
    std::string_view part = full.substr(at, end == std::string_view::npos ? end : end - at);
    bool drive = at == 0 && part.size() == 2 && part[1] == ':';
    while (!drive && !part.empty() && (part.back() == '.' || part.back() == ' '))
      part.remove_suffix(1);
    for (char c : part) spelling.push_back(capitalOf(c));
    if (end == std::string_view::npos) return spelling;
    spelling.push_back('/');
    at = end + 1;
  }
}

}  // namespace textio
