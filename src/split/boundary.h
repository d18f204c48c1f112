// Procedure boundaries: a "PROCEDURE name" line switches the output to the
// file `name`, and the separator block ahead of it reaches no file.
#pragma once

#include <string>
#include <string_view>

#include "split/split_run.h"
#include "textio/rules/dos_names.h"

namespace split {

constexpr std::string_view kProcedureKeyword = "PROCEDURE ";

// Called for every line right after it has been pushed into the window.
void afterPush(SplitRun& run, const std::string& line);
void handleBoundary(SplitRun& run);

// The separator line expected at `position` (1 the oldest, 6 the nearest).
bool fitsSeparator(int position, const std::string& line);

// The file name a block's heading line gives: the text after "*    ", with
// blanks at both ends taken off, when it is one plain file name (no folder
// separator under `rules`, no blank, and at least one character before a
// dot); else empty.
std::string headingName(std::string_view heading, textio::NameRules rules);

// A name with each byte of 80h and above as the UTF-8 of its character in
// code page 437 (textio::utf8NameCharacter); the other bytes as they are.
std::string inUtf8(std::string_view name);

}  // namespace split
