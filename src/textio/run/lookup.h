// The run's rules for the names the user gives, over the file port's
// primitives: how a typed name finds its file, and where a bound file given
// to a program alone in its console is split.
#pragma once

#include <string>
#include <string_view>

#include "textio/run/file_system.h"

namespace textio {

struct Session;

// The name of the file a typed name finds: under POSIX rules each component
// is looked up in its folder as DOS would find it (dos_names.h), `typed`
// keeping the letters as typed; Windows finds it by itself. From a
// component that is not found on, the name goes on in capitals, so that
// opening it gives the usual "not found" error.
std::string findTypedName(FileSystem& files, const std::string& typed);

// The answer without its outer blanks, in the letters typed.
std::string withoutOuterBlanks(std::string_view typed);
// The same with ".PRG" when it has no dot anywhere, as DOS would open it.
std::string boundNameAsTyped(std::string_view typed);

struct CommandFiles;

// Makes the folder, and each missing folder on its way, and changes to it;
// a file in the way is error 75. Each folder made is kept in `made`, when it
// is given and keeps what it makes (onlyNew).
void enterOutputFolder(FileSystem& files, const std::string& folder, CommandFiles* made = nullptr);

// The file given on the command line, as a drop gives it: the name itself
// when it finds an entry, else with ".PRG" as a typed name gets it; found
// as DOS would find it (findTypedName).
std::string givenBoundFile(FileSystem& files, std::string_view given);

// Where a bound file given to a program alone in its console (dropped on it)
// is split: in a folder beside it, named after the file that is opened
// (dos_names.h: folderNamedAfter). The file given is the file split; a name
// that finds no file gets ".PRG" as a typed one does. A folder given, or a
// file where the folder would be, is error 75, and a file missing is error
// 53, both with nothing made. With `within`, the folder named after the file
// is inside it instead.
struct OwnFolder {
  std::string found;      // the bound file's name, from where the user stands
  std::string boundFile;  // its full name
  std::string folder;     // the folder's name, from where the user stands; not made yet
  std::string fullFolder;
};
OwnFolder ownFolderOf(FileSystem& files, std::string_view given, const std::string& within = {});

}  // namespace textio
