// Names between code page 437, in which the run holds them as DOS did, and
// the wide file API.
#include "textio/host/win32/names.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <utility>
#include <vector>

namespace textio {

namespace {

std::wstring widened(std::string_view name) {
  if (name.empty()) return {};
  int size = ::MultiByteToWideChar(437, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(437, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  return wide;
}

std::size_t sharedStart(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

// Code page 437 has one byte for each character of the Basic Multilingual
// Plane; a surrogate, alone or in a pair, is '?' for each unit.
std::string narrowName(const std::wstring& wide) {
  std::string name;
  name.reserve(wide.size());
  for (wchar_t unit : wide) {
    char byte = '?';
    if (unit < 0xD800 || unit > 0xDFFF)
      ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, &unit, 1, &byte, 1, "?", nullptr);
    name += byte;
  }
  return name;
}

std::vector<std::wstring> wideArguments() {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.emplace_back(wide[i]);
  if (wide != nullptr) ::LocalFree(wide);
  return arguments;
}

WideNames WideNames::ofCommandLine() {
  WideNames names;
  for (const std::wstring& argument : wideArguments())
    names.remember(narrowName(argument), argument);
  return names;
}

void WideNames::remember(const std::string& name, const std::wstring& wide) {
  if (name.size() == wide.size()) kept.emplace_back(name, wide);
}

std::wstring WideNames::wide(const std::string& name) const {
  std::size_t longest = 0;
  const std::wstring* from = nullptr;
  for (const auto& [narrow, wide] : kept) {
    std::size_t n = sharedStart(name, narrow);
    if (n > longest) longest = n, from = &wide;
  }
  if (from == nullptr) return widened(name);
  return from->substr(0, longest) + widened(std::string_view(name).substr(longest));
}

bool aloneInConsole() {
  static const bool alone = [] {
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1;
  }();
  return alone;
}

}  // namespace textio
