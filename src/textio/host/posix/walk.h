// The walk and the status call of files.cpp, for the platform files
// that fall back to them.
#pragma once

#include <string>

#include "textio/host/posix/platform.h"

namespace textio::posix {

// Opens the name component by component, following no link: each folder on
// the way with `folderFlags`, the last component with `flags`. As Linux's
// confined open does, empty components count for nothing and a trailing
// slash is EISDIR.
int openByComponents(const std::string& name, int flags, int folderFlags);

// factsOf by fstat (or stat, for a name): no birth.
bool factsByStat(int fd, const char* name, platform::FileFacts& facts);

}  // namespace textio::posix
