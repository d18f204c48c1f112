// Numbered errors: the only way an operation fails. Raising one unwinds to the
// top of the program, where the stop on failure reports it once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace textio {

// The error table: each error's number and message, in one place. A new
// error is one line here, its name then raised where its step fails.
#define QUILLMAR_ERRORS(X)                               \
  X(kIllegalFunctionCall, 5, "Illegal function call")    \
  X(kOutOfMemory, 7, "Out of memory")                    \
  X(kOutOfStringSpace, 14, "Out of string space")        \
  X(kDeviceTimeout, 24, "Device timeout")                \
  X(kDeviceFault, 25, "Device fault")                    \
  X(kOutOfPaper, 27, "Out of paper")                     \
  X(kBadFileNameOrNumber, 52, "Bad file name or number") \
  X(kFileNotFound, 53, "File not found")                 \
  X(kFileAlreadyOpen, 55, "File already open")           \
  X(kDeviceIoError, 57, "Device I/O error")              \
  X(kFileAlreadyExists, 58, "File already exists")       \
  X(kDiskFull, 61, "Disk full")                          \
  X(kInputPastEnd, 62, "Input past end of file")         \
  X(kBadFileName, 64, "Bad file name")                   \
  X(kTooManyFiles, 67, "Too many files")                 \
  X(kDeviceUnavailable, 68, "Device unavailable")        \
  X(kPermissionDenied, 70, "Permission denied")          \
  X(kDiskNotReady, 71, "Disk not ready")                 \
  X(kDiskMediaError, 72, "Disk-media error")             \
  X(kPathFileAccessError, 75, "Path/File access error")  \
  X(kPathNotFound, 76, "Path not found")

enum ErrorNumber : int {
// NOLINTNEXTLINE(bugprone-macro-parentheses): an enumerator's name
#define QUILLMAR_ERROR_NUMBER(name, number, message) name = number,
  QUILLMAR_ERRORS(QUILLMAR_ERROR_NUMBER)
#undef QUILLMAR_ERROR_NUMBER
};

struct ErrorEntry {
  int number;
  std::string_view message;
};

constexpr ErrorEntry kErrorTable[] = {
#define QUILLMAR_ERROR_ENTRY(name, number, message) {number, message},
    QUILLMAR_ERRORS(QUILLMAR_ERROR_ENTRY)
#undef QUILLMAR_ERROR_ENTRY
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
constexpr Location kOutputFolder{0x1F3B, 0x0071};
constexpr Location kReadPastEnd{0x1F3B, 0x0105};
constexpr Location kReadBlock{0x1F3B, 0x011E};
constexpr Location kLineTooLong{0x1F3B, 0x0139};
constexpr Location kWriteBlock{0x1F3B, 0x0207};
constexpr Location kCloseFile{0x1F3B, 0x0240};
constexpr Location kStartMemory{0x0B10, 0x0004};
constexpr Location kStartSignals{0x0B10, 0x0008};
constexpr Location kTextSpace{0x0B10, 0x0012};
constexpr Location kProcedureName{0x0B10, 0x01A8};

// Every location above: a new step's location goes here too.
constexpr Location kEvery[] = {kTypedLineEnd,  kKeyRead,      kConsoleWrite,   kOpenName,
                               kOpenSameFile,  kOpenBuffer,   kOpenForReading, kOpenForWriting,
                               kOpenDirectory, kReadPastEnd,  kReadBlock,      kLineTooLong,
                               kWriteBlock,    kCloseFile,    kStartMemory,    kTextSpace,
                               kProcedureName, kOutputFolder, kStartSignals};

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
