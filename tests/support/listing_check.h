// Whether a list agrees with the split it predicts: each runs on its own
// copy of the same files in memory, and the split's files, status and report
// are read against the rows of the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/split_run.h"

namespace testing_support {

// A row of the list's table for an output.
struct Row {
  std::string what;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::string name;
};
// False for a line of the table that is no output's row.
bool readRow(const std::string& line, Row& row);

// A name of the list's rows with each \xHH taken back.
std::string unescapedName(const std::string& shown);
// The lines of a file the split wrote, as its reading finds them again (with
// --lf or not): the lines it wrote, though a line may hold CR LF. A last
// line that ends in LF, cut by the bound file's end, reads back as one line
// with the CR LF it was written with.
std::uint64_t linesAsRead(const std::string& bytes, bool lfEnds);
// The lines the list gives a file (by its path, or its name in its folder):
// the list file's are its CR LF pairs,
// since a name in it may hold CR LF; another's as linesAsRead.
std::uint64_t listedLines(const std::string& name, const std::string& bytes, bool lfEnds);

// Empty when they agree; else what differs.
std::string listingDisagreement(const fake::MemoryFiles& files,
                                const std::vector<std::string>& boundFiles,
                                const split::SplitOptions& options = {});

}  // namespace testing_support
