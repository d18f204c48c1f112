// Files on Windows: the wide file API, and identities by volume serial
// number and file index. Names come in code page 437 (names.cpp).
#include <windows.h>
#include <winternl.h>  // after windows.h, which it needs

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "textio/host/process.h"
#include "textio/host/win32/names.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/host_errors.h"
#include "textio/rules/windows_rules.h"

namespace textio {

namespace {

// The error tables are plain numbers: the names of <winerror.h> must agree.
static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_DISK_FULL == 112 && ERROR_CANNOT_MAKE == 82 &&
              ERROR_NO_MEDIA_IN_DRIVE == 1112 && ERROR_UNRECOGNIZED_MEDIA == 1785);

HostAnswer lastError() { return windowsErrorNumber(::GetLastError()); }

// The port holds a handle as the integer the system gave out.
HANDLE asHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

HANDLE handleOf(const HostFile& file) { return asHandle(file.handle); }

bool isSeparator(char c) { return isFolderSeparator(c, NameRules::kWindows); }

std::wstring finalPath(HANDLE handle) {
  wchar_t path[MAX_PATH * 4];
  DWORD n = ::GetFinalPathNameByHandleW(handle, path, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  return n == 0 || n >= MAX_PATH * 4 ? std::wstring() : std::wstring(path, n);
}

// The working folder's final path, ending in '\'; empty when it has none.
std::wstring workingFolderPath() {
  HANDLE here = ::CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return {};
  std::wstring folder = finalPath(here);
  ::CloseHandle(here);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// The folder part of a name, "." for none.
std::string folderOfName(const std::string& name) {
  std::size_t cut = name.find_last_of("\\/");
  if (cut == std::string::npos) return ".";
  return name.substr(0, cut == 0 || name[cut - 1] == ':' ? cut + 1 : cut);
}

// Whether this process may make a file in the folder, by the folder's own
// access check against the process's token; a folder whose rights cannot be
// read is left to the open to refuse.
bool mayAddFileIn(const std::wstring& wide) {
  SECURITY_INFORMATION asked =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  ::GetFileSecurityW(wide.c_str(), asked, nullptr, 0, &size);
  if (size == 0) return true;
  std::string descriptor(size, '\0');
  HANDLE process = nullptr, token = nullptr;
  bool may = true;
  if (::GetFileSecurityW(wide.c_str(), asked, descriptor.data(), size, &size) &&
      ::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process) &&
      ::DuplicateToken(process, SecurityImpersonation, &token)) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges, granted = 0;
    BOOL status = TRUE;
    if (::AccessCheck(descriptor.data(), token, FILE_ADD_FILE, &mapping, &privileges,
                      &privilegesSize, &granted, &status))
      may = status != FALSE;
  }
  if (token != nullptr) ::CloseHandle(token);
  if (process != nullptr) ::CloseHandle(process);
  return may;
}

// A name on a drive that is not there (Q:x with no Q:) is error 68 at
// every step, whatever else the call would answer.
HostAnswer driveAnswer(const std::string& name) {
  std::string_view rest = std::string_view(name).substr(windows::lengthOfPrefix(name));
  bool drive = rest.size() >= 2 && rest[1] == ':' &&
               ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (!drive) return kDone;
  const wchar_t root[] = {static_cast<wchar_t>(rest[0]), L':', L'\\', L'\0'};
  return ::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR ? kDeviceUnavailable : kDone;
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

HANDLE createFile(const std::wstring& name, DWORD access, DWORD disposition) {
  return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What a volume's files are known by: its serial number, and whether a
// file's 64-bit index is unique on it (ReFS may hand one out again: there
// the 128-bit identity counts).
struct Volume {
  std::uint32_t serial = 0;
  bool wideIds = false;
};

Volume volumeOf(HANDLE handle) {
  DWORD serial = 0;
  wchar_t system[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, system,
                                       MAX_PATH + 1))
    return {};
  return {serial, std::wstring_view(system) == L"ReFS"};
}

// The file's index as the file system keeps it: one call that reads no
// volume information (FileInternalInformation, 6 in the native API).
std::uint64_t indexOf(HANDLE handle) {
  constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
  IO_STATUS_BLOCK status{};
  LARGE_INTEGER index{};
  if (::NtQueryInformationFile(handle, &status, &index, sizeof index, kFileInternalInformation) < 0)
    return 0;
  return static_cast<std::uint64_t>(index.QuadPart);
}

// The file's identity on its volume; an index of 0 (some SMB servers) is no
// identity, and the final path, in capitals, stands for the file.
FileId idOf(HANDLE handle, const Volume& volume) {
  std::uint64_t index = 0, indexHigh = 0;
  FILE_ID_INFO wide;
  if (volume.wideIds && ::GetFileInformationByHandleEx(handle, FileIdInfo, &wide, sizeof wide)) {
    std::memcpy(&index, wide.FileId.Identifier, sizeof index);
    std::memcpy(&indexHigh, wide.FileId.Identifier + sizeof index, sizeof indexHigh);
  } else {
    index = indexOf(handle);
  }
  if (std::optional<FileId> id = windows::identityByIndex(volume.serial, index, indexHigh))
    return *id;
  FileId byPath;
  std::wstring path = finalPath(handle);
  ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  int size = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr,
                                   0, nullptr, nullptr);
  byPath.path.assign(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), byPath.path.data(),
                        size, nullptr, nullptr);
  return byPath;
}

// Size and kind from one call that reads no volume information.
bool readStandardInfo(HANDLE handle, HostFileInfo& info) {
  FILE_STANDARD_INFO standard;
  if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
    return false;
  info.directory = standard.Directory != 0;
  info.regular = !info.directory;
  info.empty = standard.EndOfFile.QuadPart == 0;
  info.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  return true;
}

class Win32Files final : public FileSystem {
 public:
  NameRules nameRules() override { return NameRules::kWindows; }
  HostAnswer openFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                      Creation creation, HostFileInfo& info) override;
  HostAnswer probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) override;
  bool identityOf(const std::string& name, FileId& id) override;
  bool identityOfStream(int stream, FileId& id) override;
  Entry entryAt(const std::string& name) override;
  bool listFolder(const std::string& folder, std::vector<std::string>& entries) override;
  bool fullPath(const std::string& name, std::string& full) override;
  bool sameName(const std::string& a, const std::string& b) override {
    std::wstring wideA = wideName(a), wideB = wideName(b);
    return ::CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                  static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
  }
  std::string inSystemCapitals(const std::string& name) override;
  HostAnswer makeFolder(const std::string& name) override {
    if (HostAnswer missing = driveAnswer(name)) return missing;
    return ::CreateDirectoryW(wideName(name).c_str(), nullptr) ? kDone : lastError();
  }
  HostAnswer removeFile(const std::string& name) override {
    return ::DeleteFileW(wideName(name).c_str()) ? kDone : lastError();
  }
  HostAnswer removeFolder(const std::string& name) override {
    return ::RemoveDirectoryW(wideName(name).c_str()) ? kDone : lastError();
  }
  HostAnswer changeFolder(const std::string& name) override;
  HostAnswer holdWorkingFolder(HostFile& folder) override;
  HostAnswer returnToFolder(const HostFile& folder) override;
  HostAnswer emptyFile(HostFile& file) override;
  HostAnswer seekToEnd(HostFile& file) override;
  HostAnswer readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) override;
  HostAnswer writeFile(HostFile& file, const char* bytes, std::size_t size,
                       std::size_t& done) override;
  HostAnswer closeFile(HostFile& file) override;
  void releaseHandle(std::intptr_t handle) noexcept override { ::CloseHandle(asHandle(handle)); }

 private:
  HostAnswer openOrMake(HostFile& file, const std::string& name, Direction direction, Reach reach,
                        Creation creation, bool& made);
  HostAnswer keepBeneath(HostFile& file, bool made);
  HostAnswer describeOpened(HostFile& file, const std::string& name, bool confined, bool made,
                            HostFileInfo& info);
  const Volume& volumeBeneath(const std::string& name, HANDLE handle);
  // Read once: the working folder changes only by changeFolder.
  std::wstring workingFolder;
  // By the folder part of a name beneath the working folder: no link leads
  // out of it, so its files share its volume.
  std::map<std::string, Volume> volumes;
};

// Writing: a new file, or else one that exists; a name that exists but
// leads to no file is a link to nowhere. A name Windows cannot make (too
// long, say) is no missing file.
HostAnswer Win32Files::openOrMake(HostFile& file, const std::string& name, Direction direction,
                                  Reach reach, Creation creation, bool& made) {
  bool reading = direction == Direction::kReading;
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (!reading) {
    opened = createFile(wideName(name), GENERIC_WRITE | DELETE, CREATE_NEW);
    made = opened != INVALID_HANDLE_VALUE;
    if (!made && ::GetLastError() == ERROR_FILE_NOT_FOUND) return kBadFileName;
    if (!made && creation == Creation::kOnlyNew) return lastError();
  }
  if (reading || (!made && ::GetLastError() == ERROR_FILE_EXISTS)) {
    opened = createFile(wideName(name), reading ? GENERIC_READ : GENERIC_WRITE, OPEN_EXISTING);
    if (opened == INVALID_HANDLE_VALUE && !reading && ::GetLastError() == ERROR_FILE_NOT_FOUND)
      return reach == Reach::kBeneathWorkingFolder ? kBadFileName : kFileNotFound;
  }
  if (opened == INVALID_HANDLE_VALUE) return lastError();
  file.handle = reinterpret_cast<std::intptr_t>(opened);
  file.owner = this;
  return kDone;
}

// Whether the open file lies in the working folder or below it, links
// followed. Made and then refused (a link out, a path too long to check):
// taken back, or the removal's own failure is the answer.
HostAnswer Win32Files::keepBeneath(HostFile& file, bool made) {
  if (workingFolder.empty()) workingFolder = workingFolderPath();
  std::wstring path = finalPath(handleOf(file));
  std::size_t n = workingFolder.size();
  if (n != 0 && path.size() > n &&
      ::CompareStringOrdinal(path.data(), static_cast<int>(n), workingFolder.data(),
                             static_cast<int>(n), TRUE) == CSTR_EQUAL)
    return kDone;
  FILE_DISPOSITION_INFO remove{TRUE};
  if (made &&
      !::SetFileInformationByHandle(handleOf(file), FileDispositionInfo, &remove, sizeof remove))
    return lastError();
  return kBadFileName;
}

const Volume& Win32Files::volumeBeneath(const std::string& name, HANDLE handle) {
  std::size_t slash = name.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
  auto known = volumes.find(folder);
  if (known == volumes.end()) known = volumes.emplace(folder, volumeOf(handle)).first;
  return known->second;
}

// A name beneath the working folder is a disk file or a folder: the run's
// rule refused every device name. A file just made is known to be empty.
HostAnswer Win32Files::openFile(HostFile& file, const std::string& name, Direction direction,
                                Reach reach, Creation creation, HostFileInfo& info) {
  bool confined = reach == Reach::kBeneathWorkingFolder;
  if (confined && passesThroughLink(name)) return kBadFileName;
  if (HostAnswer missing = driveAnswer(name)) return missing;
  bool made = false;
  if (HostAnswer answer = openOrMake(file, name, direction, reach, creation, made)) return answer;
  return describeOpened(file, name, confined, made, info);
}

// The facts of a file just opened; beneath the working folder, once it is
// known to lie there.
HostAnswer Win32Files::describeOpened(HostFile& file, const std::string& name, bool confined,
                                      bool made, HostFileInfo& info) {
  HANDLE opened = handleOf(file);
  if (confined) {
    if (HostAnswer answer = keepBeneath(file, made)) return answer;
    info.id = idOf(opened, volumeBeneath(name, opened));
    if (made) info.regular = true;
    if (made || readStandardInfo(opened, info)) return kDone;
    return lastError();
  }
  if (::GetFileType(opened) == FILE_TYPE_DISK && readStandardInfo(opened, info)) {
    info.id = idOf(opened, volumeOf(opened));
  } else {
    info.id = {0, reinterpret_cast<std::uintptr_t>(opened), 0, {}};  // a device: only itself
  }
  return kDone;
}

namespace {

// What the split's open for writing meets at a disk file that is there,
// found by that open itself, with the same sharing and without truncating,
// closed at once: the read-only attribute, the file's own rights (75), and
// another program that holds it open without write sharing (70). A folder,
// a device or a pipe is not opened: a pipe's server would see a client.
HostAnswer writeOpenMeets(const std::string& name, HANDLE asked) {
  FILE_BASIC_INFO basic;
  if (::GetFileType(asked) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandleEx(asked, FileBasicInfo, &basic, sizeof basic) ||
      (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return kDone;
  if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return kPathFileAccessError;
  HANDLE writing = createFile(wideName(name), GENERIC_WRITE, OPEN_EXISTING);
  if (writing == INVALID_HANDLE_VALUE) return lastError();
  ::CloseHandle(writing);
  return kDone;
}

}  // namespace

// A file missing from a folder that is there could be made where the
// folder's rights let this process add a file.
HostAnswer Win32Files::probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) {
  bool confined = reach == Reach::kBeneathWorkingFolder;
  if (confined && passesThroughLink(name)) return kBadFileName;
  if (HostAnswer missing = driveAnswer(name)) return missing;
  // Opened first to be asked of only (no access): what it is decides
  // whether it may be opened for writing to see what that meets.
  HANDLE opened = createFile(wideName(name), 0, OPEN_EXISTING);
  if (opened == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return lastError();
    // A name that is there but leads to no file is a link to nowhere: the
    // open would not make it either.
    HANDLE entry = ::CreateFileW(
        wideName(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE)
      return mayAddFileIn(wideName(folderOfName(name))) ? kFileNotFound : kPathFileAccessError;
    ::CloseHandle(entry);
    return confined ? kBadFileName : kPathFileAccessError;
  }
  HostFile file;
  file.handle = reinterpret_cast<std::intptr_t>(opened);
  file.owner = this;
  if (HostAnswer meets = writeOpenMeets(name, opened)) return meets;
  return describeOpened(file, name, confined, false, info);
}

// Each unit in the capitals of the invariant locale's simple case mapping,
// the table of the ordinal case-blind comparison (CompareStringOrdinal) by
// which the file system finds names; units are mapped one for one.
std::string Win32Files::inSystemCapitals(const std::string& name) {
  std::wstring wide = wideName(name);
  if (wide.empty()) return name;
  std::wstring upper(wide.size(), L'\0');
  int size = static_cast<int>(wide.size());
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, upper.data(), size,
                      nullptr, nullptr, 0) != size)
    return name;
  return narrowName(upper);
}

bool Win32Files::identityOf(const std::string& name, FileId& id) {
  HANDLE query = ::CreateFileW(wideName(name).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (query == INVALID_HANDLE_VALUE) return false;
  bool known = ::GetFileType(query) == FILE_TYPE_DISK;
  if (known) id = idOf(query, volumeOf(query));
  ::CloseHandle(query);
  return known;
}

// Only a file on a disk has an identity a name could reach. Where the
// handle tells no volume (wine's, for a stream it was given), the file's id
// alone stands for it.
bool Win32Files::identityOfStream(int stream, FileId& id) {
  HANDLE handle = ::GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      ::GetFileType(handle) != FILE_TYPE_DISK)
    return false;
  Volume volume = volumeOf(handle);
  FILE_ID_INFO wide;
  if (volume.serial != 0 ||
      !::GetFileInformationByHandleEx(handle, FileIdInfo, &wide, sizeof wide)) {
    id = idOf(handle, volume);
    return true;
  }
  id = {};
  id.volume = wide.VolumeSerialNumber != 0 ? wide.VolumeSerialNumber & 0xFFFFFFFFU : kAnyVolume;
  std::memcpy(&id.index, wide.FileId.Identifier, sizeof id.index);
  std::memcpy(&id.indexHigh, wide.FileId.Identifier + sizeof id.index, sizeof id.indexHigh);
  return id.index != 0 || id.indexHigh != 0;
}

Entry Win32Files::entryAt(const std::string& name) {
  DWORD attributes = ::GetFileAttributesW(wideName(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Entry::kNone;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? Entry::kFolder : Entry::kFile;
}

bool Win32Files::listFolder(const std::string& folder, std::vector<std::string>& entries) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((wideName(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do entries.push_back(narrowName(found.cFileName));
  while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return true;
}

// With the letters of the names on the disk, so that a folder named after
// the file is named as the file is.
bool Win32Files::fullPath(const std::string& name, std::string& full) {
  wchar_t path[MAX_PATH * 4];
  DWORD length = ::GetFullPathNameW(wideName(name).c_str(), MAX_PATH * 4, path, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) return false;
  wchar_t onDisk[MAX_PATH * 4];
  DWORD diskLength = ::GetLongPathNameW(path, onDisk, MAX_PATH * 4);
  std::wstring wide = diskLength != 0 && diskLength < MAX_PATH * 4
                          ? std::wstring(onDisk, diskLength)
                          : std::wstring(path, length);
  full = narrowName(wide);
  return true;
}

HostAnswer Win32Files::changeFolder(const std::string& name) {
  if (HostAnswer missing = driveAnswer(name)) return missing;
  if (!::SetCurrentDirectoryW(wideName(name).c_str())) return lastError();
  workingFolder.clear();
  volumes.clear();
  return kDone;
}

HostAnswer Win32Files::holdWorkingFolder(HostFile& folder) {
  HANDLE here = ::CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return lastError();
  folder.handle = reinterpret_cast<std::intptr_t>(here);
  folder.owner = this;
  return kDone;
}

// Windows changes folders by name alone: the folder's own name, as its
// handle gives it now, without the prefix of a long name where it fits
// without.
HostAnswer Win32Files::returnToFolder(const HostFile& folder) {
  std::wstring path = finalPath(handleOf(folder));
  if (path.empty()) return lastError();
  if (path.starts_with(L"\\\\?\\UNC\\") && path.size() - 6 < MAX_PATH)
    path = L"\\\\" + path.substr(8);
  else if (path.starts_with(L"\\\\?\\") && path.size() - 4 < MAX_PATH)
    path = path.substr(4);
  if (!::SetCurrentDirectoryW(path.c_str())) return lastError();
  workingFolder.clear();
  volumes.clear();
  return kDone;
}

HostAnswer Win32Files::emptyFile(HostFile& file) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(handleOf(file)))
    return lastError();
  return kDone;
}

HostAnswer Win32Files::seekToEnd(HostFile& file) {
  LARGE_INTEGER none{};
  return ::SetFilePointerEx(handleOf(file), none, nullptr, FILE_END) ? kDone : lastError();
}

// A console event cancels a call that blocks (a pipe), which then answers
// "interrupted".
HostAnswer Win32Files::readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) {
  DWORD n = 0;
  got = 0;
  if (::ReadFile(handleOf(file), into, static_cast<DWORD>(size), &n, nullptr)) {
    got = n;
    return kDone;
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_OPERATION_ABORTED) return kCutShort;
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return kDone;
  return windowsErrorNumber(error);
}

HostAnswer Win32Files::writeFile(HostFile& file, const char* bytes, std::size_t size,
                                 std::size_t& done) {
  while (done < size) {
    DWORD n = 0;
    if (!::WriteFile(handleOf(file), bytes + done, static_cast<DWORD>(size - done), &n, nullptr)) {
      DWORD error = ::GetLastError();
      return error == ERROR_OPERATION_ABORTED ? kCutShort : windowsErrorNumber(error);
    }
    if (n == 0) return kDiskFull;
    done += n;
  }
  return kDone;
}

HostAnswer Win32Files::closeFile(HostFile& file) {
  HANDLE closing = handleOf(file);
  file.handle = -1;
  return ::CloseHandle(closing) ? kDone : lastError();
}

}  // namespace

std::unique_ptr<FileSystem> systemFiles() { return std::make_unique<Win32Files>(); }

}  // namespace textio
