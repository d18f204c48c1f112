// Full names taken apart and put together by one rule for either system.
#pragma once

#include <string>
#include <string_view>

#include "textio/rules/dos_names.h"

namespace textio {

// A full name with '/' between its components, "." dropped and ".." taken
// back, from its root: "/", a drive's "C:/", a share's "//", a Windows
// prefix's "//?/" before either, or none for a name that has no full form.
// By the letters alone: no link is followed.
std::string normalFullName(std::string_view full, NameRules rules);

// Whether the name starts at a root (or, on Windows, at a drive).
bool isAbsoluteName(std::string_view name, NameRules rules);

// The name within the folder: joined by '/' unless the folder ends with a
// separator of the rules (on POSIX, '\\' is a byte of a name), or is empty.
std::string joinedName(std::string_view folder, std::string_view name, NameRules rules);

// As many links as Linux follows in one name: where a walk of links gives up.
constexpr int kMostLinksFollowed = 40;

// The name a link leads to, as an open follows it: what it names, from the
// link's own folder unless that is absolute.
std::string linkFollowed(std::string_view link, std::string_view leadsTo, NameRules rules);

}  // namespace textio
