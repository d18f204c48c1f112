/*
 * Walks a name component by component, looking for a step out of the folder.
 */
#include "textio/rules/confinement.h"

#include "textio/rules/windows_rules.h"

namespace textio {

bool leavesFolderByName(std::string_view name, NameRules rules) {
  if (rules == NameRules::kWindows) return windows::refusesName(name);
  if (name.starts_with('/')) return true;
  while (!name.empty()) {
    auto slash = name.find('/');
    // Only a whole component counts: "a/..b" passes, "a/../b" does not.
    if (name.substr(0, slash) == "..") return true;
    name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
  }
  return false;
}

}  // namespace textio
