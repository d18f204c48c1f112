// The hosts' error tables, checked on every host against the program's table.
#include "textio/rules/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "textio/rules/errors.h"

using namespace textio;

namespace {

// A number counts as listed when its message is anything but "Unprintable error", the text taken
// here for a number without a message. Both sweeps below rest on that text: were it reworded, this
// would hold for every number and they could no longer fail.
bool inErrorTable(int number) { return errorMessage(number) != "Unprintable error"; }

TEST(HostErrors, PosixCodesGiveTheNumbersOfTheirCalls) {
  // The call matters as much as the code: ENOSPC is kTooManyFiles on an open, kDiskFull on a write
  // and kDeviceIoError on a read.
  const struct {
    HostCall call;
    int err;
    int number;
  } cases[] = {
      {HostCall::kOpen, ENOENT, kFileNotFound},     {HostCall::kOpen, ENOTDIR, kPathNotFound},
      {HostCall::kOpen, EXDEV, kBadFileName},       {HostCall::kOpen, ENOSPC, kTooManyFiles},
      {HostCall::kWrite, ENOSPC, kDiskFull},        {HostCall::kWrite, EFBIG, kDiskFull},
      {HostCall::kRead, ENOSPC, kDeviceIoError},    {HostCall::kRead, EACCES, kPathFileAccessError},
      {HostCall::kWrite, EROFS, kPermissionDenied}, {HostCall::kRead, ENXIO, kDeviceUnavailable},
      {HostCall::kRead, EAGAIN, kDeviceTimeout},    {HostCall::kOpen, EMFILE, kTooManyFiles},
      {HostCall::kRead, ENOMEM, kOutOfMemory},      {HostCall::kRead, EIO, kDeviceIoError},
  };
  for (const auto& c : cases)
    EXPECT_EQ(posixErrorNumber(c.call, c.err), c.number)
        << static_cast<int>(c.call) << " " << c.err;
  // Checks just that some listed number comes back, for 0 and for values no errno uses too.
  for (int err = 0; err < 200; ++err)
    for (HostCall call : {HostCall::kOpen, HostCall::kRead, HostCall::kWrite})
      EXPECT_TRUE(inErrorTable(posixErrorNumber(call, err))) << err;
}

TEST(HostErrors, WindowsCodesGiveTheirNumbers) {
  // Codes are plain numbers, so no Windows header is needed; 9999 lies beyond the sweep below.
  const struct {
    std::uint32_t code;
    int number;
  } cases[] = {
      {2, kFileNotFound}, {3, kPathNotFound}, {5, kPathFileAccessError}, {32, kPermissionDenied},
      {112, kDiskFull},   {1295, kDiskFull},  {82, kTooManyFiles},       {1112, kDiskNotReady},
      {28, kOutOfPaper},  {29, kDeviceFault}, {123, kBadFileName},       {9999, kDeviceIoError},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsErrorNumber(c.code), c.number) << c.code;
  for (std::uint32_t code = 0; code < 2000; ++code)
    EXPECT_TRUE(inErrorTable(windowsErrorNumber(code))) << code;
}

}  // namespace
