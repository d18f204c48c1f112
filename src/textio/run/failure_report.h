// The report of a failure, "MESSAGE in module QUILLMAR at address XXXX:XXXX",
// and the memory held back so that it can still be made when memory runs out.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textio/rules/errors.h"

namespace textio {

// Standard output may be what failed, and memory may be gone: the report is
// made without allocating, into a buffer of the caller's.
using ReportBuffer = std::array<char, 96>;
std::string_view reportLineInto(const Failure& failure, ReportBuffer& line) noexcept;

// The report's line, as the run shows it.
std::string failureReport(const Failure& failure);

// Sets memory aside for the report of a failure, before anything else
// allocates; false when there is none.
bool holdMemoryReserve() noexcept;
// Whether it is held still: once given up, no run has memory for its report.
bool memoryReserveHeld() noexcept;
// There is not even that: the report of error 7 with its line ends, made
// without allocating into the caller's buffer, to go out as bare bytes
// (Terminal::writeBare) with kFailureStatus.
using BareReport = std::array<char, 100>;
std::string_view outOfMemoryReport(BareReport& bytes) noexcept;

}  // namespace textio
