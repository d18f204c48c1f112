// Where a run's files are, the program's policy over the file port: the
// ".PRG" a typed name gets, the bound file given as a drop gives it, and the
// folder named after a bound file that a drop, --each or several files
// split it into.
#pragma once

#include <string>
#include <string_view>

#include "textio/run/file_system.h"

namespace split {

// The answer without its outer blanks, in the letters typed.
std::string withoutOuterBlanks(std::string_view typed);
// The same with ".PRG" when it has no dot anywhere, as DOS would open it.
std::string boundNameAsTyped(std::string_view typed);

// The file given on the command line, as a drop gives it: the name itself
// when it finds an entry, else with ".PRG" as a typed name gets it; found
// as DOS would find it (findTypedName).
std::string givenBoundFile(textio::FileSystem& files, std::string_view given);

// The one rule by which a name given or typed finds its bound file, from
// where the user stands: with ".PRG" where it has no dot, found as DOS would
// find it; a file dropped on a program alone in its console as
// givenBoundFile finds it, since Explorer named it.
std::string findBoundFile(textio::FileSystem& files, std::string_view given, bool dropped);

// Where a bound file (as findBoundFile found it) is split when it gets a
// folder of its own: beside it, named after the file that is opened
// (dos_names.h: folderNamedAfter). A folder given is error 75, and a file
// missing the error its open meets (53, or 76 for a folder on its way), both
// with nothing made. With `within`, the folder named after the file is
// inside it instead.
struct OwnFolder {
  std::string found;      // the bound file's name, from where the user stands
  std::string boundFile;  // its full name
  std::string folder;     // the folder's name, from where the user stands; not made yet
  std::string fullFolder;
};
// The folder beside a dropped file, when it is missing or empty; else the
// first of "NAME (2)", "NAME (3)" ... that is, as Explorer names copies, so
// that a drop replaces no file. A file in the folder's way is left to be
// refused, as it is without a drop.
OwnFolder intoAFreeFolder(textio::FileSystem& files, OwnFolder own);

OwnFolder ownFolderOf(textio::FileSystem& files, const std::string& found,
                      const std::string& within = {});

}  // namespace split
