// Names between code page 437, in which the run holds them as DOS did, and
// the wide file API.
#include "textio/host/win32/names.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "textio/rules/windows_rules.h"

namespace textio {

namespace {

std::wstring widened(std::string_view name) {
  if (name.empty()) return {};
  int size = ::MultiByteToWideChar(437, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(437, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  return wide;
}

}  // namespace

// A unit is the code page's when its byte widens back to it: a surrogate,
// a letter the code page has only by best fit, and a character it lacks
// are each marked.
std::string narrowName(const std::wstring& wide) {
  std::string name;
  name.reserve(wide.size());
  for (wchar_t unit : wide) {
    char byte = 0;
    BOOL lacked = FALSE;
    bool kept = (unit < 0xD800 || unit > 0xDFFF) &&
                ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, &unit, 1, &byte, 1, nullptr,
                                      &lacked) == 1 &&
                !lacked && widened({&byte, 1}) == std::wstring(1, unit);
    if (kept)
      name += byte;
    else
      name += windows::wideMarkOf(static_cast<std::uint16_t>(unit));
  }
  return name;
}

std::wstring wideName(std::string_view given) {
  std::string name = windows::separatorsForWindows(given);
  std::wstring wide;
  wide.reserve(name.size());
  std::size_t plain = 0;  // where the bytes since the last mark begin
  for (std::size_t at = 0; at < name.size();) {
    std::optional<std::uint16_t> unit = windows::wideMarkAt(std::string_view(name).substr(at));
    if (!unit) {
      ++at;
      continue;
    }
    wide += widened(std::string_view(name).substr(plain, at - plain));
    wide += static_cast<wchar_t>(*unit);
    at += windows::kWideMarkSize;
    plain = at;
  }
  return wide + widened(std::string_view(name).substr(plain));
}

namespace {

// The arguments as the system splits the command line.
std::vector<std::wstring> givenArguments() {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.emplace_back(wide[i]);
  if (wide != nullptr) ::LocalFree(wide);
  return arguments;
}

// Two units alike to the file system's own ordinal case-blind comparison.
bool sameUnit(wchar_t a, wchar_t b) {
  return ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// The files a pattern matches by their long names, case-blind as Windows
// matches, with the pattern's folder ahead of each, in name order; folders
// are no bound files. The search also finds names whose short names match
// ("SALES.PRG~" as "SALES~1.PRG"), which are left out.
std::vector<std::wstring> filesMatching(const std::wstring& pattern) {
  std::size_t cut = pattern.find_last_of(L"\\/:");
  std::wstring folder = cut == std::wstring::npos ? std::wstring() : pattern.substr(0, cut + 1);
  std::wstring_view last = std::wstring_view(pattern).substr(folder.size());
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        windows::matchesPattern(entry.cFileName, last, sameUnit))
      found.push_back(folder + entry.cFileName);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  });
  return found;
}

// The arguments, each pattern that was not quoted given as the files it
// matches, and the first pattern that matches none, which stays as it was.
// A command line read otherwise than the system reads it expands nothing.
struct Expanded {
  std::vector<std::wstring> arguments;
  std::wstring unmatched;
};

Expanded expandedArguments() {
  Expanded expanded;
  std::vector<std::wstring> given = givenArguments();
  std::vector<bool> quoted = windows::quotedArguments(::GetCommandLineW());
  if (quoted.size() != given.size()) return {given, {}};
  for (std::size_t i = 0; i < given.size(); ++i) {
    bool pattern = !quoted[i] && windows::isFilePattern(given[i]);
    std::vector<std::wstring> found;
    if (pattern) found = filesMatching(given[i]);
    if (pattern && found.empty() && expanded.unmatched.empty()) expanded.unmatched = given[i];
    if (found.empty()) found.push_back(given[i]);
    expanded.arguments.insert(expanded.arguments.end(), found.begin(), found.end());
  }
  return expanded;
}

// Once for the process: every reader of the arguments sees the same files.
const Expanded& theArguments() {
  static const Expanded expanded = expandedArguments();
  return expanded;
}

}  // namespace

std::vector<std::wstring> wideArguments() { return theArguments().arguments; }

std::wstring unmatchedPattern() { return theArguments().unmatched; }

bool aloneInConsole() {
  static const bool alone = [] {
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1;
  }();
  return alone;
}

}  // namespace textio
