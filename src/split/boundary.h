// Procedure boundaries: a "PROCEDURE name" line switches the output to the
// file `name`, and the separator block ahead of it reaches no file.
#pragma once

#include <string>
#include <string_view>

#include "split/split_run.h"

namespace split {

constexpr std::string_view kProcedureKeyword = "PROCEDURE ";

// Called for every line right after it has been pushed into the window.
void afterPush(SplitRun& run, const std::string& line);
void handleBoundary(SplitRun& run);

// The separator line expected at `position` (1 the oldest, 6 the nearest).
bool fitsSeparator(int position, const std::string& line);

}  // namespace split
