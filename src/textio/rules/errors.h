// Numbered errors: the only way an operation fails. Raising one unwinds to the
// top of the program, where the stop on failure reports it once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace textio {

enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The failing step, shown as two groups of four hex digits in the report.
struct Location {
  std::uint16_t segment;
  std::uint16_t offset;
};

struct Failure {
  int number;
  Location where;
};

[[noreturn]] void fail(int number, Location where);

// The message for an error number; "Unprintable error" for one not in the table.
std::string_view errorMessage(int number);
// Two groups of four upper-case hex digits, NUL-terminated; no allocation.
std::array<char, 10> formatLocation(Location where);

// Every step that can fail has its own fixed location.
namespace at {
constexpr Location kTypedLineEnd{0x1C2A, 0x0041};
constexpr Location kKeyRead{0x1C2A, 0x006C};
constexpr Location kConsoleWrite{0x1C2A, 0x0112};
constexpr Location kOpenName{0x1F3B, 0x0010};
constexpr Location kOpenSameFile{0x1F3B, 0x0024};
constexpr Location kOpenBuffer{0x1F3B, 0x0031};
constexpr Location kOpenForReading{0x1F3B, 0x0046};
constexpr Location kOpenForWriting{0x1F3B, 0x005D};
constexpr Location kOpenDirectory{0x1F3B, 0x0063};
constexpr Location kDropFolder{0x1F3B, 0x0071};
constexpr Location kReadPastEnd{0x1F3B, 0x0105};
constexpr Location kReadBlock{0x1F3B, 0x011E};
constexpr Location kLineTooLong{0x1F3B, 0x0139};
constexpr Location kWriteBlock{0x1F3B, 0x0207};
constexpr Location kCloseFile{0x1F3B, 0x0240};
constexpr Location kStartMemory{0x0B10, 0x0004};
constexpr Location kTextSpace{0x0B10, 0x0012};
constexpr Location kProcedureName{0x0B10, 0x01A8};

// Every location above: a new step's location goes here too.
constexpr Location kEvery[] = {
    kTypedLineEnd,   kKeyRead,        kConsoleWrite,  kOpenName,    kOpenSameFile,  kOpenBuffer,
    kOpenForReading, kOpenForWriting, kOpenDirectory, kReadPastEnd, kReadBlock,     kLineTooLong,
    kWriteBlock,     kCloseFile,      kStartMemory,   kTextSpace,   kProcedureName, kDropFolder};

constexpr bool eachDiffers() {
  for (std::size_t i = 0; i < std::size(kEvery); ++i)
    for (std::size_t j = i + 1; j < std::size(kEvery); ++j)
      if (kEvery[i].segment == kEvery[j].segment && kEvery[i].offset == kEvery[j].offset)
        return false;
  return true;
}
static_assert(eachDiffers(), "two failing steps share a location");
}  // namespace at

}  // namespace textio
