// How a typed name finds its file on a host that tells capitals from small
// letters, as DOS, which never did, would find it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// How a system reads a name: POSIX tells capitals from small letters;
// Windows does not, and reads '\\', drive letters and device names besides.
enum class NameRules { kPosix, kWindows };

// The name with the ASCII letters a to z in capitals, other bytes unchanged.
std::string inCapitals(std::string_view name);

// Whether two names are the same but for the case of ASCII letters; a byte
// of 80h and above matches only itself.
bool sameButForCase(std::string_view a, std::string_view b);

// Which of a folder's entries a typed component names, among those that are
// the same but for case: the one spelled as typed, else the one in capitals,
// else the only one. None when there is none, or several and neither rule
// picks one.
std::optional<std::string> pickEntry(std::string_view typed,
                                     const std::vector<std::string>& sameButForCase);

// The bytes that separate a name's folders under the rules: '/', and '\\'
// on Windows.
const char* folderSeparators(NameRules rules);
// Whether the character separates folders under the rules.
bool isFolderSeparator(char c, NameRules rules);

// The name of the folder a bound file is split into beside it: its path
// without the extension of its last component, or with ".OUT" when it has
// none, or when what is left of the component is no name: empty, or dots
// alone ("..PRG", "...PRG").
std::string folderNamedAfter(std::string_view path, NameRules rules);

// The typed name's components: split at '/', empty ones and all kept.
std::vector<std::string_view> componentsOf(std::string_view name);

}  // namespace textio
