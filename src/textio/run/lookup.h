// The run's rules for the names the user gives, over the file port's
// primitives: how a typed name finds its file as DOS would, and the output
// folder made and entered.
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

struct CommandFiles;

// Makes the folder, and each missing folder on its way, and changes to it;
// a file in the way is error 75. Each folder made is kept in `made`, when it
// is given and keeps what it makes (onlyNew). When a folder cannot be made
// or entered, those made before it are taken back.
void enterOutputFolder(FileSystem& files, const std::string& folder, CommandFiles* made = nullptr);

}  // namespace textio
