/*
 * Matches typed names to folder entries and cuts paths into parts, working on strings alone; the
 * caller supplies a folder's entries. Comparison and capitalising share one ASCII-only fold, so
 * they agree on which letters are equal whatever the locale.
 */
#include "textio/rules/dos_names.h"

#include <algorithm>

namespace textio {

namespace {

char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string inCapitals(std::string_view name) {
  std::string capitals(name);
  std::transform(capitals.begin(), capitals.end(), capitals.begin(), capital);
  return capitals;
}

bool sameButForCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return capital(x) == capital(y);
         });
}

std::optional<std::string> pickEntry(std::string_view typed,
                                     const std::vector<std::string>& candidates) {
  for (const std::string& entry : candidates)
    if (entry == typed) return entry;
  std::string capitals = inCapitals(typed);
  for (const std::string& entry : candidates)
    if (entry == capitals) return entry;
  // A lone candidate is returned without being compared with the typed name, so the caller must
  // pass only entries that already match but for case.
  if (candidates.size() == 1) return candidates.front();
  return std::nullopt;
}

const char* folderSeparators(NameRules rules) { return rules == NameRules::kWindows ? "\\/" : "/"; }

std::string folderNamedAfter(std::string_view path, NameRules rules) {
  std::size_t slash = path.find_last_of(folderSeparators(rules));
  std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // This dot may lie in a folder's name: for "a.b/c" it is at 1, before nameStart at 4, so the
  // result is "a.b/c.OUT".
  std::size_t dot = path.rfind('.');
  // A name that would be all dots would be the folder itself or its parent.
  bool named =
      dot != std::string_view::npos && dot > nameStart &&
      path.substr(nameStart, dot - nameStart).find_first_not_of('.') != std::string_view::npos;
  if (named) return std::string(path.substr(0, dot));
  return std::string(path) + ".OUT";
}

bool isFolderSeparator(char c, NameRules rules) {
  return c == '/' || (rules == NameRules::kWindows && c == '\\');
}

std::vector<std::string_view> componentsOf(std::string_view name) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t slash = name.find('/');
    // At the last part slash is npos and substr takes the rest. "a//b" gives "a", "", "b"; the
    // views point into the caller's characters.
    parts.push_back(name.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    name.remove_prefix(slash + 1);
  }
}

}  // namespace textio
