// The hosts' error tables, checked on every host against the program's table.
#include "textio/rules/host_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "textio/rules/errors.h"

using namespace textio;

namespace {

// errorMessage answers "Unprintable error" for a number it has no text for, so that text serves as
// the test for membership.
bool inErrorTable(int number) { return errorMessage(number) != "Unprintable error"; }

TEST(HostErrors, PosixCodesGiveTheNumbersOfTheirCalls) {
  // The same code can mean different things by call: ENOSPC is too many files on open, disk full
  // on write and a device I/O error on read. That is why each row names its call.
  const struct {
    HostCall call;
    int err;
    int number;
  } cases[] = {
      {HostCall::kOpen, ENOENT, kFileNotFound},
      {HostCall::kOpen, ENOTDIR, kPathNotFound},
      {HostCall::kOpen, EXDEV, kBadFileName},
      {HostCall::kOpen, ENOSPC, kTooManyFiles},
      {HostCall::kWrite, ENOSPC, kDiskFull},
      {HostCall::kWrite, EFBIG, kDiskFull},
      {HostCall::kRead, ENOSPC, kDeviceIoError},
      {HostCall::kRead, EACCES, kPathFileAccessError},
      {HostCall::kWrite, EROFS, kPermissionDenied},
      {HostCall::kRead, ENXIO, kDeviceUnavailable},
      {HostCall::kRead, EAGAIN, kDeviceTimeout},
      {HostCall::kOpen, EMFILE, kTooManyFiles},
      {HostCall::kRead, ENOMEM, kOutOfMemory},
      {HostCall::kRead, EIO, kDeviceIoError},
      {HostCall::kOpen, EEXIST, kFileAlreadyExists},
  };
  for (const auto& c : cases)
    EXPECT_EQ(posixErrorNumber(c.call, c.err), c.number)
        << static_cast<int>(c.call) << " " << c.err;
  // The sweep goes by plain numbers, as the names and values of codes differ between hosts. A code
  // that no row lists must still give a number with a message, or a failure would be reported as
  // unprintable.
  for (int err = 0; err < 200; ++err)
    for (HostCall call : {HostCall::kOpen, HostCall::kRead, HostCall::kWrite})
      EXPECT_TRUE(inErrorTable(posixErrorNumber(call, err))) << err;
}

// Every code the program knows, by its name in <winerror.h>, with the
// message the manual gives for it; any other code is a device error.
TEST(HostErrors, WindowsCodesGiveTheirNumbers) {
  // The codes are written as numbers because <winerror.h> exists only for Windows, and this test
  // runs on other hosts too. The name serves only to label a failure.
  const struct {
    const char* name;
    std::uint32_t code;
    const char* message;
  } cases[] = {
      {"ERROR_FILE_NOT_FOUND", 2, "File not found"},
      {"ERROR_PATH_NOT_FOUND", 3, "Path not found"},
      {"ERROR_TOO_MANY_OPEN_FILES", 4, "Too many files"},
      {"ERROR_ACCESS_DENIED", 5, "Path/File access error"},
      {"ERROR_NOT_ENOUGH_MEMORY", 8, "Out of memory"},
      {"ERROR_OUTOFMEMORY", 14, "Out of memory"},
      {"ERROR_INVALID_DRIVE", 15, "Device unavailable"},
      {"ERROR_WRITE_PROTECT", 19, "Permission denied"},
      {"ERROR_NOT_READY", 21, "Disk not ready"},
      {"ERROR_CRC", 23, "Disk-media error"},
      {"ERROR_NOT_DOS_DISK", 26, "Disk-media error"},
      {"ERROR_SECTOR_NOT_FOUND", 27, "Disk-media error"},
      {"ERROR_OUT_OF_PAPER", 28, "Out of paper"},
      {"ERROR_WRITE_FAULT", 29, "Device fault"},
      {"ERROR_READ_FAULT", 30, "Device I/O error"},
      {"ERROR_SHARING_VIOLATION", 32, "Permission denied"},
      {"ERROR_LOCK_VIOLATION", 33, "Permission denied"},
      {"ERROR_HANDLE_DISK_FULL", 39, "Disk full"},
      {"ERROR_BAD_NETPATH", 53, "Path not found"},
      {"ERROR_DEV_NOT_EXIST", 55, "Device unavailable"},
      {"ERROR_FILE_EXISTS", 80, "File already exists"},
      {"ERROR_CANNOT_MAKE", 82, "Too many files"},
      {"ERROR_DISK_FULL", 112, "Disk full"},
      {"ERROR_SEM_TIMEOUT", 121, "Device timeout"},
      {"ERROR_ALREADY_EXISTS", 183, "File already exists"},
      {"ERROR_INVALID_NAME", 123, "Bad file name"},
      {"ERROR_BAD_PATHNAME", 161, "Bad file name"},
      {"ERROR_FILENAME_EXCED_RANGE", 206, "Bad file name"},
      {"ERROR_DIRECTORY", 267, "Bad file name"},
      {"ERROR_NO_MEDIA_IN_DRIVE", 1112, "Disk not ready"},
      {"ERROR_DISK_QUOTA_EXCEEDED", 1295, "Disk full"},
      {"ERROR_UNRECOGNIZED_MEDIA", 1785, "Disk-media error"},
      {"a code the program does not know", 9999, "Device I/O error"},
  };
  // Comparing the message checks two steps at once: the code's number and that number's text.
  // Several codes may share a message, as 8 and 14 do.
  for (const auto& c : cases)
    EXPECT_EQ(errorMessage(windowsErrorNumber(c.code)), c.message) << c.name;
  // This guards the other direction: a code from 0 to 1999 that has no row above must be a device
  // I/O error, 0 included. A new code given another number therefore fails here until it gets its
  // row. The 9999 row checks one code beyond the sweep.
  for (std::uint32_t code = 0; code < 2000; ++code) {
    bool listed = std::any_of(std::begin(cases), std::end(cases),
                              [&](const auto& c) { return c.code == code; });
    if (!listed) {
      EXPECT_EQ(windowsErrorNumber(code), kDeviceIoError) << code;
    }
  }
}

}  // namespace
