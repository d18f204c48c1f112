// The set of files a run wrote, by identity: a repeated name appends to a
// file in it, and any other file is emptied first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textio/rules/file_id.h"

namespace textio {

// Consecutive indexes of files written, with each file's birth (on hosts
// that give one) as nanoseconds after `birthBase`, so that a file that got
// the index of a deleted one is told from it. New files mostly get the next
// index, so many thousands of procedures take a few ranges.
struct IndexRange {
  std::uint64_t first = 0, last = 0;
  std::uint64_t birthBase = 0, birthTop = 0;  // the earliest birth and the latest
  std::vector<std::uint32_t> births;          // one per index; empty when the host gives none
};

struct WrittenOn {
  std::uint64_t volume, indexHigh;
  std::vector<IndexRange> ranges;  // sorted, apart
};

struct WrittenSet {
  std::vector<WrittenOn> volumes;
  std::vector<std::string> paths;  // of files that have no index
};

bool wasWritten(const WrittenSet& set, const FileId& id);
void noteWritten(WrittenSet& set, const FileId& id);

}  // namespace textio
