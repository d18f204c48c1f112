// Which names out of the bound file lead out of the working folder by their
// spelling alone. Every host refuses them before it opens anything; links
// are the host's own second wall.
#pragma once

#include <string_view>

namespace textio {

// An absolute name, or one with a ".." component anywhere ("sub/../x"
// included: whether it climbs out depends on links, so it is never taken).
bool leavesFolderByName(std::string_view name);

}  // namespace textio
