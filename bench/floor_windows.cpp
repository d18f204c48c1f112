// The floor for splitting a bound file under Windows (or wine): the least
// work any splitter must do there. It reads the bound file whole, cuts it at
// each line that starts with "PROCEDURE ", and creates each output file with
// CreateFileW, one WriteFile and CloseHandle. No window, no console, no
// separator blocks taken out. Built with MinGW-w64 by bench/run.sh.
//   floor_windows.exe BOUND
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cut_procedures.h"

namespace {

[[noreturn]] void failed(const char* what) {
  std::fprintf(stderr, "floor_windows: %s: error %lu\n", what, ::GetLastError());
  std::exit(1);
}

std::wstring wide(std::string_view name) { return std::wstring(name.begin(), name.end()); }

void writeFile(std::string_view name, std::string_view bytes) {
  HANDLE file = ::CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (file == INVALID_HANDLE_VALUE ||
      !::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !::CloseHandle(file))
    failed(std::string(name).c_str());
}

std::string readWhole(const char* name) {
  HANDLE file = ::CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size;
  if (file == INVALID_HANDLE_VALUE || !::GetFileSizeEx(file, &size)) failed(name);
  std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!::ReadFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &n,
                    nullptr) ||
        n == 0)
      failed(name);
    done += n;
  }
  ::CloseHandle(file);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_windows BOUND\n");
    return 2;
  }
  std::string bound = readWhole(argv[1]);
  std::string_view text = bound;
  cutAtProcedures(text, writeFile);
  return 0;
}
