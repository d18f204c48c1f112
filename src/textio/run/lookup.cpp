#include "textio/run/lookup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "textio/rules/dos_names.h"
#include "textio/rules/errors.h"
#include "textio/rules/paths.h"
#include "textio/rules/windows_rules.h"
#include "textio/run/session.h"
#include "textio/run/textfile.h"

namespace textio {

namespace {

// The entries of `folder` that are `part` but for case, as far as the rule
// needs them: the two spellings it prefers when either is there (so a
// folder that may be searched but not read still finds them), else every
// entry like it.
std::vector<std::string> entriesLike(FileSystem& files, const std::string& folder,
                                     std::string_view part) {
  std::vector<std::string> like;
  for (const std::string& spelling : {std::string(part), inCapitals(part)})
    if (files.entryAt(std::string(folder).append(1, '/').append(spelling)) != Entry::kNone &&
        std::find(like.begin(), like.end(), spelling) == like.end())
      like.push_back(spelling);
  if (!like.empty()) return like;
  std::vector<std::string> entries;
  if (files.listFolder(folder, entries))
    for (std::string& entry : entries)
      if (sameButForCase(entry, part)) like.push_back(std::move(entry));
  return like;
}

}  // namespace

std::string findTypedName(FileSystem& files, const std::string& typed) {
  if (files.nameRules() == NameRules::kWindows) return typed;
  std::vector<std::string_view> parts = componentsOf(typed);
  std::string found;
  bool lost = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string folder = !found.empty() ? found : i == 0 ? "." : "/";
    if (i > 0) found += '/';
    std::string_view part = parts[i];
    if (lost || part.empty() || part == "." || part == "..") {
      found += inCapitals(part);
      continue;
    }
    std::optional<std::string> entry = pickEntry(part, entriesLike(files, folder, part));
    lost = !entry;
    found += entry ? *entry : inCapitals(part);
  }
  return found;
}

// The missing folders are found from the end, so that the start of a name
// (a drive, a server's share) is never asked to be made.
void enterOutputFolder(FileSystem& files, const std::string& folder, CommandFiles* made) {
  const char* separators = folderSeparators(files.nameRules());
  bool windows = files.nameRules() == NameRules::kWindows;
  // A device (or a stream) is no folder, as it is no file out of the bound
  // file: found out before anything is made.
  if (windows && windows::namesNoFolder(folder)) fail(kBadFileName, at::kOutputFolder);
  std::vector<std::string> missing;
  for (std::string step = folder; !step.empty();) {
    Entry there = files.entryAt(step);
    if (there == Entry::kFile || there == Entry::kOther)
      fail(kPathFileAccessError, at::kOutputFolder);
    if (there == Entry::kFolder) break;
    missing.push_back(step);
    std::size_t cut = step.find_last_of(separators);
    step = cut == std::string::npos || cut == 0 ? std::string() : step.substr(0, cut);
  }
  // A drive that is not there is no folder to make: the device is unavailable.
  if (windows && !missing.empty() && missing.back().size() == 2 && missing.back()[1] == ':')
    fail(kDeviceUnavailable, at::kOutputFolder);
  // A run that cannot enter its folder writes nothing there: the folders
  // made for it are taken back, newest first, so that none is left empty.
  std::vector<std::string> madeHere;
  try {
    for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
      failUnlessDone(files.makeFolder(*step), at::kOutputFolder);
      madeHere.push_back(*step);
      if (made != nullptr && made->onlyNew)
        made->madeFolders.push_back(fullNameIfAny(files, *step));
    }
    failUnlessDone(files.changeFolder(folder), at::kOutputFolder);
  } catch (const Failure&) {
    for (auto step = madeHere.rbegin(); step != madeHere.rend(); ++step) files.removeFolder(*step);
    throw;
  }
}

}  // namespace textio
