// Which names out of the bound file lead out of the working folder, or are
// not files there, by their spelling alone. The run refuses them before any
// host opens anything; links are the host's own second wall.
#pragma once

#include <string_view>

#include "textio/rules/dos_names.h"

namespace textio {

// An absolute name, or one with a ".." component anywhere ("sub/../x"
// included: whether it climbs out depends on links, so it is never taken).
// Under Windows' rules also the names windows::refusesName lists.
bool leavesFolderByName(std::string_view name, NameRules rules);

}  // namespace textio
