// What a system's open that creates would answer for a name, by the name's
// letters alone: for a preview, whose new folders and files are in memory,
// and for its keys, which read two spellings of one file alike.
#pragma once

#include <string>
#include <string_view>

#include "textio/rules/dos_names.h"

namespace textio {

// The longest component, and the longest name, the systems take.
constexpr std::size_t kLongestComponent = 255;
constexpr std::size_t kLongestPosixName = 4095;
// A program that is not aware of long paths: a full name of MAX_PATH, less its NUL.
constexpr std::size_t kLongestWindowsFullName = 259;
// A full name with a \\?\ prefix, which the system takes as it is.
constexpr std::size_t kLongestPrefixedFullName = 32767;

// 0 when a file of that name could be made in a folder that is there, else
// the error number the open meets: a component or a name too long, and under
// Windows' rules a character it refuses (<, >, ", |, ?, * and the control
// bytes) or a separator at the end, are error 64.
int refusalOfNewName(std::string_view name, NameRules rules);
// The same for the name's full form: under Windows' rules one longer than
// kLongestWindowsFullName (kLongestPrefixedFullName with a \\?\ prefix) is
// error 64.
int refusalOfNewFullName(std::string_view full, NameRules rules);

// The spelling by which the system finds a full name's file (normalFullName
// first): itself under POSIX rules; under Windows' rules without its prefix
// (\\?\), each component without its trailing dots and blanks, in
// capitals, code page 437's letters with accents too.
std::string findingSpelling(std::string_view full, NameRules rules);

}  // namespace textio
