/*
 * Builds a failure's one-line report and keeps back the memory that lets it be made once memory
 * has run out. Both failureReport and outOfMemoryReport get their text from reportLineInto, which
 * fills a buffer of the caller's. The pointer `reserve` also records whether the block is held
 * still.
 */
#include "textio/run/failure_report.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

namespace textio {

namespace {

// Memory held back from the start, given up when memory runs out so that the
// failure can still be raised and reported.
constexpr std::size_t kReserve = std::size_t{48} * 1024;
// The new_handler reaches it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
void* reserve = nullptr;

void releaseReserve() {
  std::free(reserve);
  reserve = nullptr;
  // The handler goes with the block, so a later allocation that fails throws at once instead of
  // coming back here.
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

std::string_view reportLineInto(const Failure& failure, ReportBuffer& line) noexcept {
  std::size_t n = 0;
  auto add = [&](std::string_view text) {
    // What does not fit is cut: with 90 of 96 bytes used, a piece of 10 gives 6 and later pieces
    // give none.
    std::size_t take = std::min(text.size(), line.size() - n);
    std::copy_n(text.data(), take, line.data() + n);
    n += take;
  };
  add(errorMessage(failure.number));
  add(" in ");
  add("module ");
  add("QUILLMAR");
  add(" at address ");
  add(formatLocation(failure.where).data());
  return {line.data(), n};
}

std::string failureReport(const Failure& failure) {
  ReportBuffer line{};
  return std::string(reportLineInto(failure, line));
}

bool memoryReserveHeld() noexcept { return reserve != nullptr; }

bool holdMemoryReserve() noexcept {
  if (reserve == nullptr) reserve = std::malloc(kReserve);
  if (reserve != nullptr) std::set_new_handler(releaseReserve);
  return reserve != nullptr;
}

std::string_view outOfMemoryReport(BareReport& bytes) noexcept {
  bytes[0] = '\r';
  bytes[1] = '\n';
  ReportBuffer line{};
  std::string_view text = reportLineInto({kOutOfMemory, at::kStartMemory}, line);
  // A full line of 96 and the four line-end bytes fill the 100 exactly.
  std::copy(text.begin(), text.end(), bytes.begin() + 2);
  bytes[text.size() + 2] = '\r';
  bytes[text.size() + 3] = '\n';
  return {bytes.data(), text.size() + 4};
}

}  // namespace textio
