// Names between code page 437, in which the run holds them as DOS did, and
// the wide file API.
#include "textio/host/win32/names.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace textio {

namespace {

// The wide names the system gave, with their narrow forms of the same length.
std::vector<std::pair<std::string, std::wstring>> remembered;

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
      ::WideCharToMultiByte(437, 0, &unit, 1, &byte, 1, "?", nullptr);
    name += byte;
  }
  return name;
}

void rememberWideName(const std::string& name, const std::wstring& wide) {
  if (name.size() == wide.size()) remembered.emplace_back(name, wide);
}

std::wstring wideName(const std::string& name) {
  std::size_t longest = 0;
  const std::wstring* from = nullptr;
  for (const auto& [narrow, wide] : remembered) {
    std::size_t n = sharedStart(name, narrow);
    if (n > longest) longest = n, from = &wide;
  }
  if (from == nullptr) return widened(name);
  return from->substr(0, longest) + widened(std::string_view(name).substr(longest));
}

}  // namespace textio
