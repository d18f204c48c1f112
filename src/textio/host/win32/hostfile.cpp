// Files on Windows: the wide file API, names in code page 437, identities by
// volume serial number and file index.
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "textio/run/process.h"
#include "textio/host/win32/names.h"
#include "textio/rules/host_errors.h"
#include "textio/rules/windows_rules.h"

namespace textio {

namespace {

// The name given on the command line, in the wide form it came in.
std::string givenName;
std::wstring givenWideName;

// The error tables are plain numbers: the names of <winerror.h> must agree.
static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_DISK_FULL == 112 && ERROR_CANNOT_MAKE == 82 &&
              ERROR_NO_MEDIA_IN_DRIVE == 1112 && ERROR_UNRECOGNIZED_MEDIA == 1785);

int errorNumber(DWORD host) { return windowsErrorNumber(host); }

}  // namespace

std::string narrowName(const std::wstring& wide) {
  if (wide.empty()) return {};
  int size = ::WideCharToMultiByte(437, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                   "?", nullptr);
  std::string name(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(437, 0, wide.data(), static_cast<int>(wide.size()), name.data(), size, "?",
                        nullptr);
  return name;
}

void rememberWideName(const std::string& name, const std::wstring& wide) {
  givenName = name;
  givenWideName = wide;
}

// Names are bytes of code page 437, as they were on DOS; the name given on
// the command line is opened as it was given.
std::wstring wideName(const std::string& name) {
  if (name.empty()) return {};
  if (!givenWideName.empty() && name == givenName) return givenWideName;
  int size = ::MultiByteToWideChar(437, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(437, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  return wide;
}

namespace {

HANDLE handleOf(const HostFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::wstring finalPath(HANDLE handle) {
  wchar_t path[MAX_PATH * 4];
  DWORD n = ::GetFinalPathNameByHandleW(handle, path, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  return n == 0 || n >= MAX_PATH * 4 ? std::wstring() : std::wstring(path, n);
}

// Whether the open file lies in the working folder or below it, links
// followed.
bool liesBeneathWorkingFolder(HANDLE file) {
  HANDLE here = ::CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return false;
  std::wstring folder = finalPath(here);
  ::CloseHandle(here);
  std::wstring path = finalPath(file);
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (folder.back() != L'\\') folder += L'\\';
  return ::CompareStringOrdinal(path.data(), static_cast<int>(folder.size()), folder.data(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// A folder on the way that is a link or a junction may lead anywhere.
bool passesThroughLink(const std::string& name) {
  for (std::size_t end = 0; end < name.size(); ++end) {
    if (!isSeparator(name[end])) continue;
    DWORD attributes = ::GetFileAttributesW(wideName(name.substr(0, end)).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return true;
  }
  return false;
}

HANDLE createFile(const std::string& name, DWORD access, DWORD disposition) {
  return ::CreateFileW(wideName(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The 128-bit identity where the volume gives it (ReFS may reuse 64-bit
// indexes), else the 64-bit index; an index of 0 (some SMB servers) is no
// identity, and the final path, in capitals, stands for the file.
FileId idOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& details) {
  FileId id;
  FILE_ID_INFO wide;
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &wide, sizeof wide)) {
    id.volume = wide.VolumeSerialNumber;
    std::memcpy(&id.index, wide.FileId.Identifier, sizeof id.index);
    std::memcpy(&id.indexHigh, wide.FileId.Identifier + sizeof id.index, sizeof id.indexHigh);
  } else {
    id.volume = details.dwVolumeSerialNumber;
    id.index = static_cast<std::uint64_t>(details.nFileIndexHigh) << 32 | details.nFileIndexLow;
  }
  if (id.index != 0 || id.indexHigh != 0) return id;
  std::wstring path = finalPath(handle);
  ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  int size = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr,
                                   0, nullptr, nullptr);
  id.path.assign(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), id.path.data(),
                        size, nullptr, nullptr);
  return {0, 0, 0, id.path};
}

}  // namespace

namespace {

class Win32Files final : public FileSystem {
 public:
  HostFileInfo openFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                        Location where) override;
  bool identityOf(const std::string& name, FileId& id) override;
  // Windows never tells capitals from small letters: the name finds its file.
  std::string findTypedName(const std::string& typed) override { return typed; }
  std::string placeForGivenFile(const std::string& given) override;
  void emptyFile(HostFile& file, Location where) override;
  void seekToEnd(HostFile& file, Location where) override;
  bool readFile(HostFile& file, char* into, std::size_t size, std::size_t& got,
                Location where) override;
  bool writeFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                 Location where) override;
  void closeFile(HostFile& file, Location where) override;
  void releaseHandle(std::intptr_t handle) noexcept override {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle));
  }
};

}  // namespace

std::unique_ptr<FileSystem> systemFiles() { return std::make_unique<Win32Files>(); }

HostFileInfo Win32Files::openFile(HostFile& file, const std::string& name, Direction direction,
                                  Reach reach, Location where) {
  bool confined = reach == Reach::kBeneathWorkingFolder;
  if (confined && (windows::refusesName(name) || passesThroughLink(name)))
    fail(kBadFileName, at::kProcedureName);
  bool reading = direction == Direction::kReading;
  // Writing: a new file, or else one that exists; a name that exists but
  // leads to no file is a link to nowhere.
  bool created = false;
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (!reading) {
    opened = createFile(name, GENERIC_WRITE | DELETE, CREATE_NEW);
    created = opened != INVALID_HANDLE_VALUE;
    // A name Windows cannot make (too long, say) is no missing file.
    if (!created && ::GetLastError() == ERROR_FILE_NOT_FOUND) fail(kBadFileName, where);
  }
  if (reading || (!created && ::GetLastError() == ERROR_FILE_EXISTS)) {
    opened = createFile(name, reading ? GENERIC_READ : GENERIC_WRITE, OPEN_EXISTING);
    DWORD error = ::GetLastError();
    if (opened == INVALID_HANDLE_VALUE && !reading && error == ERROR_FILE_NOT_FOUND)
      fail(confined ? kBadFileName : kFileNotFound, where);
  }
  if (opened == INVALID_HANDLE_VALUE) fail(errorNumber(::GetLastError()), where);
  file.handle = reinterpret_cast<std::intptr_t>(opened);
  file.owner = this;
  if (confined && !liesBeneathWorkingFolder(opened)) {
    // Made and then refused (a link out, a path too long to check): taken
    // back, or the removal's own failure is the error.
    FILE_DISPOSITION_INFO remove{TRUE};
    if (created &&
        !::SetFileInformationByHandle(opened, FileDispositionInfo, &remove, sizeof remove))
      fail(errorNumber(::GetLastError()), where);
    fail(kBadFileName, where);
  }
  HostFileInfo info;
  BY_HANDLE_FILE_INFORMATION details;
  if (::GetFileType(opened) == FILE_TYPE_DISK && ::GetFileInformationByHandle(opened, &details)) {
    info.id = idOf(opened, details);
    info.directory = (details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.regular = !info.directory;
    info.empty = details.nFileSizeHigh == 0 && details.nFileSizeLow == 0;
  } else {
    info.id = {0, reinterpret_cast<std::uintptr_t>(opened), 0, {}};  // a device: only itself
  }
  return info;
}

bool Win32Files::identityOf(const std::string& name, FileId& id) {
  HANDLE query = ::CreateFileW(wideName(name).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (query == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION details;
  bool known =
      ::GetFileType(query) == FILE_TYPE_DISK && ::GetFileInformationByHandle(query, &details) != 0;
  if (known) id = idOf(query, details);
  ::CloseHandle(query);
  return known;
}

std::string Win32Files::placeForGivenFile(const std::string& given) {
  if (!aloneInConsole()) return given;
  std::wstring wide = wideName(given);
  wchar_t full[MAX_PATH * 4];
  DWORD length = ::GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) fail(kBadFileName, at::kDropFolder);
  std::wstring bound(full, length);
  DWORD boundAttributes = ::GetFileAttributesW(bound.c_str());
  if (boundAttributes != INVALID_FILE_ATTRIBUTES && (boundAttributes & FILE_ATTRIBUTE_DIRECTORY))
    fail(kPathFileAccessError, at::kDropFolder);  // a folder, dropped: nothing is made
  std::size_t nameStart = bound.find_last_of(L"\\/") + 1;
  std::size_t dot = bound.find_last_of(L'.');
  std::wstring folder =
      dot != std::wstring::npos && dot > nameStart ? bound.substr(0, dot) : bound + L".OUT";
  DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    fail(kPathFileAccessError, at::kDropFolder);  // a file has the folder's name
  if (attributes == INVALID_FILE_ATTRIBUTES && !::CreateDirectoryW(folder.c_str(), nullptr))
    fail(errorNumber(::GetLastError()), at::kDropFolder);
  if (!::SetCurrentDirectoryW(folder.c_str())) fail(errorNumber(::GetLastError()), at::kDropFolder);
  std::string name = narrowName(bound);
  rememberWideName(name, bound);
  return name;
}

void Win32Files::emptyFile(HostFile& file, Location where) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(handleOf(file)))
    fail(errorNumber(::GetLastError()), where);
}

void Win32Files::seekToEnd(HostFile& file, Location where) {
  LARGE_INTEGER none{};
  if (!::SetFilePointerEx(handleOf(file), none, nullptr, FILE_END))
    fail(errorNumber(::GetLastError()), where);
}

// A console event cancels a call that blocks (a pipe), which then answers
// "interrupted".
bool Win32Files::readFile(HostFile& file, char* into, std::size_t size, std::size_t& got,
                          Location where) {
  DWORD n = 0;
  got = 0;
  if (::ReadFile(handleOf(file), into, static_cast<DWORD>(size), &n, nullptr)) {
    got = n;
    return true;
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_OPERATION_ABORTED) return false;
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return true;
  fail(errorNumber(error), where);
}

bool Win32Files::writeFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                           Location where) {
  while (done < size) {
    DWORD n = 0;
    if (!::WriteFile(handleOf(file), bytes + done, static_cast<DWORD>(size - done), &n, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_OPERATION_ABORTED) return false;
      fail(errorNumber(error), where);
    }
    if (n == 0) fail(kDiskFull, where);
    done += n;
  }
  return true;
}

void Win32Files::closeFile(HostFile& file, Location where) {
  HANDLE closing = handleOf(file);
  file.handle = -1;
  if (!::CloseHandle(closing)) fail(errorNumber(::GetLastError()), where);
}

}  // namespace textio
