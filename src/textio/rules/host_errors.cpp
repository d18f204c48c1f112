#include "textio/rules/host_errors.h"

#include <cerrno>

#include "textio/rules/errors.h"

namespace textio {

namespace {

// Failures any kind of call can meet.
int commonError(int err) {
  switch (err) {
    case ENOMEM: return kOutOfMemory;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EROFS:
    case ETXTBSY:
    case EPERM:
    case EBUSY: return kPermissionDenied;
    case EACCES:
    case EISDIR: return kPathFileAccessError;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case EAGAIN:
    case ETIMEDOUT: return kDeviceTimeout;
    default: return kDeviceIoError;
  }
}

int openError(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case EEXIST: return kFileAlreadyExists;  // a file made only if new was there
    case ENOTDIR: return kPathNotFound;
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:  // a confined name that would leave the working folder
    case EINVAL:
    case EILSEQ: return kBadFileName;
    case ENOSPC: return kTooManyFiles;  // no room for a new directory entry
    default: return commonError(err);
  }
}

int writeError(int err) {
  switch (err) {
    case ENOSPC:
    case EFBIG: return kDiskFull;
    default: return commonError(err);
  }
}

struct WindowsMapping {
  std::uint32_t code;
  int number;
};

// The codes' names are those of <winerror.h>.
constexpr WindowsMapping kWindowsErrors[] = {
    {2, kFileNotFound},         // ERROR_FILE_NOT_FOUND
    {3, kPathNotFound},         // ERROR_PATH_NOT_FOUND
    {53, kPathNotFound},        // ERROR_BAD_NETPATH
    {4, kTooManyFiles},         // ERROR_TOO_MANY_OPEN_FILES
    {5, kPathFileAccessError},  // ERROR_ACCESS_DENIED
    {123, kBadFileName},        // ERROR_INVALID_NAME
    {161, kBadFileName},        // ERROR_BAD_PATHNAME
    {206, kBadFileName},        // ERROR_FILENAME_EXCED_RANGE
    {267, kBadFileName},        // ERROR_DIRECTORY
    {32, kPermissionDenied},    // ERROR_SHARING_VIOLATION
    {33, kPermissionDenied},    // ERROR_LOCK_VIOLATION
    {19, kPermissionDenied},    // ERROR_WRITE_PROTECT
    {112, kDiskFull},           // ERROR_DISK_FULL
    {39, kDiskFull},            // ERROR_HANDLE_DISK_FULL
    {1295, kDiskFull},          // ERROR_DISK_QUOTA_EXCEEDED
    {15, kDeviceUnavailable},   // ERROR_INVALID_DRIVE
    {55, kDeviceUnavailable},   // ERROR_DEV_NOT_EXIST
    {21, kDiskNotReady},        // ERROR_NOT_READY
    {1112, kDiskNotReady},      // ERROR_NO_MEDIA_IN_DRIVE
    {23, kDiskMediaError},      // ERROR_CRC
    {27, kDiskMediaError},      // ERROR_SECTOR_NOT_FOUND
    {1785, kDiskMediaError},    // ERROR_UNRECOGNIZED_MEDIA
    {26, kDiskMediaError},      // ERROR_NOT_DOS_DISK
    {8, kOutOfMemory},          // ERROR_NOT_ENOUGH_MEMORY
    {14, kOutOfMemory},         // ERROR_OUTOFMEMORY
    {121, kDeviceTimeout},      // ERROR_SEM_TIMEOUT
    {29, kDeviceFault},         // ERROR_WRITE_FAULT
    {30, kDeviceIoError},       // ERROR_READ_FAULT
    {28, kOutOfPaper},          // ERROR_OUT_OF_PAPER
    {82, kTooManyFiles},        // ERROR_CANNOT_MAKE: the directory is full, as ENOSPC at an open
    {80, kFileAlreadyExists},   // ERROR_FILE_EXISTS
    {183, kFileAlreadyExists},  // ERROR_ALREADY_EXISTS
};

}  // namespace

int posixErrorNumber(HostCall call, int err) {
  switch (call) {
    case HostCall::kOpen: return openError(err);
    case HostCall::kWrite: return writeError(err);
    case HostCall::kRead: break;
  }
  return commonError(err);
}

int windowsErrorNumber(std::uint32_t code) {
  for (const WindowsMapping& mapping : kWindowsErrors)
    if (mapping.code == code) return mapping.number;
  return kDeviceIoError;
}

}  // namespace textio
