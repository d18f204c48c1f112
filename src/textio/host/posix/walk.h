// The walk of hostfile.cpp, for the platform files that fall back to it.
#pragma once

#include <string>

namespace textio::posix {

// Opens the name component by component, following no link: each folder on
// the way with `folderFlags`, the last component with `flags`. As Linux's
// confined open does, empty components count for nothing and a trailing
// slash is EISDIR.
int openByComponents(const std::string& name, int flags, int folderFlags);

}  // namespace textio::posix
