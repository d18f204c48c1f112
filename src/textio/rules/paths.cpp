/*
 * Handles names purely as text, the caller's rules deciding which bytes separate components. Full
 * names are rebuilt component by component behind a fixed root; joined names and followed links
 * are only pasted together, so they may still hold ".." until they are rebuilt.
 */
#include "textio/rules/paths.h"

#include "textio/rules/windows_rules.h"

namespace textio {

std::string normalFullName(std::string_view full, NameRules rules) {
  const char* separators = folderSeparators(rules);
  std::string name;
  bool windows = rules == NameRules::kWindows;
  // A \\?\ prefix stays, ahead of the drive or share it names.
  std::size_t at = windows ? windows::lengthOfPrefix(full) : 0;
  bool prefixed = at != 0;
  if (prefixed) name.append("//").append(1, full[2]).append("/");
  bool drive = windows && full.size() >= at + 2 && full[at + 1] == ':';
  if (drive) {
    name.push_back(full[at]);
    name.push_back(':');
    at += 2;
  }
  auto separatorAt = [&](std::size_t i) {
    // The bound lets an empty or one-byte name be probed at 0 and 1.
    return i < full.size() && isFolderSeparator(full[i], rules);
  };
  if (drive || (!prefixed && separatorAt(0))) name.push_back('/');
  if (windows && !prefixed && !drive && separatorAt(0) && separatorAt(1))
    name.push_back('/');  // a server's share: \\server\share
  std::size_t root = name.size();
  while (at < full.size()) {
    std::size_t end = full.find_first_of(separators, at);
    if (end == std::string_view::npos) end = full.size();
    std::string_view part = full.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With root 3, "C:/a/b" is cut at 4 to "C:/a"; there the last '/' is at 2, inside the root,
      // so the next ".." leaves "C:/".
      std::size_t cut = name.rfind('/');
      name.resize(cut == std::string::npos || cut < root ? root : cut);
      continue;
    }
    // A root is empty or brings its own '/', so the first component adds none.
    if (name.size() > root) name += '/';
    name += part;
  }
  return name;
}

bool isAbsoluteName(std::string_view name, NameRules rules) {
  if (!name.empty() && isFolderSeparator(name[0], rules)) return true;
  return rules == NameRules::kWindows && name.size() >= 2 && name[1] == ':';
}

std::string joinedName(std::string_view folder, std::string_view name, NameRules rules) {
  std::string joined(folder);
  if (!joined.empty() && !isFolderSeparator(joined.back(), rules)) joined += '/';
  return joined.append(name);
}

std::string linkFollowed(std::string_view link, std::string_view leadsTo, NameRules rules) {
  if (isAbsoluteName(leadsTo, rules)) return std::string(leadsTo);
  std::size_t cut = link.find_last_of(folderSeparators(rules));
  // The folder keeps its separator: "a/b" leading to "../c" gives "a/../c". A link without a
  // folder gives the target alone.
  std::string followed(link.substr(0, cut == std::string_view::npos ? 0 : cut + 1));
  return followed.append(leadsTo);
}

}  // namespace textio
