/*
 * Turns the name a user gave into the bound file it finds, then into the folder that file is split
 * into. findBoundFile settles the name first, ownFolderOf derives the folder from the full name of
 * the entry found, and intoAFreeFolder may then move that result to a numbered sibling. Nothing
 * here creates a folder; the functions only ask the file port and return names, or raise a
 * numbered error.
 */
#include "split/placement.h"

#include <algorithm>
#include <string>
#include <vector>

#include "textio/rules/dos_names.h"
#include "textio/rules/errors.h"
#include "textio/rules/paths.h"
#include "textio/run/lookup.h"

namespace split {

using textio::Entry;
using textio::FileSystem;

std::string withoutOuterBlanks(std::string_view typed) {
  auto first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // The length counts both ends: "  AB " has its first letter at 2 and its last at 3, so 3 - 2 + 1
  // keeps two characters. Only spaces go; a tab stays.
  return std::string(typed.substr(first, typed.find_last_not_of(' ') - first + 1));
}

std::string boundNameAsTyped(std::string_view typed) {
  std::string name = withoutOuterBlanks(typed);
  // A dot in a folder part counts too, so "../PROG" gets no extension.
  if (name.find('.') == std::string::npos) name += ".PRG";
  return name;
}

namespace {

// The full name of a file that is there: a folder is error 75, a missing
// file the error that opening it meets, as the run's own open would.
std::string fullNameOf(FileSystem& files, const std::string& name) {
  Entry entry = files.entryAt(name);
  if (entry == Entry::kFolder)
    textio::fail(textio::kPathFileAccessError, textio::at::kOutputFolder);
  if (entry == Entry::kNone) {
    textio::HostFile tried;
    textio::HostFileInfo info;
    textio::HostAnswer answer =
        files.openFile(tried, name, textio::Direction::kReading, textio::Reach::kAnywhere,
                       textio::Creation::kMayOpenExisting, info);
    // If the open succeeds although the look found no entry, there is no error to pass on, so it
    // is reported as file not found.
    textio::fail(answer == textio::kDone ? textio::kFileNotFound : answer,
                 textio::at::kOpenForReading);
  }
  std::string full;
  if (!files.fullPath(name, full)) textio::fail(textio::kBadFileName, textio::at::kOutputFolder);
  return full;
}

}  // namespace

std::string givenBoundFile(FileSystem& files, std::string_view given) {
  std::string name = withoutOuterBlanks(given);
  // A blank name skips the lookup and becomes ".PRG".
  if (name.empty() || files.entryAt(textio::findTypedName(files, name)) == Entry::kNone)
    name = boundNameAsTyped(given);
  return textio::findTypedName(files, name);
}

std::string findBoundFile(FileSystem& files, std::string_view given, bool dropped) {
  return dropped ? givenBoundFile(files, given)
                 : textio::findTypedName(files, boundNameAsTyped(given));
}

OwnFolder ownFolderOf(FileSystem& files, const std::string& found, const std::string& within) {
  std::string full = fullNameOf(files, found);
  std::string folder = textio::folderNamedAfter(full, files.nameRules());
  if (!within.empty()) {
    std::size_t slash = folder.find_last_of(textio::folderSeparators(files.nameRules()));
    std::string own = folder.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string inside;
    if (!files.fullPath(within, inside))
      textio::fail(textio::kBadFileName, textio::at::kOutputFolder);
    folder = textio::joinedName(inside, own, files.nameRules());
  }
  // Entered from where the user stands when it lies below: a folder on the
  // way there may not be searched.
  std::string here, entered = folder;
  if (files.fullPath(".", here)) {
    here = textio::normalFullName(here, files.nameRules());
    std::string normal = textio::normalFullName(folder, files.nameRules());
    // The closing slash keeps "/home/a" from matching "/home/ab/X"; with it, "/home/a/sub/X" is
    // entered as "sub/X".
    if (!here.ends_with('/')) here += '/';
    if (normal.size() > here.size() && normal.compare(0, here.size(), here) == 0)
      entered = normal.substr(here.size());
  }
  return {found, full, entered, folder};
}

namespace {

constexpr int kMostCopies = 9999;

bool freeForADrop(textio::FileSystem& files, const std::string& folder) {
  textio::Entry entry = files.entryAt(folder);
  if (entry == textio::Entry::kNone) return true;
  std::vector<std::string> names;
  // A folder that cannot be listed counts as taken, since its contents are unknown.
  if (entry != textio::Entry::kFolder || !files.listFolder(folder, names)) return false;
  return std::all_of(names.begin(), names.end(),
                     [](const std::string& name) { return name == "." || name == ".."; });
}

}  // namespace

OwnFolder intoAFreeFolder(textio::FileSystem& files, OwnFolder own) {
  if (files.entryAt(own.fullFolder) == textio::Entry::kFile) return own;
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    // The first try has no suffix, the second is " (2)". Both names get the same suffix, so they
    // go on meaning one folder.
    std::string suffix = copy == 1 ? "" : " (" + std::to_string(copy) + ")";
    if (freeForADrop(files, own.fullFolder + suffix)) {
      own.folder += suffix;
      own.fullFolder += suffix;
      return own;
    }
  }
  // With every number up to kMostCopies taken, the caller gets the unsuffixed, occupied folder
  // back.
  return own;
}

}  // namespace split
